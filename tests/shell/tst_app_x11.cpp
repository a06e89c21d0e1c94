// The application end to end on a real display: it starts signed out against
// the fake team server; a connect link handed over by a second launch fills
// the address; the "browser" follows the server's sign-in page and its
// callback reaches the running application through another launch; the
// window then shows the Day section, and an entry typed into the dock is
// stored and reaches the server.

#include "shell/GlobalHotKey.h"
#include "shell/KestrelmoorApp.h"
#include "shell/MainWindow.h"
#include "shell/SignInScreen.h"
#include "shell/SignedInWindow.h"
#include "shell/SingleInstance.h"

#include "calendar/DayListView.h"
#include "controls/Popover.h"
#include "controls/QuickEntryInput.h"
#include "timer/QuickEntryField.h"
#include "timer/TimerDock.h"
#include "model/EditFixture.h"
#include "model/EntryRange.h"
#include "model/ModelFixture.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QToolBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>

class AppTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;
    std::vector<std::unique_ptr<QProcess>> m_launches;

    // Starts the executable as a second instance would be started (by the
    // desktop, for a link); it hands its message over and ends.
    QProcess *launch(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral(KESTRELMOOR_EXE), arguments);
        m_launches.push_back(std::move(process));
        return m_launches.back().get();
    }

    static bool endedWell(QProcess *process)
    {
        return QTest::qWaitFor([process] { return process->state() == QProcess::NotRunning; }, 20000)
            && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void signInThroughTheBrowserAndLogTime()
    {
        ModelHarness h;
        const FakeSyncServer::Account account = h.server.addAccount();
        h.server.approveConnectPage(account.userId);
        h.server.setAutoEvents(true);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString today = h.server.dayKey(now);
        for (int i = 0; i < 2; ++i) {
            TimeEntry entry = localEntry(QStringLiteral("e-%1").arg(i), account.memberId, today,
                h.server.dayKey(now - 3600 * (i + 1)) == today ? now - 3600 * (i + 1) : now - 60 * (i + 2));
            entry.endAt = entry.startAt + 50;
            h.server.putEntry(account.orgId, entry);
        }

        // The browser follows the sign-in page; the desktop hands the
        // callback it redirects to to a new launch of the application.
        QNetworkAccessManager browser;
        QString callback;
        h.browser = [&](const QUrl &page) {
            QNetworkRequest request(page);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            QNetworkReply *reply = browser.get(request);
            connect(reply, &QNetworkReply::finished, this, [this, reply, &callback] {
                reply->deleteLater();
                callback = QString::fromUtf8(reply->rawHeader("Location"));
                launch({callback});
            });
        };

        SingleInstance instance(m_runtime.path());
        QCOMPARE(instance.claim(), SingleInstance::Claim::First);
        KestrelmoorApp app(h.environment(), &instance);
        app.start({});
        // The tray item, hot key and idle monitor wait for the first frame.
        QVERIFY(!app.servicesStarted());
        MainWindow &window = app.window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(app.servicesStarted());
        QVERIFY(window.signInScreen());
        QVERIFY(!app.model().isSignedIn());
        // Nothing stored under "hotKeyEnabled": the hot key is asked for (on
        // a display where nobody else holds it, it is taken).
        QVERIFY(app.hotKey().isRegistered() || app.hotKey().problem() == GlobalHotKey::takenText());

        // Closing only hides the window; a plain second launch brings it back.
        window.close();
        QVERIFY(!window.isVisible());
        QVERIFY(endedWell(launch({})));
        QTRY_VERIFY(window.isVisible());

        // A connect link fills the address; the person presses the button.
        const QString server = h.server.url().toString();
        QVERIFY(endedWell(launch({QStringLiteral("kestrelmoor://connect?server=") + server})));
        SignInScreen *screen = window.signInScreen();
        QTRY_COMPARE(screen->serverField()->text(), server);
        QVERIFY(h.opened.empty());
        QTRY_VERIFY(screen->signInButton()->isEnabled());
        QTest::mouseClick(screen->signInButton(), Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(window.signedInWindow(), 20000);
        QVERIFY(callback.startsWith(QStringLiteral("kestrelmoor://auth?state=")));
        QCOMPARE(h.opened.size(), size_t(1));
        QCOMPARE(window.signedInWindow()->section(), MainSection::Day);
        QVERIFY(app.model().isSignedIn());

        auto *dayList = qobject_cast<DayListView *>(window.signedInWindow()->currentScreen());
        QVERIFY(dayList);
        QCOMPARE(dayList->day(), today);
        QTRY_COMPARE_WITH_TIMEOUT(dayList->cards().size(), size_t(2), 10000);

        auto *dock = window.findChild<TimerDock *>();
        QVERIFY(dock);
        QLineEdit *field = dock->quickEntry()->lineEdit();
        QVERIFY(field && field->isVisible());
        field->activateWindow();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Write the report 30m"));
        // The half hour ends now and is filed under the day it starts: in the
        // first half hour after midnight, the day before.
        const QString startsOnBefore = h.server.dayKey(QDateTime::currentSecsSinceEpoch() - 1800);
        QTest::keyClick(field, Qt::Key_Return);
        const QString startsOnAfter = h.server.dayKey(QDateTime::currentSecsSinceEpoch() - 1800);
        QTRY_VERIFY(field->text().isEmpty());
        if (startsOnBefore == startsOnAfter)
            QTRY_COMPARE_WITH_TIMEOUT(dayList->cards().size(), size_t(startsOnAfter == dayList->day() ? 3 : 2), 10000);
        const auto reachedServer = [&] {
            for (const TimeEntry &entry : h.server.liveEntries(account.orgId)) {
                if (entry.description == QStringLiteral("Write the report") && entry.endAt
                    && *entry.endAt - entry.startAt == 1800)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reachedServer(), 10000);
    }

    void aStoredSessionOpensStraightOnTheSignedInWindow()
    {
        // The keyring answers after a moment: the window waits for it
        // rather than show the sign-in screen meanwhile.
        ModelHarness h;
        const FakeSyncServer::Account account = h.server.addAccount();
        h.store->stored = h.credentialsOf(account);
        h.store->loadDelay = std::chrono::milliseconds(200);
        SingleInstance instance(m_runtime.path());
        QCOMPARE(instance.claim(), SingleInstance::Claim::First);
        KestrelmoorApp app(h.environment(), &instance);
        app.start({});
        MainWindow &window = app.window();
        QVERIFY(!window.isVisible());
        QVERIFY(!window.findChild<SignInScreen *>());
        QTRY_VERIFY(window.isVisible());
        QVERIFY(window.signedInWindow());
        QVERIFY(!window.findChild<SignInScreen *>());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.signedInWindow()->isVisible());
    }

    void aKeyringWaitingForItsPasswordLeavesTheSignInScreenShown()
    {
        // A keyring that does not answer (locked, its prompt open) does not
        // keep the window away: it shows the sign-in screen until it does.
        ModelHarness h;
        const FakeSyncServer::Account account = h.server.addAccount();
        h.store->stored = h.credentialsOf(account);
        h.store->loadDelay = std::chrono::minutes(10);
        SingleInstance instance(m_runtime.path());
        QCOMPARE(instance.claim(), SingleInstance::Claim::First);
        KestrelmoorApp app(h.environment(), &instance);
        app.start({});
        MainWindow &window = app.window();
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 20000);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.signInScreen());
        QVERIFY(!window.signedInWindow());
    }

    void goToADateFromThePopover()
    {
        EditSession s;
        QVERIFY(s.start());
        MainWindow window(s.model.get(), s.model->environment().settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SignedInWindow *content = window.signedInWindow();
        QAction *goToDate = nullptr;
        for (QAction *action : content->toolBar()->actions()) {
            if (action->text() == QStringLiteral("Go to a date"))
                goToDate = action;
        }
        QVERIFY(goToDate);
        QTest::mouseClick(content->toolBar()->widgetForAction(goToDate), Qt::LeftButton);
        QCalendarWidget *calendar = nullptr;
        QTRY_VERIFY((calendar = [] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *found = top->findChild<QCalendarWidget *>(QStringLiteral("datePicker"));
                    found && found->isVisible())
                    return found;
            }
            return static_cast<QCalendarWidget *>(nullptr);
        }()));
        // Tuesday 5 March 2024 is shown; a week back is picked with the keys.
        QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 5));
        QTRY_VERIFY(calendar->window()->isActiveWindow());
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused && calendar->isAncestorOf(focused));
        QTest::keyClick(focused, Qt::Key_Up);
        const QPointer<QCalendarWidget> picker = calendar;
        QTest::keyClick(focused, Qt::Key_Return);
        // The popover closes (and goes).
        QTRY_VERIFY(!picker || !picker->isVisible());
        QCOMPARE(content->navigation().pinnedDay, std::optional<QString>(QStringLiteral("2024-02-27")));
        QCOMPARE(window.windowTitle(), QStringLiteral("Tuesday, February 27"));
    }

    void cleanup()
    {
        for (auto &process : m_launches)
            process->waitForFinished(5000);
        m_launches.clear();
    }
};

QTEST_MAIN(AppTest)
#include "tst_app_x11.moc"
