// A separate home (KESTRELMOOR_HOME, as scripts/demo sets it): the
// application's folders inside it, and web pages opened with the person's
// own environment, in which the browser finds its profile and the handler
// of "kestrelmoor:" links.

#include "shell/SeparateHome.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class SeparateHomeTest : public QObject {
    Q_OBJECT

private slots:
    void theApplicationsFoldersGoInsideIt()
    {
        QProcessEnvironment outside;
        outside.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/home/ada/.config"));
        outside.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
        outside.insert(QStringLiteral("KESTRELMOOR_HOME"), QStringLiteral("/tmp/demo"));
        const QProcessEnvironment inside = SeparateHome::separated(outside, QStringLiteral("/tmp/demo/home"));
        QCOMPARE(inside.value(QStringLiteral("XDG_CONFIG_HOME")), QStringLiteral("/tmp/demo/home/config"));
        QCOMPARE(inside.value(QStringLiteral("XDG_DATA_HOME")), QStringLiteral("/tmp/demo/home/data"));
        QCOMPARE(inside.value(QStringLiteral("XDG_CACHE_HOME")), QStringLiteral("/tmp/demo/home/cache"));
        QCOMPARE(inside.value(QStringLiteral("XDG_STATE_HOME")), QStringLiteral("/tmp/demo/home/state"));
        QCOMPARE(inside.value(QStringLiteral("PATH")), QStringLiteral("/usr/bin"));
        QVERIFY(!inside.contains(QStringLiteral("KESTRELMOOR_HOME")));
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
                     " printf 'data=%s\\n' \"${XDG_DATA_HOME-unset}\"; } > \"$0.tmp\" && mv \"$0.tmp\" \"$(dirname \"$0\")/opened\"\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));

        // The person has no XDG_DATA_HOME of their own: it stays unset.
        QProcessEnvironment outside = QProcessEnvironment::systemEnvironment();
        outside.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/home/ada/.config"));
        outside.remove(QStringLiteral("XDG_DATA_HOME"));
        SeparateHome home(outside, opener);
        home.install();
        const QUrl page(QStringLiteral("http://127.0.0.1:8080/connect?challenge=a%2Bb&state=s"));
        QVERIFY(QDesktopServices::openUrl(page));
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
