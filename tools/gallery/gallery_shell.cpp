// The shell's screens: the sign-in screen in its states, the signed-in
// window in each section at its default size, large and narrow, its
// go-to-date calendar, and the window shown through a live switch of the
// scheme and back.

#include "Gallery.h"

#include "model/AppModel.h"
#include "shell/MainWindow.h"
#include "shell/SignInController.h"
#include "shell/SignInScreen.h"
#include "shell/SignedInWindow.h"

#include "calendar/DayListView.h"
#include "controls/Popover.h"
#include "controls/Theme.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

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

// A toolbar action of the window by its text.
QAction *action(SignedInWindow *content, const QString &text)
{
    for (QAction *a : content->findChildren<QAction *>()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

void shootSections(GalleryStage &stage, SignedInWindow *content)
{
    const std::pair<MainSection, const char *> sections[]
        = {{MainSection::Day, "day"}, {MainSection::Week, "week"}, {MainSection::Calendar, "calendar"}};
    for (const auto &[section, name] : sections) {
        content->setSection(section);
        Gallery::settle(400);
        stage.shoot(name);
    }
}

void renderWindow(Gallery &g)
{
    QTemporaryDir dir;
    auto *window = freshWindow(g, dir);
    GalleryStage stage(g, window, MainWindow::defaultSize);
    if (SignedInWindow *content = window->signedInWindow())
        shootSections(stage, content);
}

void renderLargeWindow(Gallery &g)
{
    QTemporaryDir dir;
    auto *window = freshWindow(g, dir);
    GalleryStage stage(g, window, {1600, 1000});
    if (SignedInWindow *content = window->signedInWindow())
        shootSections(stage, content);
}

void renderNarrowWindow(Gallery &g)
{
    QTemporaryDir dir;
    auto *window = freshWindow(g, dir);
    GalleryStage stage(g, window, MainWindow::minimumSize);
    // The timeline leaves once the width has settled.
    Gallery::settle(600);
    stage.shoot("day");
    SignedInWindow *content = window->signedInWindow();
    if (!content)
        return;
    // Yesterday's full day scrolled to its end: the last card stays clear of the dock.
    if (QAction *previous = action(content, QStringLiteral("Previous"))) {
        previous->trigger();
        Gallery::settle(400);
        if (auto *day = content->findChild<DayListView *>()) {
            if (!QTest::qWaitFor([day] { return day->range().loaded(); }, 3000))
                qWarning("gallery: yesterday's entries did not load; its image shows the empty day");
            Gallery::settle(100);
            for (QScrollArea *area : day->findChildren<QScrollArea *>())
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        }
        Gallery::settle(100);
        stage.shoot("yesterday-end");
    }
    content->setSection(MainSection::Week);
    Gallery::settle(400);
    stage.shoot("week");
    content->setSection(MainSection::Calendar);
    Gallery::settle(400);
    stage.shoot("calendar");
}

// The go-to-date calendar open under its button.
void renderGoToDate(Gallery &g)
{
    QTemporaryDir dir;
    auto *window = freshWindow(g, dir);
    GalleryStage stage(g, window, MainWindow::defaultSize);
    SignedInWindow *content = window->signedInWindow();
    QAction *goToDate = content ? action(content, QStringLiteral("Go to a date")) : nullptr;
    if (!goToDate)
        return;
    goToDate->trigger();
    Gallery::settle(200);
    auto *calendar = content->findChild<QCalendarWidget *>(QStringLiteral("datePicker"));
    if (!calendar) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *found = top->findChild<QCalendarWidget *>(QStringLiteral("datePicker")))
                calendar = found;
        }
    }
    if (!calendar)
        return;
    g.save(QStringLiteral("open"), Gallery::withPopup(stage.window(), calendar->window()));
    calendar->window()->close();
    Gallery::settle(60);
}

// The window stays shown while the appearance changes under it, as from
// Settings: to the other scheme ("switched") and back ("back"), at the
// default and the smallest size, with the timer running in the dock.
void renderLiveSwitch(Gallery &g)
{
    const ColorScheme scheme = g.scheme();
    const Appearance own = scheme == ColorScheme::Dark ? Appearance::dark : Appearance::light;
    const Appearance other = scheme == ColorScheme::Dark ? Appearance::light : Appearance::dark;
    const std::pair<QSize, const char *> sizes[]
        = {{MainWindow::defaultSize, "default"}, {MainWindow::minimumSize, "smallest"}};
    const std::pair<MainSection, const char *> sections[] = {{MainSection::Day, "day"}, {MainSection::Week, "week"}};
    for (const auto &[size, sizeName] : sizes) {
        QTemporaryDir dir;
        auto *window = freshWindow(g, dir);
        GalleryStage stage(g, window, size);
        SignedInWindow *content = window->signedInWindow();
        if (!content)
            return;
        for (const auto &[section, sectionName] : sections) {
            content->setSection(section);
            Gallery::settle(600);
            const QString state = QStringLiteral("%1-%2-").arg(QLatin1String(sizeName), QLatin1String(sectionName));
            Theme::instance().setAppearance(other);
            Gallery::settle(200);
            stage.shoot(state + QStringLiteral("switched"));
            Theme::instance().setAppearance(own);
            Gallery::settle(200);
            stage.shoot(state + QStringLiteral("back"));
        }
    }
}

[[maybe_unused]] const bool registered = registerGalleryView("signIn", renderSignIn)
    && registerGalleryView("liveSwitch", renderLiveSwitch) && registerGalleryView("mainWindow", renderWindow)
    && registerGalleryView("mainWindowLarge", renderLargeWindow)
    && registerGalleryView("mainWindowNarrow", renderNarrowWindow) && registerGalleryView("goToDate", renderGoToDate);

} // namespace
