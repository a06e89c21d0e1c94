// The desktop entry that scripts/install-desktop-entry writes, opened the
// way a browser hands a "kestrelmoor:" link to the desktop: the real xdg-open
// in its generic mode (no desktop named in the environment) and gio. The
// link must reach the running instance for executables at every kind of
// path, and no path may write anything into the entry but its Exec.

#include "shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Unsets everything by which xdg-open recognises a desktop.
QProcessEnvironment noDesktop(const QString &root, const QString &dataHome, const QString &runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
             "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "BROWSER"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

struct Ran {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
};

// Runs a program to its end while this thread's event loop turns: the
// second instance it may start waits for the running one's receipt.
Ran run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env, const QString &dir)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Ran ran;
    ran.finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000);
    if (!ran.finished) {
        process.kill();
        process.waitForFinished(2000);
    }
    ran.out = process.readAll();
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return ran;
}

// A stand-in for the executable at `folder`: a script that starts the real
// one (a symbolic link would be resolved to the build tree's plain path).
QString placeExecutable(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return {};
    const QString path = folder + QStringLiteral("/kestrelmoor");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\nexec '" KESTRELMOOR_EXE "' \"$@\"\n");
    file.close();
    file.setPermissions(file.permissions() | QFile::ExeOwner);
    return path;
}

QStringList execLines(const QString &entry)
{
    QFile file(entry);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList found;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Exec")))
            found << line;
    }
    return found;
}

// Opens a connect link and a sign-in callback with gio and, where asked,
// with the generic xdg-open; true when each reached the instance listening
// in `runtime` as it was sent.
bool linksArrive(const QProcessEnvironment &env, const QString &dir, const QString &runtime, bool generic)
{
    SingleInstance instance(runtime);
    if (instance.claim() != SingleInstance::Claim::First)
        return false;
    QSignalSpy received(&instance, &SingleInstance::linkReceived);
    std::vector<QStringList> openers{{QStringLiteral("gio"), QStringLiteral("open")}};
    if (generic)
        openers.push_back({QStringLiteral("xdg-open")});
    int n = 0;
    for (const QStringList &opener : openers) {
        const QStringList links{
            QStringLiteral("kestrelmoor://connect?server=http://127.0.0.1:%1").arg(++n),
            QStringLiteral("kestrelmoor://auth?state=s%1&code=c%1").arg(++n),
        };
        for (const QString &link : links) {
            received.clear();
            const Ran opened = run(opener.first(), opener.mid(1) << link, env, dir);
            if (!opened.finished || opened.exitCode != 0) {
                qWarning("%s: %s", qPrintable(opener.first()), opened.out.constData());
                return false;
            }
            if (!QTest::qWaitFor([&] { return received.size() == 1; }, 20000)) {
                qWarning("%s: %s did not arrive", qPrintable(opener.first()), qPrintable(link));
                return false;
            }
            if (received.first().first().toString() != link)
                return false;
        }
    }
    return true;
}

const QString installScript = QStringLiteral(KESTRELMOOR_SOURCE_DIR "/scripts/install-desktop-entry");

} // namespace

class DesktopEntryTest : public QObject {
    Q_OBJECT

private slots:
    void linksReachTheRunningApp_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<bool>("genericOpens");

