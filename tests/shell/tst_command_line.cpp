// The executable's command line, run as a terminal runs it: --help and
// --version answer without a display; an option it does not know is named
// and starts nothing, not even a hand-over to the running Kestrelmoor; a
// link still goes to the running one, or starts one of its own.

#include "shell/SingleInstance.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1; // -1: did not end normally in time
    QString out;
    QString err;
};

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString runtime() const { return m_dir.filePath(QStringLiteral("run")); }

    // The environment of a launch: folders of its own, and either no display
    // (a launch that went on to make its application would fail) or an
    // offscreen one.
    QProcessEnvironment environment(bool display) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"config", "data", "cache", "state"})
            env.insert(QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(name).toUpper()), m_dir.filePath(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.remove(QStringLiteral("KESTRELMOOR_HOME"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), display ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
        return env;
    }

    Run run(const QStringList &arguments, bool display = false)
    {
        QProcess process;
        process.setProcessEnvironment(environment(display));
        process.start(QStringLiteral(KESTRELMOOR_EXE), arguments);
        Run result;
        // The event loop runs meanwhile: a running instance of this test can
        // take what the launch hands over.
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        if (process.exitStatus() == QProcess::NormalExit)
            result.exitCode = process.exitCode();
        return result;
    }

private slots:
    void init()
    {
        QDir(runtime()).removeRecursively();
        QVERIFY(QDir().mkpath(runtime()));
        QVERIFY(QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void helpAndVersionAnswerWithoutADisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << QStringLiteral("--help");
        QTest::newRow("-h") << QStringLiteral("-h");
        QTest::newRow("--version") << QStringLiteral("--version");
    }

    void helpAndVersionAnswerWithoutADisplay()
    {
        QFETCH(QString, option);
        const Run result = run({option});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QString());
        if (option == QStringLiteral("--version")) {
            QCOMPARE(result.out, QStringLiteral("kestrelmoor " KESTRELMOOR_VERSION "\n"));
        } else {
            QVERIFY2(result.out.startsWith(QStringLiteral("Usage: kestrelmoor [kestrelmoor:link]\n")),
                qPrintable(result.out));
            for (const char *word : {"--help", "--version", "KESTRELMOOR_HOME", "XDG_RUNTIME_DIR"})
                QVERIFY2(result.out.contains(QLatin1String(word)), word);
            // The demo's own option is not for people.
            QVERIFY(!result.out.contains(QStringLiteral("--remove-home-sign-in")));
        }
        // Nothing was started: no lock, no socket.
        QCOMPARE(QDir(runtime()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    void anUnknownOptionIsNamedAndHandsNothingOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        const QString link = QStringLiteral("kestrelmoor://connect?server=http://127.0.0.1:9");
        QTest::newRow("long") << QStringList {QStringLiteral("--frobnicate")} << QStringLiteral("frobnicate");
        QTest::newRow("short") << QStringList {QStringLiteral("-x")} << QStringLiteral("'x'");
        QTest::newRow("before a link") << QStringList {QStringLiteral("--verbose"), link} << QStringLiteral("verbose");
        QTest::newRow("after a link") << QStringList {link, QStringLiteral("--helpme")} << QStringLiteral("helpme");
        QTest::newRow("a value to a flag") << QStringList {QStringLiteral("--version=2")} << QStringLiteral("version");
        QTest::newRow("with --help") << QStringList {QStringLiteral("--help"), QStringLiteral("--bogus")}
                                     << QStringLiteral("bogus");
    }

    void anUnknownOptionIsNamedAndHandsNothingOver()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        SingleInstance running(runtime());
        QCOMPARE(running.claim(), SingleInstance::Claim::First);
        QSignalSpy links(&running, &SingleInstance::linkReceived);
        QSignalSpy activate(&running, &SingleInstance::activateRequested);

        const Run refused = run(arguments);
        QCOMPARE(refused.exitCode, 2);
        QCOMPARE(refused.out, QString());
        QVERIFY2(refused.err.endsWith(u'\n') && refused.err.count(u'\n') == 1, qPrintable(refused.err));
        QVERIFY2(refused.err.startsWith(QStringLiteral("kestrelmoor: ")) && refused.err.contains(named),
            qPrintable(refused.err));

        // A launch after it hands its link over; the refused one's link, or
        // its "activate", never came before it.
        const QString link = QStringLiteral("kestrelmoor://connect?server=http://127.0.0.1:8");
        QCOMPARE(run({link}, true).exitCode, 0);
        QTRY_COMPARE(links.size(), 1);
        QCOMPARE(links.at(0).at(0).toUrl(), QUrl(link));
        QCOMPARE(activate.size(), 0);
    }

    void qtsOwnOptionsAreKnown()
    {
        // Taken by the application, not by Kestrelmoor: the launch hands its
        // link over as without them.
        SingleInstance running(runtime());
        QCOMPARE(running.claim(), SingleInstance::Claim::First);
        QSignalSpy links(&running, &SingleInstance::linkReceived);
        const QString link = QStringLiteral("kestrelmoor://connect?server=http://127.0.0.1:7");
        const Run handed
            = run({QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("-reverse"), link}, true);
        QCOMPARE(handed.exitCode, 0);
        QTRY_COMPARE(links.size(), 1);
        QCOMPARE(links.at(0).at(0).toUrl(), QUrl(link));
    }

    void aLinkStartsKestrelmoorWhenNoneRuns()
    {
        QProcess app;
        app.setProcessEnvironment(environment(true));
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(KESTRELMOOR_EXE), {QStringLiteral("kestrelmoor://connect?server=http://127.0.0.1:6")});
        QVERIFY(app.waitForStarted());
        // It runs and listens: a plain launch brings it forward and ends.
        const QString socket = runtime() + QStringLiteral("/kestrelmoor.socket");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket) || app.state() == QProcess::NotRunning, 60000);
        QCOMPARE(app.state(), QProcess::Running);
        QCOMPARE(run({}, true).exitCode, 0);
        QCOMPARE(app.state(), QProcess::Running);
        app.terminate();
        QVERIFY(app.waitForFinished(60000));
    }
};

QTEST_MAIN(CommandLineTest)
#include "tst_command_line.moc"
