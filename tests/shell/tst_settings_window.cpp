// The settings window against a real model: the hot key's switch and why it
// cannot be had, the login item's switch and its failure, the idle stepper,
// the week-start label, and signing out with the count of unsynced changes.
// Also the idle question's box: what it shows and what closing it answers.

#include "shell/GlobalHotKey.h"
#include "shell/LaunchAtLogin.h"
#include "shell/SettingsWindow.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellSettings.h"

#include "model/EditFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

// Works the settings window's switches, stepper and sign-out question through its widgets, and
// reads the result back from the labels, the stored settings and the model. This registrar takes
// the display's place: it answers each grab with a fixed outcome and counts the attempts, so the
// hot key can be refused at will. The message boxes don't block, so the tests find them while they
// are open, press their buttons and wait for what follows. The idle question is tested by itself,
// through the function that opens its box.
class FakeRegistrar : public HotKeyRegistrar {
public:
    explicit FakeRegistrar(Outcome outcome, int *grabs)
        : m_outcome(outcome)
        , m_grabs(grabs)
    {
    }
    // The callback is dropped, so a key press can't be played through this registrar, only the
    // outcome of asking for the key.
    Outcome grab(std::function<void()>) override
    {
        ++*m_grabs;
        return m_outcome;
    }
    void release() override { }

private:
    Outcome m_outcome;
    // Points to the test's own counter, because GlobalHotKey takes ownership of the registrar. The
    // counter has to outlive the key.
    int *m_grabs;
};

