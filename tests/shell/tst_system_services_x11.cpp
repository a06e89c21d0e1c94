// The services outside the main window on a real X server without a tray:
// Ctrl+Alt+T pressed with XTest opens the timer panel at the top right of
// the screen and a second press closes it; Escape and another of our windows
// taking the focus close it too; signed out it leads to the sign-in; and a
// check against a feed on 127.0.0.1 puts up the notice of a newer version.

#include "shell/SettingsWindow.h"
#include "shell/ShellSettings.h"
#include "shell/StatusItemController.h"
#include "shell/SystemServices.h"

#include "model/EditFixture.h"
#include "support/ScriptedHttpServer.h"
#include "support/XTestInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

SystemServices::Options quietOptions()
{
    SystemServices::Options o;
    o.watchSleep = false;
    o.idleQuestion = [](const IdleAlert &, std::function<void(IdleAnswer)>) {};
    return o;
}

QMessageBox *openMessageBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

class SystemServicesX11Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QVERIFY(xtest::available());
    }

    void theHotKeyOpensAndClosesThePanel()
    {
        EditSession s;
        QVERIFY(s.start());
        SystemServices services(s.model.get(), quietOptions());
        QVERIFY(services.hotKey()->isRegistered());
        StatusItemController *item = services.statusItem();
        QVERIFY(!item->isPanelVisible());

        xtest::pressHotKey();
        QTRY_VERIFY(item->isPanelVisible());
        StatusPanel *panel = item->panel();
        // A tool window that stays on top, not a popup that would swallow the key.
        QVERIFY(panel->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(panel->windowType(), Qt::Tool);
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(panel->content()->page(), MenuPanel::Page::Main);
        // No tray here: the top right corner of the screen under the pointer.
        const QRect available = QGuiApplication::screenAt(QCursor::pos())->availableGeometry();
        QCOMPARE(panel->width(), MenuPanel::width);
        QCOMPARE(panel->geometry().topLeft(), PanelPlacement::fallbackPosition(panel->size(), available));
        QTRY_VERIFY(panel->isActiveWindow());

        xtest::pressHotKey();
        QTRY_VERIFY(!item->isPanelVisible());
        xtest::pressHotKey();
        QTRY_VERIFY(item->isPanelVisible());
        xtest::pressHotKey();
        QTRY_VERIFY(!item->isPanelVisible());
    }

    void escapeAndAnotherOwnWindowCloseIt()
    {
        EditSession s;
        QVERIFY(s.start());
        SystemServices services(s.model.get(), quietOptions());
        StatusItemController *item = services.statusItem();

        services.toggleTimerPanel();
        QTRY_VERIFY(item->isPanelVisible());
        QTRY_VERIFY(item->panel()->isActiveWindow());
        QTest::keyClick(item->panel(), Qt::Key_Escape);
        QVERIFY(!item->isPanelVisible());

        // The footer's Settings button: the panel closes and the settings come forward.
        services.toggleTimerPanel();
        QTRY_VERIFY(item->panel()->isActiveWindow());
        auto *settings = item->panel()->findChild<QAbstractButton *>(QStringLiteral("settings"));
        QVERIFY(settings);
        settings->click();
        QVERIFY(!item->isPanelVisible());
        QTRY_VERIFY(services.settingsWindow()->isActiveWindow());

        // Another of our windows taking the focus closes the panel.
        services.toggleTimerPanel();
        QTRY_VERIFY(item->panel()->isActiveWindow());
        services.settingsWindow()->activateWindow();
        QTRY_VERIFY(!item->isPanelVisible());
        services.settingsWindow()->close();
    }

    void thePanelGrowsDownwardsWithAToast()
    {
        EditSession s;
        QVERIFY(s.start());
        SystemServices services(s.model.get(), quietOptions());
        services.toggleTimerPanel();
        StatusPanel *panel = services.statusItem()->panel();
        QTRY_VERIFY(panel->isVisible());
        const QRect before = panel->geometry();

        s.model->setToast(Toast::notice(QStringLiteral("Couldn't save: the entry is locked.")));
        QTRY_VERIFY(panel->height() > before.height() + 10);
        QCOMPARE(panel->geometry().top(), before.top());
        QCOMPARE(panel->geometry().left(), before.left());
        s.model->setToast(std::nullopt);
        QTRY_COMPARE(panel->geometry(), before);
    }

    void signedOutThePanelLeadsToTheSignIn()
    {
        ModelHarness h;
        auto model = h.makeModel();
        SystemServices services(model.get(), quietOptions());
        QSignalSpy openMain(&services, &SystemServices::openMainWindowRequested);
        services.toggleTimerPanel();
        StatusItemController *item = services.statusItem();
        QTRY_VERIFY(item->isPanelVisible());
        QCOMPARE(item->panel()->content()->page(), MenuPanel::Page::SignedOut);
        auto *signIn = item->panel()->findChild<QAbstractButton *>(QStringLiteral("signIn"));
        QVERIFY(signIn && signIn->isVisible());
        signIn->click();
        QCOMPARE(openMain.count(), 1);
        QVERIFY(!item->isPanelVisible());
    }

    void aNewerVersionIsAnnounced()
    {
        ModelHarness h;
        ScriptedHttpServer feed;
        feed.enqueue(ScriptedResponse::json(200,
            "{\"version\": \"9.1.0\", \"notes\": \"Faster <b>sync</b> & fixes\", "
            "\"url\": \"https://example.com/download\"}"));
        AppModel::Environment env = h.environment();
        env.settings->setValue(ShellSettings::updateFeedURL, feed.url(QStringLiteral("/feed.json")));
        env.settings->setValue(ShellSettings::automaticallyChecksForUpdates, false);
        AppModel model(env);
        SystemServices::Options options = quietOptions();
        Updater::Options updater;
        updater.currentVersion = QStringLiteral("1.0.0");
        options.updater = updater;
        SystemServices services(&model, std::move(options));
        QVERIFY(services.updater()->canCheck());
        QVERIFY(!services.updater()->hasScheduledCheck());

        services.updater()->checkForUpdates();
        QTRY_VERIFY(openMessageBox());
        QMessageBox *box = openMessageBox();
        QCOMPARE(box->text(), QStringLiteral("Kestrelmoor 9.1.0 is available. You have 1.0.0."));
        // The notes as they were written, markup and all.
        auto *notes = box->findChild<QPlainTextEdit *>(QStringLiteral("updateNotes"));
        QVERIFY(notes);
        QCOMPARE(notes->toPlainText(), QStringLiteral("Faster <b>sync</b> & fixes"));
        QStringList buttons;
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        QVERIFY(buttons.contains(QStringLiteral("Download\u2026")));
        box->reject();
        QTRY_VERIFY(!services.updateNotice());
        QCOMPARE(feed.requests().size(), size_t(1));
    }
};

QTEST_MAIN(SystemServicesX11Test)
#include "tst_system_services_x11.moc"
