// The pieces of browser sign-in: code challenge, state, device name, connect
// page, callback and connect links, and the wait for the callback.

#include "server/APIError.h"
#include "server/BrowserSignIn.h"
#include "server/WebSignIn.h"
#include "support/AwaitTask.h"

#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

using BrowserSignIn::CallbackError;

namespace {

const QString kState = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

QString callback(const QString &state, const QString &code = QStringLiteral("c0de"))
{
    return QStringLiteral("kestrelmoor://auth?state=%1&code=%2").arg(state, code);
}

QUrl connectPageWithState(const QString &state)
{
    return BrowserSignIn::connectPage(QUrl(QStringLiteral("https://time.example.com")), QStringLiteral("chal"), state,
                                      QStringLiteral("laptop"));
}

// What a finished wait gave: the URL, or the kind of error.
struct WaitResult {
    std::optional<QString> link;
    QString error; // "cancelled", or an APIError's text
};

WaitResult resultOf(QCoro::Task<QString> task)
{
    try {
        return {awaitTask(std::move(task)), QString()};
    } catch (const BrowserSignIn::Cancelled &) {
        return {std::nullopt, QStringLiteral("cancelled")};
    } catch (const APIError &error) {
        return {std::nullopt, error.text()};
    }
}

} // namespace

class BrowserSignInTest : public QObject {
    Q_OBJECT

private slots:
    void pkce()
    {
        const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
        QSet<QString> verifiers;
        for (int i = 0; i < 50; ++i) {
            const BrowserSignIn::PKCE pair = BrowserSignIn::makePKCE();
            QVERIFY2(urlSafe.match(pair.verifier).hasMatch(), qPrintable(pair.verifier));
            QVERIFY2(urlSafe.match(pair.challenge).hasMatch(), qPrintable(pair.challenge));
            QCOMPARE(BrowserSignIn::challenge(pair.verifier), pair);
            verifiers.insert(pair.verifier);
        }
        QCOMPARE(verifiers.size(), 50);

        // The example of RFC 7636, appendix B.
        const BrowserSignIn::PKCE rfc = BrowserSignIn::challenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"));
        QCOMPARE(rfc.challenge, QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }

    void state()
    {
        const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        const QString a = BrowserSignIn::makeState();
        QVERIFY2(uuid.match(a).hasMatch(), qPrintable(a));
        QVERIFY(a != BrowserSignIn::makeState());
    }

    void deviceName()
    {
        QCOMPARE(BrowserSignIn::deviceName(QString(70, u'x')), QString(60, u'x'));
        QCOMPARE(BrowserSignIn::deviceName(QStringLiteral("ann-laptop")), QStringLiteral("ann-laptop"));
        QCOMPARE(BrowserSignIn::deviceName(QString()), QStringLiteral("Linux"));
        QCOMPARE(BrowserSignIn::deviceName(QStringLiteral("  ")), QStringLiteral("Linux"));
        // Characters as the person sees them: an accent stays with its letter.
        const QString accented = QString(59, u'a') + QStringLiteral("e\u0301zz");
        QCOMPARE(BrowserSignIn::deviceName(accented), QString(59, u'a') + QStringLiteral("e\u0301"));
        // A flag is one character even in a name that also holds Devanagari.
        const QString mixed = QStringLiteral("क") + QString(58, u'a') + QStringLiteral("🇩🇪zz");
        QCOMPARE(BrowserSignIn::deviceName(mixed), QStringLiteral("क") + QString(58, u'a') + QStringLiteral("🇩🇪"));
        QVERIFY(!BrowserSignIn::deviceName(BrowserSignIn::computerName()).isEmpty());
    }

    void connectPage()
    {
        const QUrl page = BrowserSignIn::connectPage(QUrl(QStringLiteral("https://time.example.com/tracker")),
                                                     QStringLiteral("E9Mel-oa_2"), kState,
                                                     QStringLiteral("Ann's laptop & co"));
        QCOMPARE(page.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://time.example.com/tracker/connect?challenge=E9Mel-oa_2&state=%1"
                                "&device=Ann%27s%20laptop%20%26%20co")
                     .arg(kState));
        const QUrlQuery query(page);
        QCOMPARE(query.queryItemValue(QStringLiteral("device"), QUrl::FullyDecoded), QStringLiteral("Ann's laptop & co"));
    }

    void parseCallback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("code");  // empty when it fails
        QTest::addColumn<int>("failure");   // the CallbackError kind, when it fails