        QTest::newRow("plain path") << QStringLiteral("bin") << QStringLiteral("data") << true;
        QTest::newRow("blank") << QStringLiteral("my apps") << QStringLiteral("data") << true;
        QTest::newRow("percent") << QStringLiteral("100% done") << QStringLiteral("data") << true;
        QTest::newRow("entry lines") << QStringLiteral("x\nExec=/bin/touch INJECTED\nX=") << QStringLiteral("data")
                                     << true;
        QTest::newRow("quotes and shell characters")
            << QStringLiteral("q\"uo'te\\$x`(y);&|<>~*?#\tz") << QStringLiteral("data") << true;
        // No plain place for a launcher: the path is quoted, which gio
        // honours and the generic xdg-open does not.
        QTest::newRow("quoted") << QStringLiteral("x\nExec=/bin/touch INJECTED\nX=\"$`\\ \t")
                                << QStringLiteral("data home") << false;
    }

    void linksReachTheRunningApp()
    {
        QFETCH(QString, folder);
        QFETCH(QString, dataHome);
        QFETCH(bool, genericOpens);

        QTemporaryDir root;
        QTemporaryDir runtime;
        QVERIFY(root.isValid() && runtime.isValid());
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("home"))));
        const QString exe = placeExecutable(root.filePath(QStringLiteral("apps/") + folder));
        QVERIFY(!exe.isEmpty());
        const QProcessEnvironment env = noDesktop(root.path(), root.filePath(dataHome), runtime.path());

        const Ran installed = run(QStringLiteral("sh"), {installScript, exe}, env, root.path());
        QVERIFY2(installed.finished && installed.exitCode == 0, installed.out.constData());
        const QString entry = root.filePath(dataHome + QStringLiteral("/applications/kestrelmoor.desktop"));
        const QStringList exec = execLines(entry);
        QCOMPARE(exec.size(), 1);
        QVERIFY2(exec.first().endsWith(QStringLiteral(" %u")), qPrintable(exec.first()));
        const Ran validated = run(QStringLiteral("desktop-file-validate"), {entry}, env, root.path());
        QVERIFY2(validated.finished && validated.exitCode == 0 && validated.out.isEmpty(), validated.out.constData());

        QVERIFY(linksArrive(env, root.path(), runtime.path(), genericOpens));
        QVERIFY(!QFile::exists(root.filePath(QStringLiteral("INJECTED"))));
    }

    // The entry `cmake --install` puts in place names the program on the PATH.
    void theInstalledEntryReachesTheRunningApp()
    {
        QTemporaryDir root;
        QTemporaryDir runtime;
        QVERIFY(root.isValid() && runtime.isValid());
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("home"))));
        const QString dest = root.filePath(QStringLiteral("dest"));
        QProcessEnvironment env = noDesktop(root.path(), dest + QStringLiteral("/usr/share"), runtime.path());
        QProcessEnvironment install = env;
        install.insert(QStringLiteral("DESTDIR"), dest);
        const Ran installed = run(QStringLiteral("cmake"),
            {QStringLiteral("--install"), QStringLiteral(KESTRELMOOR_BINARY_DIR), QStringLiteral("--prefix"),
                QStringLiteral("/usr")},
            install, root.path());
        QVERIFY2(installed.finished && installed.exitCode == 0, installed.out.constData());
        env.insert(QStringLiteral("PATH"), dest + QStringLiteral("/usr/bin:") + env.value(QStringLiteral("PATH")));
        const QString apps = dest + QStringLiteral("/usr/share/applications");
        QCOMPARE(execLines(apps + QStringLiteral("/kestrelmoor.desktop")), QStringList{QStringLiteral("Exec=kestrelmoor %u")});
        // What the package's installation does for the system, here for this home.
        QCOMPARE(run(QStringLiteral("update-desktop-database"), {apps}, env, root.path()).exitCode, 0);
        QCOMPARE(run(QStringLiteral("xdg-mime"),
                     {QStringLiteral("default"), QStringLiteral("kestrelmoor.desktop"),
                         QStringLiteral("x-scheme-handler/kestrelmoor")},
                     env, root.path())
                     .exitCode,
            0);
        QVERIFY(linksArrive(env, root.path(), runtime.path(), true));
    }

    // GLib looks for a quoted program before it expands "%%", so no entry
    // could start such a path: the script says so instead of writing one.
    void refusesAQuotedPathWithAPercent()
    {
        QTemporaryDir root;
        QTemporaryDir runtime;
        QVERIFY(root.isValid() && runtime.isValid());
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("home"))));
        const QString exe = placeExecutable(root.filePath(QStringLiteral("apps/100%")));
        QVERIFY(!exe.isEmpty());
        const QString dataHome = root.filePath(QStringLiteral("data home"));
        const Ran installed
            = run(QStringLiteral("sh"), {installScript, exe}, noDesktop(root.path(), dataHome, runtime.path()), root.path());
        QVERIFY(installed.finished);
        QCOMPARE(installed.exitCode, 1);
        QVERIFY2(installed.out.contains("Cannot write a desktop entry"), installed.out.constData());
        QVERIFY(!QFile::exists(dataHome + QStringLiteral("/applications/kestrelmoor.desktop")));
    }
};

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "tst_desktop_entry_x11.moc"
