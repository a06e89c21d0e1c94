// The login item as a file in a temporary config folder: written, read back,
// switched off by the desktop's own keys, removed, and a path that quoting
// must keep in one piece.

#include "shell/LaunchAtLogin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs LaunchAtLogin against real files, with the config folder moved to a temporary directory so
// that the user's own autostart entry is never touched. Tests switch the entry on or off through
// setEnabled, then check the file's bytes, isEnabled, or the returned optional, where nullopt
// means success and a text means failure. The entry is removed before each test function and each
// data row. One test goes further and starts the generated launcher as a process, to see that the
// program behind it runs with its arguments.
class LaunchAtLoginTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    // A missing or unreadable entry gives an empty array, so a comparison with expected text then
    // fails.
    static QByteArray contents()
    {
        QFile file(LaunchAtLogin::entryPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Replaces the whole entry, so a test can put in text that setEnabled would not write itself.
    // It creates no folder: the one around the entry must exist already.
    static void write(const QByteArray &text)
    {
        QFile file(LaunchAtLogin::entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Must happen before anything asks for entryPath, which is expected below this folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    // The result is ignored because there is often no entry to remove.
    void init() { QFile::remove(LaunchAtLogin::entryPath()); }

    void theEntryIsWrittenAndReadBack()
    {
        QCOMPARE(LaunchAtLogin::entryPath(), m_config.path() + QStringLiteral("/autostart/kestrelmoor.desktop"));
        QVERIFY(!LaunchAtLogin::isEnabled());

        QCOMPARE(LaunchAtLogin::setEnabled(true, QStringLiteral("/opt/kestrel moor/bin/kestrelmoor")), std::nullopt);
        QVERIFY(LaunchAtLogin::isEnabled());
        QCOMPARE(contents(),
            QByteArray("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Kestrelmoor\n"
                       "Exec=\"/opt/kestrel moor/bin/kestrelmoor\"\n"
                       "X-GNOME-Autostart-enabled=true\n"));

        // Enabling again replaces the entry with the current path.
        QCOMPARE(LaunchAtLogin::setEnabled(true, QStringLiteral("/usr/bin/kestrelmoor")), std::nullopt);
        QVERIFY(contents().contains("Exec=\"/usr/bin/kestrelmoor\"\n"));

        QCOMPARE(LaunchAtLogin::setEnabled(false, QString()), std::nullopt);
        // Off means that the file is gone, not that it stays with a key set to false.
        QVERIFY(!QFile::exists(LaunchAtLogin::entryPath()));
        QVERIFY(!LaunchAtLogin::isEnabled());
        // Switching off what is off is no failure.
        QCOMPARE(LaunchAtLogin::setEnabled(false, QString()), std::nullopt);
    }

    void quotingKeepsThePathOneArgument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/kestrelmoor"
                               << R"("/usr/bin/kestrelmoor")";
        QTest::newRow("spaces") << "/home/a b/k"
                                << R"("/home/a b/k")";
        // Two layers of escaping add up: quoting the argument turns " into \", then the string
        // escaping of desktop files doubles that backslash, giving \\" in the file. Backtick and
        // dollar go the same way.
        QTest::newRow("quote, backtick, dollar") << R"(/x/"q"/`c`/$HOME)"
                                                 << R"("/x/\\"q\\"/\\`c\\`/\\$HOME")";
        // The same two layers: one backslash becomes two as a quoted argument, and each of those
        // is doubled again.
        QTest::newRow("backslash takes four") << R"(/x/a\b)"
                                              << R"("/x/a\\\\b")";
        QTest::newRow("percent is no field code") << "/x/100%u"
                                                  << R"("/x/100%%u")";
        // The path holds a real line break, while the raw string expects a backslash and the
        // letter n. A real break would end the Exec line early.
        QTest::newRow("a line break stays in the line") << "/x/a\nb"
                                                        << R"("/x/a\nb")";
        QTest::newRow("semicolon and equals") << "/x/a;b=c"
                                              << R"("/x/a;b=c")";
    }
    void quotingKeepsThePathOneArgument()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(LaunchAtLogin::quoteExecArgument(path), exec);
        // The line breaks on both sides pin Exec as a complete line of its own.
        QVERIFY(LaunchAtLogin::entryText(path).contains(QStringLiteral("\nExec=") + exec + u'\n'));
    }

    // GLib looks for the program before it reads "%%": an entry naming such
    // a path starts nothing. The launcher does, with its arguments.
    void aPathWithAPercentStartsThroughTheLauncher()
    {
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
        // Percent, spaces and an apostrophe together: the launcher has to carry each of them
        // through to the program.
        const QString folder = home.path() + QStringLiteral("/100% done/it's here");
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/kestrelmoor");
        const QString marker = home.path() + QStringLiteral("/started");
        {
            // The inner scope closes the file before the launcher runs it. This flushes the text,
            // and Linux refuses to execute a file still open for writing.
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // Stands in for the program: it writes its arguments, joined by spaces and without a
            // final line break, to the marker file.
            script.write("#!/bin/sh\nprintf '%s' \"$*\" > \"$KESTREL_MARKER\"\n");
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }

        QCOMPARE(LaunchAtLogin::setEnabled(true, program), std::nullopt);
        const QString launcher = LaunchAtLogin::launcherPath();
        QCOMPARE(launcher, home.path() + QStringLiteral("/data/kestrelmoor-launcher/kestrelmoor"));
        QVERIFY(contents().contains("\nExec=" + LaunchAtLogin::quoteExecArgument(launcher).toUtf8() + "\n"));
        QVERIFY(!contents().contains('%'));

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The launcher inherits this variable and passes it on to the script.
        environment.insert(QStringLiteral("KESTREL_MARKER"), marker);
        run.setProcessEnvironment(environment);
        run.start(launcher, {QStringLiteral("--hidden")});
        QVERIFY(run.waitForFinished(10000));
        QCOMPARE(run.exitCode(), 0);
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(started.readAll(), QByteArray("--hidden"));

        // A plain path needs none and names itself.
        QCOMPARE(LaunchAtLogin::setEnabled(true, QStringLiteral("/usr/bin/kestrelmoor")), std::nullopt);
        QVERIFY(contents().contains("Exec=\"/usr/bin/kestrelmoor\"\n"));
        qunsetenv("XDG_DATA_HOME");
    }

    void theDesktopsOwnSwitchesAreRead_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enabled");
        // Ends inside the main group, so a key appended by a row belongs to that group unless the
        // row opens another.
        const QByteArray head = "[Desktop Entry]\nType=Application\nExec=\"/usr/bin/kestrelmoor\"\n";
        QTest::newRow("as written") << head + "X-GNOME-Autostart-enabled=true\n" << true;
        QTest::newRow("switched off for GNOME") << head + "X-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("hidden") << head + "Hidden=true\n" << false;
        QTest::newRow("hidden = false") << head + "Hidden = false\n" << true;
        QTest::newRow("in another group only") << head + "[Desktop Action x]\nHidden=true\n" << true;
        // With no key that switches it off, the file's presence alone counts as enabled.
        QTest::newRow("empty file") << QByteArray() << true;
    }
    void theDesktopsOwnSwitchesAreRead()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, enabled);
        // Makes sure the autostart folder exists before write replaces the text.
        QCOMPARE(LaunchAtLogin::setEnabled(true, QStringLiteral("/usr/bin/kestrelmoor")), std::nullopt);
        write(text);
        QCOMPARE(LaunchAtLogin::isEnabled(), enabled);
    }

    void failuresAreReported()
    {
        // Something that is not a file stands where the entry goes (a
        // folder is in the way for root as well as for anyone).
        const QString path = LaunchAtLogin::entryPath();
        // The extra level leaves a folder with content at the entry's path, which neither a plain
        // remove nor a rename of a file over it can displace.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        const auto write = LaunchAtLogin::setEnabled(true, QStringLiteral("/usr/bin/kestrelmoor"));
        const auto removal = LaunchAtLogin::setEnabled(false, QString());
        QVERIFY(write && !write->isEmpty());
        QVERIFY(removal && !removal->isEmpty());
        QVERIFY(QDir(path).removeRecursively());

        // No folder can be made where a file stands.
        const QString autostart = QFileInfo(path).absolutePath();
        // Clears the name so that a plain file can take it.
        QVERIFY(QDir(autostart).removeRecursively());
        QFile blocker(autostart);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto noFolder = LaunchAtLogin::setEnabled(true, QStringLiteral("/usr/bin/kestrelmoor"));
        QVERIFY(noFolder && !noFolder->isEmpty());
        QVERIFY(!LaunchAtLogin::isEnabled());
        // Frees the name again, so that a later setEnabled can create the folder.
        QVERIFY(QFile::remove(autostart));
    }
};

// No widgets are involved, so the test runs without a display.
QTEST_GUILESS_MAIN(LaunchAtLoginTest)
#include "tst_launch_at_login.moc"