        const int cancelled = int(CallbackError::Kind::Cancelled);
        const int mismatched = int(CallbackError::Kind::Mismatched);
        const QString base = QStringLiteral("kestrelmoor://auth?");
        QTest::newRow("code") << base + "state=" + kState + "&code=abc" << "abc" << 0;
        QTest::newRow("code first") << base + "code=abc&state=" + kState << "abc" << 0;
        QTest::newRow("percent-encoded code") << base + "state=" + kState + "&code=a%2Fb%20c+d" << "a/b c+d" << 0;
        QTest::newRow("first code wins") << base + "state=" + kState + "&code=one&code=two" << "one" << 0;
        QTest::newRow("error and code") << base + "state=" + kState + "&error=access_denied&code=abc" << "" << cancelled;
        QTest::newRow("error without value") << base + "state=" + kState + "&error" << "" << cancelled;
        QTest::newRow("wrong state with error") << base + "state=OTHER&error=access_denied" << "" << mismatched;
        QTest::newRow("state in other case") << base + "state=" + kState.toLower() + "&code=abc" << "" << mismatched;
        QTest::newRow("first state counts") << base + "state=OTHER&state=" + kState + "&code=abc" << "" << mismatched;
        QTest::newRow("state without value") << base + "state&code=abc" << "" << mismatched;
        QTest::newRow("no state") << base + "code=abc" << "" << mismatched;
        QTest::newRow("empty code") << base + "state=" + kState + "&code=" << "" << mismatched;
        QTest::newRow("no code") << base + "state=" + kState << "" << mismatched;
        QTest::newRow("no query") << QStringLiteral("kestrelmoor://auth") << "" << mismatched;
        QTest::newRow("empty query") << QStringLiteral("kestrelmoor://auth?") << "" << mismatched;
        QTest::newRow("connect host") << "kestrelmoor://connect?state=" + kState + "&code=abc" << "" << mismatched;
        QTest::newRow("other scheme") << "https://auth?state=" + kState + "&code=abc" << "" << mismatched;
        // Scheme and host exactly as ours, compared on the text that came.
        QTest::newRow("upper-case link") << "KESTRELMOOR://AUTH?state=" + kState + "&code=abc"
                                         << "" << mismatched;
        QTest::newRow("upper-case host") << "kestrelmoor://Auth?state=" + kState + "&code=abc"
                                         << "" << mismatched;
        QTest::newRow("upper-case scheme") << "Kestrelmoor://auth?state=" + kState + "&code=abc"
                                           << "" << mismatched;
        QTest::newRow("a user before the host") << "kestrelmoor://x@auth?state=" + kState + "&code=abc"
                                                << "" << mismatched;
        QTest::newRow("a port after the host") << "kestrelmoor://auth:1?state=" + kState + "&code=abc"
                                               << "" << mismatched;
        QTest::newRow("a longer host") << "kestrelmoor://authx?state=" + kState + "&code=abc"
                                       << "" << mismatched;
        QTest::newRow("a path after the host") << "kestrelmoor://auth/?state=" + kState + "&code=abc"
                                               << "abc" << 0;
    }
    void parseCallback()
    {
        QFETCH(QString, url);
        QFETCH(QString, code);
        QFETCH(int, failure);
        try {
            const QString got = BrowserSignIn::parseCallback(url, kState);
            QVERIFY2(!code.isEmpty(), qPrintable(QStringLiteral("accepted with code ") + got));
            QCOMPARE(got, code);
        } catch (const CallbackError &error) {
            QVERIFY2(code.isEmpty(), qPrintable(error.text()));
            QCOMPARE(int(error.kind()), failure);
        }
    }

    void callbackTexts()
    {
        QCOMPARE(CallbackError(CallbackError::Kind::Cancelled).text(), QStringLiteral("Signing in was cancelled."));
        QCOMPARE(CallbackError(CallbackError::Kind::Mismatched).text(),
                 QStringLiteral("That sign-in didn't come back as expected. Try again."));
    }

    void parseConnectLink_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QString>>("server");
        const std::optional<QString> none;
        QTest::newRow("bare host name") << "kestrelmoor://connect?server=time.example.com"
                                        << std::optional<QString>(QStringLiteral("time.example.com"));
        QTest::newRow("full address, encoded") << "kestrelmoor://connect?server=https%3A%2F%2Ftime.example.com%2Ft%2F"
                                               << std::optional<QString>(QStringLiteral("https://time.example.com/t/"));
        QTest::newRow("local http") << "kestrelmoor://connect?server=http://192.168.1.5:3000"
                                    << std::optional<QString>(QStringLiteral("http://192.168.1.5:3000"));
        QTest::newRow("public http") << "kestrelmoor://connect?server=http://time.example.com" << none;
        QTest::newRow("other scheme") << "kestrelmoor://connect?server=ftp://time.example.com" << none;
        QTest::newRow("empty value") << "kestrelmoor://connect?server=" << none;
        QTest::newRow("no value") << "kestrelmoor://connect?server" << none;
        QTest::newRow("no query") << "kestrelmoor://connect" << none;
        QTest::newRow("auth host") << "kestrelmoor://auth?server=time.example.com" << none;
        QTest::newRow("other scheme link") << "https://connect?server=time.example.com" << none;
        QTest::newRow("upper-case link") << "KESTRELMOOR://CONNECT?server=time.example.com" << none;
        QTest::newRow("upper-case host") << "kestrelmoor://Connect?server=time.example.com" << none;
        // A user part, in the link's authority or in the server's, like a port in the link's.
        QTest::newRow("port in the link") << "kestrelmoor://connect:80?server=time.example.com" << none;
        QTest::newRow("user in the link") << "kestrelmoor://user:pass@connect?server=time.example.com" << none;
        QTest::newRow("user and password") << "kestrelmoor://connect?server=https://user:pass@time.example.com"
                                           << none;
        QTest::newRow("user and password, encoded")
            << "kestrelmoor://connect?server=https%3A%2F%2Fuser%3Apass%40time.example.com" << none;
        QTest::newRow("bare host with a user") << "kestrelmoor://connect?server=user@time.example.com" << none;
        QTest::newRow("only a password") << "kestrelmoor://connect?server=https://:pass@time.example.com" << none;
        QTest::newRow("an empty user part") << "kestrelmoor://connect?server=https://@time.example.com" << none;
        QTest::newRow("a port stays") << "kestrelmoor://connect?server=https://time.example.com:8443"
                                      << std::optional<QString>(QStringLiteral("https://time.example.com:8443"));
    }
    void parseConnectLink()
    {
        QFETCH(QString, url);
        QFETCH(std::optional<QString>, server);
        QCOMPARE(BrowserSignIn::parseConnectLink(url), server);
    }

    void waitCompletesOnlyWithItsState()
    {
        QList<QUrl> opened;
        WebSignIn signIn([&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        QVERIFY(!signIn.deliver(callback(kState))); // nothing waits yet
        QCoro::Task<QString> wait = signIn.start(connectPageWithState(kState));
        QCOMPARE(opened, QList<QUrl>{connectPageWithState(kState)});
        QVERIFY(signIn.isWaiting());

        QVERIFY(!signIn.deliver(callback(QStringLiteral("FORGED"))));
        QVERIFY(!signIn.deliver(QStringLiteral("kestrelmoor://connect?server=x&state=") + kState));
        QVERIFY(!signIn.deliver(QStringLiteral("https://auth?state=") + kState));
        QVERIFY(!signIn.deliver(QStringLiteral("KESTRELMOOR://AUTH?code=x&state=") + kState));
        QVERIFY(signIn.isWaiting());

        const QString answer = callback(kState, QStringLiteral("the-code"));
        QVERIFY(signIn.deliver(answer));
        QVERIFY(!signIn.isWaiting());
        QVERIFY(!signIn.deliver(answer)); // only once
        const WaitResult result = resultOf(std::move(wait));
        QCOMPARE(result.link, std::optional<QString>(answer));
        QCOMPARE(BrowserSignIn::parseCallback(*result.link, kState), QStringLiteral("the-code"));
    }

    void callbackThatComesBackAtOnce()
    {
        WebSignIn *self = nullptr;
        WebSignIn signIn([&](const QUrl &) { return self->deliver(callback(kState)); });
        self = &signIn;
        QCOMPARE(resultOf(signIn.start(connectPageWithState(kState))).link, std::optional<QString>(callback(kState)));
    }

    void cancelAndReplace()
    {
        WebSignIn signIn([](const QUrl &) { return true; });
        QCoro::Task<QString> first = signIn.start(connectPageWithState(QStringLiteral("FIRST")));
        signIn.cancel();
        QVERIFY(!signIn.isWaiting());
        QCOMPARE(resultOf(std::move(first)).error, QStringLiteral("cancelled"));
        signIn.cancel(); // nothing waits: nothing happens

        // A newer sign-in takes the place of a waiting one; the older callback is stale.
        QCoro::Task<QString> older = signIn.start(connectPageWithState(QStringLiteral("OLDER")));
        QCoro::Task<QString> newer = signIn.start(connectPageWithState(QStringLiteral("NEWER")));
        QVERIFY(!signIn.deliver(callback(QStringLiteral("OLDER"))));
        QVERIFY(signIn.deliver(callback(QStringLiteral("NEWER"))));
        QCOMPARE(resultOf(std::move(older)).error, QStringLiteral("cancelled"));
        QCOMPARE(resultOf(std::move(newer)).link, std::optional<QString>(callback(QStringLiteral("NEWER"))));
    }

    void browserThatDoesNotOpen()
    {
        WebSignIn signIn([](const QUrl &) { return false; });
        QCOMPARE(resultOf(signIn.start(connectPageWithState(kState))).error,
                 QStringLiteral("The browser sign-in couldn't start."));
        QVERIFY(!signIn.isWaiting());
    }

    void signInGoneWhileWaiting()
    {
        auto signIn = std::make_unique<WebSignIn>([](const QUrl &) { return true; });
        QCoro::Task<QString> wait = signIn->start(connectPageWithState(kState));
        signIn.reset();
        QCOMPARE(resultOf(std::move(wait)).error, QStringLiteral("The browser sign-in didn't finish."));
    }
};

QTEST_GUILESS_MAIN(BrowserSignInTest)
#include "tst_browsersignin.moc"