// Finds the first visible message box, or null. Hidden ones are passed over, so a box that is
// closed but not yet deleted doesn't count. With two boxes open it could return either.
QMessageBox *openMessageBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Compares the whole text, so "Sign Out" doesn't match "Sign Out and Lose Them". Null when no
// button has that text, which the tests also use to show that a button is gone.
QPushButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == text)
            return qobject_cast<QPushButton *>(b);
    }
    return nullptr;
}

} // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // Set before any test runs, so that what is looked up through this variable lands in the
        // temporary folder and not among the person's own settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void theHotKeySaysWhyItIsUnavailable_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("problem");
        QTest::newRow("taken") << int(HotKeyRegistrar::Outcome::Taken)
                               << "Another application already uses Ctrl+Alt+T.";
        QTest::newRow("no X11") << int(HotKeyRegistrar::Outcome::Unsupported) << "The hot key needs an X11 session.";
        QTest::newRow("held") << int(HotKeyRegistrar::Outcome::Registered) << QString();
    }

    void theHotKeySaysWhyItIsUnavailable()
    {
        QFETCH(int, outcome);
        QFETCH(QString, problem);
        ModelHarness h;
        auto model = h.makeModel();
        int grabs = 0;
        // The row carries the outcome as an int, which is turned back into the enum here.
        GlobalHotKey key(std::make_unique<FakeRegistrar>(HotKeyRegistrar::Outcome(outcome), &grabs));
        // Enabled before the window exists, so the window has to show a refusal that happened
        // earlier, not just one it sees happen.
        key.setEnabled(true);
        SettingsWindow window(model.get(), {&key, nullptr, {}, {}});
        window.present();

        QCOMPARE(window.hotKeySwitch()->text(), QStringLiteral("Open the timer panel with Ctrl+Alt+T from anywhere"));
        // The switch shows what the person asked for, so it stays on even when the key was
        // refused. The line below it explains the refusal.
        QVERIFY(window.hotKeySwitch()->isChecked());
        QCOMPARE(window.hotKeyProblem()->isVisible(), !problem.isEmpty());
        QCOMPARE(window.hotKeyProblem()->text(), problem);
        QCOMPARE(window.hotKeyProblem()->textFormat(), Qt::PlainText);

        // Off: stored, given back at once, and there is nothing to explain.
        window.hotKeySwitch()->click();
        // The model's environment and the harness's lead to the same settings, so the click can be
        // read back here.
        QCOMPARE(h.environment().settings->value(ShellSettings::hotKeyEnabled).toBool(), false);
        QVERIFY(!key.isRegistered());
        QVERIFY(window.hotKeyProblem()->isHidden());
        // On again: tried again at once.
        const int before = grabs;
        window.hotKeySwitch()->click();
        // Counted from just before the click, so it doesn't matter how often the key was tried
        // earlier. The fake's outcome never changes, so the same problem text returns.
        QCOMPARE(grabs, before + 1);
        QCOMPARE(window.hotKeyProblem()->text(), problem);
    }

    void theLoginItemFollowsItsSwitch()
    {
        ModelHarness h;
        auto model = h.makeModel();
        SettingsWindow window(model.get(), {nullptr, nullptr, {}, QStringLiteral("/opt/kestrel moor/kestrelmoor")});
        window.present();
        QCOMPARE(window.launchAtLoginSwitch()->text(), QStringLiteral("Open Kestrelmoor when you log in"));
        QVERIFY(!window.launchAtLoginSwitch()->isChecked());

        window.launchAtLoginSwitch()->click();
        QVERIFY(LaunchAtLogin::isEnabled());
        QVERIFY(window.launchError()->isHidden());
        window.launchAtLoginSwitch()->click();
        QVERIFY(!LaunchAtLogin::isEnabled());

        // A folder where the entry goes: the system's text under the switch,
        // and the switch shows the real state.
        QVERIFY(QDir().mkpath(LaunchAtLogin::entryPath() + QStringLiteral("/inside")));
        // The entry's path is now a folder with something inside it, so it can be neither opened
        // as a file nor simply replaced by one, and the click must fail.
        window.launchAtLoginSwitch()->click();
        // The click itself had checked the box, so the window has to take the mark back after the
        // failure.
        QVERIFY(!window.launchAtLoginSwitch()->isChecked());
        QVERIFY(window.launchError()->isVisible());
        QVERIFY(!window.launchError()->text().isEmpty());
        // The temporary configuration folder is shared by all tests of this class, so the obstacle
        // is cleared away.
        QVERIFY(QDir(LaunchAtLogin::entryPath()).removeRecursively());
    }

    void theIdleStepper()
    {
        ModelHarness h;
        auto model = h.makeModel();
        SettingsWindow window(model.get(), {});
        window.present();
        auto settings = h.environment().settings;
        QSpinBox *stepper = window.idleStepper();
        QCOMPARE(window.idleStepperLabel()->text(), QStringLiteral("After 10 minutes away"));
        QCOMPARE(stepper->minimum(), 1);
        QCOMPARE(stepper->maximum(), 120);
        stepper->setValue(1);
        QCOMPARE(window.idleStepperLabel()->text(), QStringLiteral("After 1 minute away"));
        // The stepper counts minutes and the threshold is read in seconds: 1 becomes 60.
        QCOMPARE(ShellSettings::idleThresholdSeconds(*settings), 60);
        // The spin box limits 500 to its maximum of 120, and the label follows the limited value.
        stepper->setValue(500);
        QCOMPARE(window.idleStepperLabel()->text(), QStringLiteral("After 120 minutes away"));

        window.idleSwitch()->click();
        QVERIFY(!ShellSettings::idleIsEnabled(*settings));
        QVERIFY(!stepper->isEnabled());
        window.idleSwitch()->click();
        QVERIFY(stepper->isEnabled());
    }

    void signedOutTheAccountTabSaysSo()
    {
        ModelHarness h;
        auto model = h.makeModel();
        SettingsWindow window(model.get(), {});
        window.present();
        QCOMPARE(window.weekStartPicker()->itemText(0), QStringLiteral("Account setting (Monday)"));
        // The tab has to be in front before the checks, because isVisible() is false for a widget
        // on a hidden tab whatever its own state.
        window.showTab(1);
        QVERIFY(window.notSignedInLabel()->isVisible());
        QCOMPARE(window.notSignedInLabel()->text(), QStringLiteral("Not signed in."));
        QVERIFY(!window.accountFacts()->isVisible());
    }

    // No keyring kept the sign-in: the Account tab says it ends with the app.
    void aSignInNoKeyringKeepsIsNotedOnTheAccountTab()
    {
        ModelHarness h;
        // The sign-in still succeeds without a keyring; just the note about not being kept is
        // added.
        h.store->available = false;
        const auto account = h.server.addAccount();
        auto model = h.makeModel();
        SettingsWindow window(model.get(), {});
        window.present();
        window.showTab(1);
        // Arranged before signIn(), because awaitTask() waits for the whole sign-in, the browser's
        // part included.
        h.browserSignsIn(*model, account.userId);
        awaitTask(model->signIn(h.server.url().toString()));
        QTRY_VERIFY(window.accountFacts()->isVisible());
        QTRY_VERIFY(window.credentialsNotKeptLabel()->isVisible());
        QCOMPARE(window.credentialsNotKeptLabel()->text(),
            QStringLiteral("No keyring answered, so your sign-in won't be kept after you quit Kestrelmoor."));

        // A keyring that keeps the next sign-in takes the line away.
        h.store->available = true;
        awaitTask(model->signOut());
        h.browserSignsIn(*model, account.userId, QStringLiteral("code-2"));
        awaitTask(model->signIn(h.server.url().toString()));
        // Waits for the keyring to hold the sign-in first. The check that the line is gone doesn't
        // wait, and so must not run before the save is done.
        QTRY_VERIFY(h.store->stored);
        QTRY_VERIFY(window.accountFacts()->isVisible());
        QVERIFY(!window.credentialsNotKeptLabel()->isVisible());
    }

    void signingOutWithAnUnsyncedChange()
    {
        EditSession s;
        QVERIFY(s.start());
        SettingsWindow window(s.model.get(), {});
        window.present();
        window.showTab(1);
        QVERIFY(window.accountFacts()->isVisible());
        QVERIFY(!window.waitingToSyncValue()->isVisible());

        // Nothing waiting: the plain question.
        QMessageBox *box = window.confirmSignOut();
        // confirmSignOut() returns while the question is still open, so the test can read the box
        // and answer it.
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Sign out of Kestrelmoor?"));
        QVERIFY(box->informativeText().startsWith(QStringLiteral("The time stored on this computer is removed")));
        QVERIFY(buttonNamed(box, QStringLiteral("Sign Out")));
        box->reject();
        // The window lets go of the question a little after the box closes, so this is waited for
        // before another one is asked.
        QTRY_VERIFY(!window.signOutConfirmation());
        QVERIFY(s.model->isSignedIn());

        // One change the server has not seen (it waits while the push hangs).
        s.h.server.stallNext(FakeSyncServer::Route::Push);
        s.put(QStringLiteral("e1"), noon - 3600, noon - 1800);
        s.model->requestSync();
        // The stalled push keeps the change pending, so the count stays at 1 while the window and
        // the question are read.
        QTRY_COMPARE(s.model->pendingIds().size(), 1);
        QVERIFY(window.waitingToSyncValue()->isVisible());
        QCOMPARE(window.waitingToSyncValue()->text(), QStringLiteral("1 change"));

        box = window.confirmSignOut();
        QCOMPARE(box->text(), QStringLiteral("1 change hasn't synced yet"));
        QCOMPARE(box->informativeText(),
            QStringLiteral("They'll be lost if you sign out now. Reconnect to the server first to keep them."));
        QPushButton *lose = buttonNamed(box, QStringLiteral("Sign Out and Lose Them"));
        QVERIFY(lose);
        lose->click();
        // Signing out goes on after the click: the credentials go first or last, so both they and
        // the window's own busy state are waited for before the tab is read.
        QTRY_VERIFY(!s.model->credentials());
        QTRY_VERIFY(!window.isSigningOut());
        QVERIFY(window.notSignedInLabel()->isVisible());
        QVERIFY(window.signOutButton()->isEnabled());
    }

    void theSignOutQuestionFollowsTheChangesWaiting()
    {
        EditSession s;
        QVERIFY(s.start());
        SettingsWindow window(s.model.get(), {});
        window.present();
        window.showTab(1);

        // Asked with nothing waiting; then a change waits, its push hanging.
        QPointer<QMessageBox> box = window.confirmSignOut();
        QCOMPARE(box->text(), QStringLiteral("Sign out of Kestrelmoor?"));
        s.h.server.stallNext(FakeSyncServer::Route::Push);
        s.put(QStringLiteral("e1"), noon - 3600, noon - 1800);
        s.model->requestSync();
        // The open box changes its own text; the pointer is still the one from before the change.
        QTRY_COMPARE(box->text(), QStringLiteral("1 change hasn't synced yet"));
        QCOMPARE(box->informativeText(),
            QStringLiteral("They'll be lost if you sign out now. Reconnect to the server first to keep them."));
        QPushButton *lose = buttonNamed(box, QStringLiteral("Sign Out and Lose Them"));
        QVERIFY(lose);
        // The old wording must be gone, or the person could lose a change under a button that
        // doesn't say so.
        QVERIFY(!buttonNamed(box, QStringLiteral("Sign Out")));

        // One more change while the button is held down: letting go does not
        // sign out, the question asks again about both.
        QTest::mousePress(lose, Qt::LeftButton);
        s.put(QStringLiteral("e2"), noon - 1700, noon - 1600);
        QTRY_COMPARE(s.model->pendingIds().size(), 2);
        // The title already counts 2 while the button is still down, but the press was made when
        // it said 1. That press must not count as an answer for both.
        QCOMPARE(box->text(), QStringLiteral("2 changes haven't synced yet"));
        QTest::mouseRelease(lose, Qt::LeftButton);
        // The first box may be deleted by now, which leaves the QPointer null. A plain pointer
        // would dangle and could even equal the new box's address.
        QTRY_VERIFY(window.signOutConfirmation() && window.signOutConfirmation() != box);
        QVERIFY(s.model->isSignedIn());
        QMessageBox *again = window.signOutConfirmation();
        QCOMPARE(again->text(), QStringLiteral("2 changes haven't synced yet"));

        // Pressed and let go with what it shows: signed out.
        buttonNamed(again, QStringLiteral("Sign Out and Lose Them"))->click();
        QTRY_VERIFY(!s.model->credentials());
        QTRY_VERIFY(!window.isSigningOut());
    }

    void theIdleQuestionShowsItsTextsAsTypedAndClosingKeepsTheTime()
    {
        const IdleMonitor::Ask ask = idleQuestionBox();
        // The tags and the "&" stand for an entry's title that looks like markup. They have to
        // appear as typed, not as bold text.
        const IdleAlert alert {QStringLiteral("You were away for 0:11"),
            QStringLiteral(
                "Since 2:00 PM, while the timer ran on \u201c<b>Launch</b> & more\u201d. What should happen to "
                "that time?")};
        std::optional<IdleAnswer> answer;
        // The answer arrives later, through the callback, which holds a reference. The optional
        // therefore has to outlive the box.
        ask(alert, [&](IdleAnswer a) { answer = a; });
        QMessageBox *box = openMessageBox();
        QVERIFY(box);
        QCOMPARE(box->text(), alert.message);
        // QMessageBox gives no access to this label, so it is found by the object name Qt sets on
        // it. The name is internal to Qt, and the null check below reports it if it ever changes.
        auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(informative);
        QCOMPARE(informative->textFormat(), Qt::PlainText);
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Keep It"));
        box->close();
        // Closing the box without a button gives the same answer as its default button, so no time
        // is discarded by accident.
        QTRY_COMPARE(answer, std::optional(IdleAnswer::KeepIt));

        for (const auto &[text, expected] :
            {std::pair {QStringLiteral("Discard and Continue"), IdleAnswer::DiscardAndContinue},
                std::pair {QStringLiteral("Discard and Stop"), IdleAnswer::DiscardAndStop},
                std::pair {QStringLiteral("Keep It"), IdleAnswer::KeepIt}}) {
            // Emptied each round, so that the answer of the round before can't satisfy the wait
            // below.
            answer.reset();
            ask(alert, [&](IdleAnswer a) { answer = a; });
            QTRY_VERIFY(openMessageBox());
            buttonNamed(openMessageBox(), text)->click();
            QTRY_COMPARE(answer, std::optional(expected));
        }
    }
};

QTEST_MAIN(SettingsWindowTest)
#include "tst_settings_window.moc"
