// The shell's screens: the sign-in screen in its states, and the signed-in
// window in each section at its default size and narrow.

#include "Gallery.h"

#include "model/AppModel.h"
#include "shell/MainWindow.h"
#include "shell/SignInController.h"
#include "shell/SignInScreen.h"
#include "shell/SignedInWindow.h"

#include <QTemporaryDir>

#include <memory>

namespace {

class NoStore : public CredentialStore {
public:
    QCoro::Task<std::optional<Credentials>> load() override { co_return std::nullopt; }
    QCoro::Task<bool> save(Credentials) override { co_return true; }
    QCoro::Task<void> remove() override { co_return; }
};

// A model of its own, signed out, whose browser "opens" and never answers.
struct SignedOut {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;

    SignedOut()
    {
        AppModel::Environment env;
        env.credentialStore = std::make_shared<NoStore>();
        env.reachability = std::make_shared<Reachability>();
        env.openBrowser = [](const QUrl &) { return true; };
        env.computerName = [] { return QStringLiteral("gallery"); };
        env.dataFolder = dir.filePath(QStringLiteral("data"));
        env.settings = std::make_shared<QSettings>(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        model = std::make_unique<AppModel>(env);
    }
};

void renderSignIn(Gallery &g)
{
    SignedOut signedOut;
    auto *screen = new SignInScreen(signedOut.model.get());
    GalleryStage stage(g, screen, {900, 700});
    Gallery::settle(350);
    stage.shoot("empty");
    screen->controller()->setServer(QStringLiteral("https://time.kestrelworks.test"));
    stage.shoot("ready");
    screen->controller()->submit();
    Gallery::settle(100);
    stage.shoot("waiting");
    screen->controller()->cancel();
    Gallery::settle(100);

    // The server ended a session: the same screen says so.
    SignedOut ended;
    Credentials credentials = g.model().credentials().value();
    ended.model->activate(credentials);
    ended.model->endSessionByServer();
    auto *again = new SignInScreen(ended.model.get());
    GalleryStage second(g, again, {900, 700});
    Gallery::settle(350);
    second.shoot("sessionEnded");
}

// The fixture's signed-in window with settings of its own.
MainWindow *freshWindow(Gallery &g, const QTemporaryDir &dir)
{
    g.fixture().reset();
    auto settings = std::make_shared<QSettings>(dir.filePath(QStringLiteral("w.ini")), QSettings::IniFormat);
    return new MainWindow(&g.model(), settings);
}

void renderWindow(Gallery &g)
{
    QTemporaryDir dir;
    auto *window = freshWindow(g, dir);
    GalleryStage stage(g, window, MainWindow::defaultSize);
    SignedInWindow *content = window->signedInWindow();
    if (!content)
        return;
    const std::pair<MainSection, const char *> sections[] = {
        {MainSection::Day, "day"}, {MainSection::Week, "week"}, {MainSection::Calendar, "calendar"}};
    for (const auto &[section, name] : sections) {
        content->setSection(section);
        Gallery::settle(400);
        stage.shoot(name);
    }
}

void renderNarrowWindow(Gallery &g)
{
    QTemporaryDir dir;
    GalleryStage stage(g, freshWindow(g, dir), MainWindow::minimumSize);
    // The timeline leaves once the width has settled.
    Gallery::settle(600);
    stage.shoot("day");
}

[[maybe_unused]] const bool registered
    = registerGalleryView("signIn", renderSignIn) && registerGalleryView("mainWindow", renderWindow)
    && registerGalleryView("mainWindowNarrow", renderNarrowWindow);

} // namespace
