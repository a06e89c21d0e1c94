// A separate home (KESTRELMOOR_HOME, as scripts/demo sets it): the
// application's folders inside it, web pages opened with the person's own
// environment, in which the browser finds its profile and the handler of
// "kestrelmoor:" links, and a sign-in of its own in the keyring (the test's
// throwaway one), which the real executable removes at the demo's end.

#include "shell/SeparateHome.h"
#include "support/AwaitTask.h"

#include "server/Credentials.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks that a separate home keeps folders and sign-in apart from the everyday ones, while web
// pages still open with the outside environment. The folder and naming tests compare plain values.
// The sign-in test saves to two keyring items and has the real executable remove one of them; the
// web page test puts a shell script in the browser's place and reads the file it leaves behind.
// Nothing is shared between the tests but the session's keyring, which one of them uses directly.
Credentials signedIn(const QString &server)
{
    Credentials c;
    c.server = server;
    c.token = QStringLiteral("tok_") + server.section(u'/', 2, 2);
    c.tokenId = QStringLiteral("tk1");
    c.orgId = QStringLiteral("o1");
    c.me.user = {QStringLiteral("u1"), QStringLiteral("ann@example.com"), QStringLiteral("Ann"),
        QStringLiteral("Europe/Berlin"), 1};
    c.me.orgs = {{QStringLiteral("o1"), QStringLiteral("Org"), QStringLiteral("m1"), QStringLiteral("member"),
        QStringLiteral("EUR"), false}};
    return c;
}

// Runs the real executable with `arguments`, KESTRELMOOR_HOME set to `home`
// (unset when null); its exit status, or -1.
int runApp(const QStringList &arguments, const QString &home)
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Taken out first, so that a value in the test's own environment doesn't reach the child when
    // no home is given.
    env.remove(QStringLiteral("KESTRELMOOR_HOME"));
    // Asks for null and not for empty: a home that is empty but not null is still passed on as a
    // variable that is set.
    if (!home.isNull())
        env.insert(QStringLiteral("KESTRELMOOR_HOME"), home);
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(KESTRELMOOR_EXE), arguments);
    // Waits with the event loop running, for a minute at most. After that the child is killed and
    // waited for, so that it has ended before its QProcess goes away.
    if (!QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, 60000)) {
        app.kill();
        app.waitForFinished();
        return -1;
    }
    // A crash has no useful exit code, so it becomes -1 and can't be mistaken for one of the codes
    // the tests expect.
    return app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
}

} // namespace

class SeparateHomeTest : public QObject {
    Q_OBJECT

private slots:
    void theApplicationsFoldersGoInsideIt()
    {
        QProcessEnvironment outside;
        outside.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/home/ada/.config"));
        outside.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
        outside.insert(QStringLiteral("KESTRELMOOR_HOME"), QStringLiteral("/tmp/demo"));
        // The folder is the second argument and is not worked out from KESTRELMOOR_HOME, which
        // names its parent here. XDG_CONFIG_HOME is replaced, the three other XDG folders are
        // added.
        const QProcessEnvironment inside = SeparateHome::separated(outside, QStringLiteral("/tmp/demo/home"));
        QCOMPARE(inside.value(QStringLiteral("XDG_CONFIG_HOME")), QStringLiteral("/tmp/demo/home/config"));
        QCOMPARE(inside.value(QStringLiteral("XDG_DATA_HOME")), QStringLiteral("/tmp/demo/home/data"));
        QCOMPARE(inside.value(QStringLiteral("XDG_CACHE_HOME")), QStringLiteral("/tmp/demo/home/cache"));
        QCOMPARE(inside.value(QStringLiteral("XDG_STATE_HOME")), QStringLiteral("/tmp/demo/home/state"));
        QCOMPARE(inside.value(QStringLiteral("PATH")), QStringLiteral("/usr/bin"));
        QVERIFY(!inside.contains(QStringLiteral("KESTRELMOOR_HOME")));
    }

    void theSignInsItemIsNamedFromTheFolder_data()
    {
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("same");
        // "." and "x/.." drop out and so does the last slash, which leaves "/tmp/demo/home" for
        // both.
        QTest::newRow("spelled otherwise") << "/tmp/demo/home"
                                           << "/tmp/demo/./x/../home/" << true;
        QTest::newRow("relative") << "home" << QDir::currentPath() + QStringLiteral("/home") << true;
        // One path is the beginning of the other, so comparing only the start of the names would
        // take them for the same home.
        QTest::newRow("another folder") << "/tmp/demo/home"
                                        << "/tmp/demo/home2" << false;
    }
    void theSignInsItemIsNamedFromTheFolder()
    {
        QFETCH(QString, one);
        QFETCH(QString, other);
        QFETCH(bool, same);
        QCOMPARE(SeparateHome::credentialService(one) == SeparateHome::credentialService(other), same);
        QVERIFY(SeparateHome::credentialService(one) != QString::fromLatin1(KeychainCredentialStore::defaultService));
        // The name ends with the absolute, cleaned path: "home" counts from the current folder, so
        // the same relative path names another item when run elsewhere.
        QVERIFY(SeparateHome::credentialService(one).endsWith(QDir::cleanPath(QDir(one).absolutePath())));
    }

