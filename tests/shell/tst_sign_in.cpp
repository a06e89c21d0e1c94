// The sign-in screen's behaviour against the fake team server: trimming and
// enabling, a sign-in through the "browser", Cancel while the browser page
// is open, the server's "error" answer, a refused address, and addresses
// brought by connect links.

#include "shell/ShellSettings.h"
#include "shell/SignInController.h"

#include "model/ModelFixture.h"

// Checks the sign-in logic at two levels: first SignInFlow as a plain value, with no model or
// server, then SignInController on top of a model made by ModelHarness. The controller tests build
// harness, model and controller in that order, so they are destroyed in reverse and the controller
// goes before the model it points to. A sign-in ends through the event loop, so these tests
// submit, then poll until the state is no longer busy, and only then look at the error or the
// model. The class has no members: each test starts from objects of its own.
class SignInTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the first test, so the default locale does not depend on the
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // An empty "address" means that nothing is left after trimming, and so that a sign-in must not
    // start.
    void trimmingAndEnabling_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << "https://time.example.com"
                               << "https://time.example.com";
        // The no-break space at the end must go as well as the ordinary spaces and the tab.
        QTest::newRow("spaces and tabs around") << " \t https://time.example.com\u00a0 "
                                                << "https://time.example.com";
        // QString::trimmed() would strip these line breaks, so this row fails if the flow's own
        // trimming is replaced by it.
        QTest::newRow("line breaks stay") << "\nhttps://time.example.com\n"
                                          << "\nhttps://time.example.com\n";
        QTest::newRow("only spaces") << "   "
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void trimmingAndEnabling()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        SignInFlow flow;
        flow.server = typed;
        QCOMPARE(SignInFlow::trimmed(typed), address);
        // Has to come before start(), which makes the flow busy and canStart() false.
        QCOMPARE(flow.canStart(), !address.isEmpty());
        QCOMPARE(flow.start(), address.isEmpty() ? std::nullopt : std::optional<QString>(address));
        QCOMPARE(flow.busy, !address.isEmpty());
        // Trimming applies only to what start() returns; the text in the field stays as typed.
        QCOMPARE(flow.server, typed);
    }

    void theStatesOfOneSignIn()
    {
        SignInFlow flow;
        flow.server = QStringLiteral("t.example.com");
        QCOMPARE(flow.buttonText(), QStringLiteral("Sign In with Your Browser"));
        QVERIFY(flow.start());
        QCOMPARE(flow.buttonText(), QStringLiteral("Waiting for the browser\u2026"));
        // While busy, a second start() returns no address, even though the field still holds a
        // usable one.
        QVERIFY(flow.showsCancel() && !flow.canStart() && !flow.start());
        // A linked address waits while a sign-in runs.
        QVERIFY(!flow.takeLinkedAddress(QStringLiteral("other.example.com")));
        flow.finish(SignInFlow::Outcome::Failed, QStringLiteral("Can't reach the server."));
        QCOMPARE(flow.error, std::optional<QString>(QStringLiteral("Can't reach the server.")));
        QVERIFY(!flow.busy);
        // The error stays while the address is edited and goes when the next sign-in starts.
        flow.server = QStringLiteral("t2.example.com");
        QVERIFY(flow.error);
        QVERIFY(flow.start());
        QVERIFY(!flow.error);
        // Without a message the error stays unset, unlike the failed outcome above.
        flow.finish(SignInFlow::Outcome::Cancelled);
        QVERIFY(!flow.error && !flow.busy);
        QCOMPARE(SignInFlow::subtitle(false), QStringLiteral("Sign in to your Kestrelmoor server."));
        QCOMPARE(SignInFlow::subtitle(true), QStringLiteral("Your session ended. Sign in again to keep syncing."));
    }

    void signingInThroughTheBrowser()
    {
        ModelHarness h;
        const auto account = h.server.addAccount();
        auto model = h.makeModel();
        SignInController screen(model.get());
        screen.setServer(QStringLiteral("  ") + h.server.url().toString() + QStringLiteral(" "));
        // The setting is written by setServer() itself, before any submit, and holds the text with
        // its surrounding spaces.
        QCOMPARE(model->environment().settings->value(ShellSettings::lastServer).toString(), screen.state().server);

        // Set up before submit(), so that the answer is ready when the page is opened.
        h.browserSignsIn(*model, account.userId);
        screen.submit();
        // Busy is set within submit(). Without this check the wait below could pass at once on a
        // sign-in that never began.
        QVERIFY(screen.state().busy);
        QTRY_VERIFY(!screen.state().busy);
        QVERIFY(!screen.state().error);
        QVERIFY(model->isSignedIn());
        // The page was opened for the trimmed address.
        QVERIFY(h.opened.at(0).toString().startsWith(h.server.url().toString() + QStringLiteral("/connect?")));
        QVERIFY(screen.state().server.startsWith(u' '));
    }

    void cancelWhileTheBrowserPageIsOpen()
    {
        ModelHarness h;
        auto model = h.makeModel();
        SignInController screen(model.get());
        screen.cancel(); // nothing waits: nothing happens
        screen.setServer(h.server.url().toString());
        screen.submit();
        // webSignIn() is tested for null first, since it is polled from the moment of submitting.
        // Cancelling before it waits would exercise an earlier stage than the open page.
        QTRY_VERIFY(model->webSignIn() && model->webSignIn()->isWaiting());
        screen.cancel();
        QTRY_VERIFY(!screen.state().busy);
        QVERIFY(!screen.state().error);
        QVERIFY(!model->isSignedIn());
    }

    void theServersErrorAnswerIsShown()
    {
        ModelHarness h;
        auto model = h.makeModel();
        SignInController screen(model.get());
        // The person pressed Cancel on the server's page: it answers with "error".
        h.browser = [&](const QUrl &page) {
            QUrl callback(QStringLiteral("kestrelmoor://auth"));
            QUrlQuery query;
            // The answer carries the state value taken from the opened page's own query, which
            // ties it to the sign-in now waiting.
            query.addQueryItem(QStringLiteral("state"), QUrlQuery(page).queryItemValue(QStringLiteral("state")));
            query.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
            callback.setQuery(query);
            // A failure here leaves only the lambda; the test itself goes on to its wait below.
            QVERIFY(model->webSignIn()->deliver(callback.toString(QUrl::FullyEncoded)));
        };
        screen.setServer(h.server.url().toString());
        screen.submit();
        QTRY_VERIFY(!screen.state().busy);
        // The screen shows a sentence of its own, not the raw "access_denied" code.
        QCOMPARE(screen.state().error, std::optional<QString>(QStringLiteral("Signing in was cancelled.")));
    }

    void aRefusedAddressShowsWhy()
    {
        ModelHarness h;
        auto model = h.makeModel();
        SignInController screen(model.get());
        screen.setServer(QStringLiteral("http://time.example.com"));
        screen.submit();
        QTRY_VERIFY(!screen.state().busy);
        QVERIFY(screen.state().error && !screen.state().error->isEmpty());
        // The refusal comes before any page is opened.
        QVERIFY(h.opened.empty());
    }

    void aLinkedAddressFillsTheFieldOnly()
    {
        ModelHarness h;
        auto model = h.makeModel();
        // A link that launched the application is taken up when the screen appears.
        model->setPendingServer(QStringLiteral("https://launch.example.com"));
        SignInController screen(model.get());
        QCOMPARE(screen.state().server, QStringLiteral("https://launch.example.com"));
        // Taking the address up also clears it from the model.
        QVERIFY(!model->pendingServer());
        QVERIFY(!screen.state().busy); // the person presses the button
        QCOMPARE(model->environment().settings->value(ShellSettings::lastServer).toString(),
            QStringLiteral("https://launch.example.com"));

        // One arriving while the screen is idle replaces the typed address.
        screen.setServer(QStringLiteral("typed.example.com"));
        model->setPendingServer(QStringLiteral("https://link.example.com"));
        // Compared without waiting: the controller must react within setPendingServer().
        QCOMPARE(screen.state().server, QStringLiteral("https://link.example.com"));

        // One arriving during a sign-in waits in the model.
        screen.setServer(h.server.url().toString());
        screen.submit();
        QTRY_VERIFY(model->webSignIn() && model->webSignIn()->isWaiting());
        model->setPendingServer(QStringLiteral("https://later.example.com"));
        QCOMPARE(screen.state().server, h.server.url().toString());
        // The busy screen neither shows the address nor consumes it, so it is still pending here.
        QCOMPARE(model->pendingServer(), std::optional<QString>(QStringLiteral("https://later.example.com")));
        screen.cancel();
        QTRY_VERIFY(!screen.state().busy);
    }

    void aHugeStoredAddressIsNotShown()
    {
        ModelHarness h;
        auto model = h.makeModel();
        // 8 characters of scheme and 5,000,000 letters, 5,000,008 in all.
        const QString huge = QStringLiteral("https://") + QString(5'000'000, u'a');
        model->environment().settings->setValue(ShellSettings::lastServer, huge);
        SignInController screen(model.get());
        // The constructor reads the stored value but leaves the field empty, rather than showing a
        // shortened address.
        QCOMPARE(screen.state().server, QString());
        // Left as it was until the person types another.
        QCOMPARE(model->environment().settings->value(ShellSettings::lastServer).toString().size(), huge.size());
    }
};

QTEST_MAIN(SignInTest)
#include "tst_sign_in.moc"
