// The services outside the main window in the gallery: the timer panel
// (signed in and signed out), the idle question, the settings window's two
// tabs and the sign-out confirmation.

#include "Gallery.h"

#include "model/AppModel.h"
#include "shell/MenuPanel.h"
#include "shell/SettingsWindow.h"
#include "shell/ShellDialogs.h"
#include "shell/StatusItemController.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

// A top-level window as it stands, shot on its own.
void shootWindow(Gallery &g, QWidget *window, const QString &state)
{
    window->move(40, 40);
    window->show();
    Gallery::settle(80);
    // grab() paints the widget itself rather than reading the screen, so windows lying over it
    // stay out of the image.
    g.save(state, window->grab().toImage());
}

void renderTimerPanel(Gallery &g)
{
    g.fixture().reset();
    {
        // The block ends this stage before the signed-out one below is built.
        auto *panel = new StatusPanel(new MenuPanel(&g.model()));
        GalleryStage stage(g, panel, {}, GalleryStage::Backdrop::background, 24);
        stage.shoot("main");
        panel->content()->showProjectPage(std::nullopt);
        stage.shoot("project");
    }
    // Nobody signed in: a model of its own that restores nothing.
    QTemporaryDir dir;
    // The folder is declared before the model that keeps its data and settings there, so it is
    // removed only after the model is gone.
    AppModel::Environment env;
    env.dataFolder = dir.filePath(QStringLiteral("data"));
    env.settings = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    env.openBrowser = [](const QUrl &) { return false; };
    AppModel signedOut(env);
    auto *panel = new StatusPanel(new MenuPanel(&signedOut));
    // Declared after signedOut, the stage is torn down before the model its panel points to.
    GalleryStage stage(g, panel, {}, GalleryStage::Backdrop::background, 24);
    stage.shoot("signedOut");
}

void renderIdleQuestion(Gallery &g)
{
    g.fixture().reset();
    // Needs a running timer in the reset fixture: the optional is dereferenced unchecked.
    const TimeEntry running = *g.model().running();
    // The idle span opens 600 after the timer's start and lasts 660: a start of 1000 gives 1600 to
    // 2260.
    const IdleSpan span {running.startAt + 600, running.startAt + 600 + 11 * 60, running.id};
    const IdleAlert alert = idleAlert(span, running, g.model().days(), g.model().catalog());
    idleQuestionBox()(alert, [](IdleAnswer) {});
    QMessageBox *box = nullptr;
    // The call above hands back no box, so it is looked up among the visible top-level windows;
    // with several, the last one found is used.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            box = b;
    }
    if (!box)
        return;
    Gallery::settle(80);
    g.save(QStringLiteral("alert"), box->grab().toImage());
    box->close();
}

void renderSettings(Gallery &g)
{
    g.fixture().reset();
    SettingsWindow window(&g.model(), {});
    shootWindow(g, &window, QStringLiteral("general"));
    window.showTab(1);
    shootWindow(g, &window, QStringLiteral("account"));
    // Asked for while the settings window is still shown; the box is closed before the window is
    // hidden.
    QMessageBox *box = window.confirmSignOut();
    Gallery::settle(80);
    g.save(QStringLiteral("signOut"), box->grab().toImage());
    box->close();
    window.hide();
}

// Registration happens as these constants are initialised, so no function here has to call it.
const bool timerPanelRegistered = registerGalleryView("timerPanel", renderTimerPanel);
const bool idleQuestionRegistered = registerGalleryView("idleQuestion", renderIdleQuestion);
const bool settingsRegistered = registerGalleryView("settings", renderSettings);

} // namespace