    // The everyday sign-in is neither read nor written in a separate home,
    // and removing the home's sign-in leaves it be.
    void aSeparateHomeKeepsItsOwnSignIn()
    {
        // interface() is null when there is no session bus, so it is asked for before it is used.
        // Stopping here gives a clear message before any store is touched.
        QVERIFY2(QDBusConnection::sessionBus().interface()
                && QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    QStringLiteral("org.freedesktop.secrets")),
            "no Secret Service: run under scripts/with-keyring.sh");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString home = dir.filePath(QStringLiteral("home"));
        // Uses the default service name, the one of the everyday sign-in. The test overwrites that
        // item and removes it at the end, so it must run on a throwaway keyring.
        KeychainCredentialStore everyday;
        // A failed check returns from the test early; the guard still removes both items then.
        const auto clear = qScopeGuard([&] {
            awaitTask(everyday.remove());
            awaitTask(KeychainCredentialStore(SeparateHome::credentialService(home)).remove());
        });
        const Credentials real = signedIn(QStringLiteral("https://time.example.com"));
        QVERIFY(awaitTask(everyday.save(real)));

        const std::shared_ptr<CredentialStore> store = SeparateHome::environment(home).credentialStore;
        QVERIFY(store);
        // The everyday sign-in is already saved at this point, so an empty answer shows that the
        // home's store doesn't fall back on it.
        QCOMPARE(awaitTask(store->load()), std::nullopt);
        const Credentials demo = signedIn(QStringLiteral("http://127.0.0.1:8080"));
        QVERIFY(awaitTask(store->save(demo)));
        QCOMPARE(awaitTask(store->load()), std::optional<Credentials>(demo));
        QCOMPARE(awaitTask(everyday.load()), std::optional<Credentials>(real));
        // The home's item as a later run in the same folder finds it.
        QCOMPARE(awaitTask(SeparateHome::environment(home + QStringLiteral("/")).credentialStore->load()),
            std::optional<Credentials>(demo));

        // Without a home named, the option refuses.
        QCOMPARE(runApp({QString::fromLatin1(SeparateHome::removeSignInOption)}, QString()), 2);
        QCOMPARE(runApp({QString::fromLatin1(SeparateHome::removeSignInOption)}, QString::fromLatin1("")), 2);
        QCOMPARE(awaitTask(store->load()), std::optional<Credentials>(demo));
        // The child process knows the home only from its environment, and has to arrive at the
        // same item name as this process did.
        QCOMPARE(runApp({QString::fromLatin1(SeparateHome::removeSignInOption)}, home), 0);
        QCOMPARE(awaitTask(store->load()), std::nullopt);
        QCOMPARE(awaitTask(everyday.load()), std::optional<Credentials>(real));
    }

    void webPagesOpenInThePersonsOwnEnvironment()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString record = dir.filePath(QStringLiteral("opened"));
        const QString opener = dir.filePath(QStringLiteral("opener"));
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Writes what it was given, then moves it into place in one step.
        script.write("#!/bin/sh\n{ printf 'url=%s\\n' \"$1\"; printf 'config=%s\\n' \"${XDG_CONFIG_HOME-unset}\";"
                     " printf 'data=%s\\n' \"${XDG_DATA_HOME-unset}\"; } > \"$0.tmp\" && mv \"$0.tmp\" \"$(dirname "
                     "\"$0\")/opened\"\n");
        // Closed before it is run: the text has to be on disk, and Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));

        // The person has no XDG_DATA_HOME of their own: it stays unset.
        QProcessEnvironment outside = QProcessEnvironment::systemEnvironment();
        outside.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/home/ada/.config"));
        // The script's "${XDG_DATA_HOME-unset}" prints "unset" only when the variable is missing.
        // One that was set to nothing would give "data=" and fail the comparison.
        outside.remove(QStringLiteral("XDG_DATA_HOME"));
        SeparateHome home(outside, opener);
        // Has to come before openUrl(), which would otherwise hand the page to the desktop's own
        // handler and not to the script.
        home.install();
        // The "%2B" must arrive as it is: decoded to "+", the challenge would be another one.
        const QUrl page(QStringLiteral("http://127.0.0.1:8080/connect?challenge=a%2Bb&state=s"));
        QVERIFY(QDesktopServices::openUrl(page));
        // The opener is a process of its own, so its file is waited for. It appears under this
        // name only when complete, so it can be read at once.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
        QFile opened(record);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(opened.readAll()),
            QStringLiteral("url=http://127.0.0.1:8080/connect?challenge=a%2Bb&state=s\n"
                           "config=/home/ada/.config\ndata=unset\n"));
    }
};

QTEST_MAIN(SeparateHomeTest)
#include "tst_separate_home.moc"
