// Checking for updates: versions compared, feeds read and refused, which
// feed addresses may be read, and whole checks against a feed served on
// 127.0.0.1, by the person and in the background.

#include "shell/ShellSettings.h"
#include "shell/Updater.h"
#include "support/ScriptedHttpServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

struct Harness {
    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings
        = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    ScriptedHttpServer server;

    explicit Harness(bool automatic = false)
    {
        settings->setValue(ShellSettings::updateFeedURL, server.url(QStringLiteral("/kestrelmoor/feed.json")));
        settings->setValue(ShellSettings::automaticallyChecksForUpdates, automatic);
    }

    static Updater::Options options()
    {
        Updater::Options o;
        o.currentVersion = QStringLiteral("1.2.0");
        o.startDelay = 0ms;
        return o;
    }

    void serve(const QByteArray &json) { server.enqueue(ScriptedResponse::json(200, json)); }
};

UpdateCheck checkOnce(Updater &updater)
{
    QSignalSpy checked(&updater, &Updater::checked);
    updater.checkForUpdates();
    if (checked.isEmpty() && !checked.wait(10000))
        return {UpdateCheck::Kind::Failed, {}, QStringLiteral("(no answer)")};
    return checked.first().first().value<UpdateCheck>();
}

} // namespace

Q_DECLARE_METATYPE(UpdateCheck)

class UpdaterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<UpdateCheck>(); }

    void versionsCompare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order"); // -1, 0, 1; 2: unreadable
        QTest::newRow("patch") << "1.2.10"
                               << "1.2.9" << 1;
        QTest::newRow("minor beats patch") << "1.3"
                                           << "1.2.99" << 1;
        QTest::newRow("missing parts are zero") << "1.2"
                                                << "1.2.0" << 0;
        QTest::newRow("leading v") << "v2.0.1"
                                   << "2.0.1" << 0;
        QTest::newRow("pre-release before release") << "2.0.0-beta.2"
                                                    << "2.0.0" << -1;
        QTest::newRow("pre-release numbers") << "2.0.0-beta.10"
                                             << "2.0.0-beta.9" << 1;
        QTest::newRow("pre-release names") << "2.0.0-rc.1"
                                           << "2.0.0-beta.5" << 1;
        QTest::newRow("numbers before names") << "2.0.0-1"
                                              << "2.0.0-alpha" << -1;
        QTest::newRow("longer pre-release") << "2.0.0-beta.1.1"
                                            << "2.0.0-beta.1" << 1;
        QTest::newRow("build metadata ignored") << "1.2.0+build.7"
                                                << "1.2.0" << 0;
        QTest::newRow("spaces around") << " 1.2.0 "
                                       << "1.2.0" << 0;
        QTest::newRow("older") << "0.9"
                               << "1.0" << -1;
        QTest::newRow("a name") << "latest"
                                << "1.0" << 2;
        QTest::newRow("empty") << ""
                               << "1.0" << 2;
        QTest::newRow("empty part") << "1..2"
                                    << "1.0" << 2;
        QTest::newRow("too many digits") << "1.12345678901"
                                         << "1.0" << 2;
        QTest::newRow("too many parts") << "1.2.3.4.5"
                                        << "1.0" << 2;
    }
    void versionsCompare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const std::optional<int> result = UpdateFeed::compareVersions(a, b);
        if (order == 2) {
            QCOMPARE(result, std::nullopt);
            return;
        }
        QVERIFY(result);
        QCOMPARE(*result, order);
        QCOMPARE(*UpdateFeed::compareVersions(b, a), -order);
    }

    void feedsAreRead_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("version"); // "" when refused
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("complete") << QByteArray(
            "{\"version\":\"1.3.0\",\"notes\":\"Faster sync.\\n<b>bold</b>\",\"url\":\"https://example.com/get\"}")
                                  << "1.3.0"
                                  << "Faster sync.\n<b>bold</b>"
                                  << "https://example.com/get"
                                  << "";
        QTest::newRow("only a version") << QByteArray("{\"version\":\"1.3\"}") << "1.3"
                                        << ""
                                        << ""
                                        << "";
        QTest::newRow("a plain-http page is not offered")
            << QByteArray("{\"version\":\"1.3\",\"url\":\"http://example.com/get\"}") << "1.3"
            << ""
            << ""
            << "";
        QTest::newRow("nor a script") << QByteArray("{\"version\":\"1.3\",\"url\":\"javascript:alert(1)\"}") << "1.3"
                                      << ""
                                      << ""
                                      << "";
        QTest::newRow("nor a file") << QByteArray("{\"version\":\"1.3\",\"url\":\"file:///etc/passwd\"}") << "1.3"
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("a page with a user part is not offered")
            << QByteArray("{\"version\":\"1.3\",\"url\":\"https://example.com:pw@evil.example/get\"}") << "1.3"
            << ""
            << ""
            << "";
        QTest::newRow("build metadata is not shown")
            << QByteArray("{\"version\":\"1.3.0+") + QByteArray("line\\n").repeated(3000) + "\"}"
            << "1.3.0"
            << ""
            << ""
            << "";
        QTest::newRow("nor a direction override in it")
            << QByteArray("{\"version\":\"1.3.0+\\u202Eelbaliava\"}") << "1.3.0"
            << ""
            << ""
            << "";
        QTest::newRow("a long pre-release is cut")
            << QByteArray("{\"version\":\"1.3.0-") + QByteArray(200, 'a') + "\"}"
            << QStringLiteral("1.3.0-") + QString(33, u'a') + QStringLiteral("\u2026") << ""
            << ""
            << "";
        QTest::newRow("not JSON") << QByteArray("<html>") << ""
                                  << ""
                                  << ""
                                  << "The update feed isn't readable.";
        QTest::newRow("an array") << QByteArray("[{\"version\":\"1.3\"}]") << ""
                                  << ""
                                  << ""
                                  << "The update feed isn't readable.";
        QTest::newRow("a number for a version") << QByteArray("{\"version\":1.3}") << ""
                                                << ""
                                                << ""
                                                << "The update feed names no version this app can read.";
        QTest::newRow("a name for a version") << QByteArray("{\"version\":\"newest\"}") << ""
                                              << ""
                                              << ""
                                              << "The update feed names no version this app can read.";
        QTest::newRow("too large") << QByteArray("{\"version\":\"1.3\",\"notes\":\"") + QByteArray(70000, 'x') + "\"}"
                                   << ""
                                   << ""
                                   << ""
                                   << "The update feed is too large.";
    }
    void feedsAreRead()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, version);
        QFETCH(QString, notes);
        QFETCH(QString, url);
        QFETCH(QString, error);
        QString seen;
        const std::optional<UpdateRelease> release = UpdateFeed::parse(body, &seen);
        QCOMPARE(seen, error);
        QCOMPARE(release.has_value(), !version.isEmpty());
        if (release) {
            QCOMPARE(release->version, version);
            QCOMPARE(release->notes, notes);
            QCOMPARE(release->url, QUrl(url));
        }
    }

    void whichFeedsMayBeRead_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("https") << "https://updates.example.com/feed.json" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/feed.json" << true;
        QTest::newRow("http loopback, any of it") << "http://127.1.2.3/feed.json" << true;
        QTest::newRow("http localhost") << "http://localhost/feed.json" << true;
        QTest::newRow("http IPv6 loopback") << "http://[::1]:9000/feed.json" << true;
        QTest::newRow("http elsewhere") << "http://updates.example.com/feed.json" << false;
        QTest::newRow("http on the local network") << "http://192.168.1.20/feed.json" << false;
        QTest::newRow("a name that starts like loopback") << "http://127.0.0.1.example.com/feed.json" << false;
        QTest::newRow("ftp") << "ftp://example.com/feed.json" << false;
        QTest::newRow("file") << "file:///tmp/feed.json" << false;
        QTest::newRow("no host") << "https:///feed.json" << false;
        QTest::newRow("empty") << "" << false;
    }
    void whichFeedsMayBeRead()
    {
        QFETCH(QString, url);
        QFETCH(bool, acceptable);
        QCOMPARE(UpdateFeed::isAcceptableFeedURL(QUrl(url)), acceptable);
    }

    void thePersonsCheck()
    {
        Harness h;
        Updater updater(h.settings, Harness::options());
        QVERIFY(!updater.hasScheduledCheck());
        QVERIFY(updater.canCheck());

        h.serve("{\"version\":\"1.3.0\",\"notes\":\"New things\",\"url\":\"https://example.com/kestrelmoor\"}");
        QSignalSpy canCheck(&updater, &Updater::canCheckChanged);
        updater.checkForUpdates();
        QVERIFY(!updater.canCheck()); // one check at a time
        QTRY_VERIFY(updater.canCheck());
        QCOMPARE(canCheck.count(), 2);

        h.serve("{\"version\":\"1.2.0\",\"notes\":\"Same\"}");
        QCOMPARE(checkOnce(updater).kind, UpdateCheck::Kind::UpToDate);
        h.serve("{\"version\":\"1.1.9\"}");
        QCOMPARE(checkOnce(updater).kind, UpdateCheck::Kind::UpToDate);
        h.serve("{\"version\":\"1.3.0\",\"notes\":\"New things\",\"url\":\"https://example.com/kestrelmoor\"}");
        const UpdateCheck newer = checkOnce(updater);
        QCOMPARE(newer.kind, UpdateCheck::Kind::Available);
        QCOMPARE(newer.release,
            (UpdateRelease {"1.3.0", "New things", QUrl(QStringLiteral("https://example.com/kestrelmoor"))}));

        // Only the feed was fetched, never what it names.
        QCOMPARE(h.server.requests().size(), size_t(4));
        for (const RecordedRequest &r : h.server.requests()) {
            QCOMPARE(r.method, QByteArray("GET"));
            QCOMPARE(r.path(), QByteArray("/kestrelmoor/feed.json"));
            QVERIFY(!r.hasHeader("authorization") && !r.hasHeader("cookie"));
        }
    }

    void failedChecksSayWhy_data()
    {
        QTest::addColumn<int>("answer"); // 0 stall, 1 drop, 2: 500, 3: too large, 4: trickle past the deadline
        QTest::addColumn<QString>("error");
        QTest::newRow("server error") << 2 << "The update feed answered 500.";
        QTest::newRow("too large") << 3 << "The update feed is too large.";
        QTest::newRow("silent") << 0 << "Couldn't check for updates: The server took too long to answer.";
        QTest::newRow("dropped") << 1 << "Couldn't check for updates: You're offline.";
        QTest::newRow("past the deadline") << 4 << "The update feed didn't answer in time.";
    }
    void failedChecksSayWhy()
    {
        QFETCH(int, answer);
        QFETCH(QString, error);
        Harness h;
        Updater::Options options = Harness::options();
        options.idleTimeout = answer == 0 ? 300ms : 10s;
        options.deadline = answer == 4 ? 600ms : 20s;
        Updater updater(h.settings, options);
        switch (answer) {
        case 0:
            h.server.enqueue(ScriptedResponse::stall());
            break;
        case 1:
            // Qt sends a GET again once when the connection closes early.
            h.server.enqueue(ScriptedResponse::drop());
            h.server.enqueue(ScriptedResponse::drop());
            break;
        case 2:
            h.server.enqueue(ScriptedResponse::json(500, "{\"version\":\"9.0\"}"));
            break;
        case 3:
            h.serve("{\"version\":\"9.0\",\"notes\":\"" + QByteArray(200000, 'x') + "\"}");
            break;
        case 4: {
            // Bytes keep coming, so the silence limit never ends it.
            ScriptedResponse r = ScriptedResponse::json(200, "{\"version\":\"9.0\",\"notes\":\"");
            for (int i = 0; i < 200; ++i)
                r.chunks.push_back(QByteArray(20, 'x'));
            r.ending = ScriptedResponse::Ending::KeepOpen;
            r.framing = ScriptedResponse::Framing::Chunked;
            h.server.enqueue(r);
            break;
        }
        }
        const UpdateCheck result = checkOnce(updater);
        QCOMPARE(result.kind, UpdateCheck::Kind::Failed);
        QCOMPARE(result.error, error);
        QVERIFY(updater.canCheck());
    }

    void withoutAReadableFeedNothingIsChecked_data()
    {
        QTest::addColumn<QVariant>("feed");
        QTest::newRow("none set") << QVariant();
        QTest::newRow("empty") << QVariant(QString());
        QTest::newRow("plain http elsewhere") << QVariant("http://updates.example.com/feed.json");
        QTest::newRow("not an address") << QVariant("feed please");
    }
    void withoutAReadableFeedNothingIsChecked()
    {
        QFETCH(QVariant, feed);
        Harness h(true);
        h.settings->setValue(ShellSettings::updateFeedURL, feed);
        if (!feed.isValid())
            h.settings->remove(ShellSettings::updateFeedURL);
        Updater updater(h.settings, Harness::options());
        QVERIFY(!updater.hasScheduledCheck());
        QVERIFY(!updater.canCheck());
        QCOMPARE(checkOnce(updater).error, QStringLiteral("No update feed is set."));
        QVERIFY(h.server.requests().empty());
    }

    void theBackgroundCheckAfterStart()
    {
        {
            // Up to date: one request, nothing said.
            Harness h(true);
            h.serve("{\"version\":\"1.2.0\"}");
            Updater updater(h.settings, Harness::options());
            QVERIFY(updater.hasScheduledCheck());
            QSignalSpy checked(&updater, &Updater::checked);
            QVERIFY(h.server.waitForRequests(1));
            QTRY_VERIFY(updater.canCheck());
            QVERIFY(!updater.hasScheduledCheck());
            QVERIFY(checked.isEmpty());
        }
        {
            // A newer version is told, as a background result.
            Harness h(true);
            h.serve("{\"version\":\"1.2.1\",\"notes\":\"Fixes\"}");
            Updater updater(h.settings, Harness::options());
            QSignalSpy checked(&updater, &Updater::checked);
            QVERIFY(checked.wait(10000));
            QCOMPARE(checked.first().at(0).value<UpdateCheck>().kind, UpdateCheck::Kind::Available);
            QCOMPARE(checked.first().at(1).toBool(), false);
            // Switching automatic checks off now changes nothing already decided.
            updater.setAutomaticallyChecks(false);
            QVERIFY(!updater.automaticallyChecks());
        }
        {
            // Automatic checks off (or stored as text "false"): none scheduled.
            Harness h(false);
            h.settings->setValue(ShellSettings::automaticallyChecksForUpdates, QStringLiteral("false"));
            Updater updater(h.settings, Harness::options());
            QVERIFY(!updater.hasScheduledCheck());
            QVERIFY(updater.canCheck());
        }
        {
            // Missing: on by default.
            Harness h;
            h.settings->remove(ShellSettings::automaticallyChecksForUpdates);
            h.serve("{\"version\":\"1.2.0\"}");
            Updater updater(h.settings, Harness::options());
            QVERIFY(updater.hasScheduledCheck());
            QVERIFY(h.server.waitForRequests(1));
        }
    }

    void thePersonsCheckJoinsOneUnderWay()
    {
        Harness h(true);
        h.serve("{\"version\":\"1.2.0\"}");
        Updater updater(h.settings, Harness::options());
        QVERIFY(h.server.waitForRequests(1));
        // The background check is under way (or done): the person still hears the answer.
        h.serve("{\"version\":\"1.2.0\"}");
        QCOMPARE(checkOnce(updater).kind, UpdateCheck::Kind::UpToDate);
    }
};

QTEST_GUILESS_MAIN(UpdaterTest)
#include "tst_updater.moc"
