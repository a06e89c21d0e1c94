// Links of the "kestrelmoor" scheme reaching the application: connect links
// by session state, callbacks for the waiting sign-in, and everything else.

#include "shell/LinkHandling.h"

#include "model/ModelFixture.h"

namespace {

QUrl connectLink(const QString &server)
{
    QUrl url(QStringLiteral("kestrelmoor://connect"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("server"), server);
    url.setQuery(query);
    return url;
}

} // namespace

class LinksTest : public QObject {
    Q_OBJECT

private slots:
    void connectLinkRules_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("raise");
        QTest::addColumn<QString>("server"); // "" none
        const QUrl link = connectLink(QStringLiteral("https://time.example.com"));
        QTest::newRow("signed out: fills the address") << link << false << true << "https://time.example.com";
        QTest::newRow("a live session: only raises") << link << true << true << "";
        QTest::newRow("another host") << QUrl("kestrelmoor://open?server=https://time.example.com") << false << false
                                      << "";
        QTest::newRow("no server") << QUrl("kestrelmoor://connect?host=x") << false << false << "";
        QTest::newRow("another scheme's connect")
            << QUrl("https://connect?server=https://time.example.com") << false << false << "";
        QTest::newRow("an address plain http may not reach")
            << connectLink("http://time.example.com") << false << false << "";
    }
    void connectLinkRules()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, live);
        QFETCH(bool, raise);
        QFETCH(QString, server);
        const LinkOutcome outcome = connectLinkOutcome(url.toString(QUrl::FullyEncoded), live);
        QCOMPARE(outcome.raiseWindow, raise);
        QCOMPARE(outcome.server.value_or(QString()), server);
    }

    void aLinkAsTheModelReceivesIt()
    {
        ModelHarness h;
        const auto account = h.server.addAccount();
        auto model = h.makeModel();

        // Signed out: the address waits for the sign-in screen.
        QVERIFY(handleLink(*model, connectLink(QStringLiteral("https://time.example.com")).toString(QUrl::FullyEncoded)));
        QCOMPARE(model->pendingServer(), std::optional<QString>(QStringLiteral("https://time.example.com")));
        model->setPendingServer(std::nullopt);

        // A callback nobody waits for, or for another sign-in, does nothing.
        QVERIFY(!handleLink(*model, QStringLiteral("kestrelmoor://auth?state=nobody&code=c")));

        // The callback of the waiting sign-in completes it; a forged one does not.
        QUrl page;
        h.browser = [&](const QUrl &opened) { page = opened; };
        awaiting::runInto<void>(model->signIn(h.server.url().toString()), std::make_shared<awaiting::State<void>>());
        QTRY_VERIFY(model->webSignIn() && model->webSignIn()->isWaiting() && !page.isEmpty());
        const QString state = QUrlQuery(page).queryItemValue(QStringLiteral("state"));
        QVERIFY(!handleLink(*model, QStringLiteral("kestrelmoor://auth?state=forged&code=c")));
        QVERIFY(model->webSignIn()->isWaiting());
        h.server.addSignInCode(QStringLiteral("code-1"), account.userId);
        QVERIFY(handleLink(*model, QStringLiteral("kestrelmoor://auth?state=%1&code=code-1").arg(state)));
        QTRY_VERIFY(model->isSignedIn());

        // A live session: a connect link leaves it alone.
        QVERIFY(handleLink(*model, connectLink(QStringLiteral("https://other.example.com")).toString(QUrl::FullyEncoded)));
        QVERIFY(!model->pendingServer());

        // Ended by the server: the sign-in screen shows, and the link fills it.
        model->endSessionByServer();
        QVERIFY(handleLink(*model, connectLink(QStringLiteral("https://other.example.com")).toString(QUrl::FullyEncoded)));
        QCOMPARE(model->pendingServer(), std::optional<QString>(QStringLiteral("https://other.example.com")));
    }
};

QTEST_MAIN(LinksTest)
#include "tst_links.moc"
