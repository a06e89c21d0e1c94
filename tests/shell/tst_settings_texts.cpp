// The settings window's texts and the stored settings' defaults and reading
// rules.

#include "shell/SettingsTexts.h"
#include "shell/ShellSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Pins the settings window's wording and the rules by which stored settings are read, without
// opening a window. The text tests call SettingsTexts with chosen values and compare whole
// strings. The storage tests write an INI file in a temporary folder, close it, and read it again
// through ShellSettings, so that missing, odd and damaged values go through QSettings as they
// would in use.
class SettingsTextsTest : public QObject {
    Q_OBJECT

private slots:
    void valueTexts()
    {
        QCOMPARE(SettingsTexts::idleStepperLabel(1), QStringLiteral("After 1 minute away"));
        QCOMPARE(SettingsTexts::idleStepperLabel(10), QStringLiteral("After 10 minutes away"));
        QCOMPARE(SettingsTexts::idleStepperLabel(120), QStringLiteral("After 120 minutes away"));
        // Of the values tried only 0 reads as Sunday. A missing setting and 6 both give the Monday
        // text.
        QCOMPARE(SettingsTexts::accountWeekStartLabel(std::nullopt), QStringLiteral("Account setting (Monday)"));
        QCOMPARE(SettingsTexts::accountWeekStartLabel(0), QStringLiteral("Account setting (Sunday)"));
        QCOMPARE(SettingsTexts::accountWeekStartLabel(1), QStringLiteral("Account setting (Monday)"));
        QCOMPARE(SettingsTexts::accountWeekStartLabel(6), QStringLiteral("Account setting (Monday)"));
        QCOMPARE(SettingsTexts::waitingToSync(1), QStringLiteral("1 change"));
        QCOMPARE(SettingsTexts::waitingToSync(3), QStringLiteral("3 changes"));
        QCOMPARE(SettingsTexts::hotKeyLabel(), QStringLiteral("Open the timer panel with Ctrl+Alt+T from anywhere"));
        QCOMPARE(SettingsTexts::appearanceLabels(), (QStringList {"System", "Dark", "Light"}));
        // The same order as the labels, so that one index serves both lists: 1 is "Dark" there and
        // "dark" here.
        QCOMPARE(SettingsTexts::appearanceValues(), (QStringList {"system", "dark", "light"}));
        // This computer's words, not the other platform's.
        for (const QString &text : {SettingsTexts::idleFooter(), SettingsTexts::signOutFooter(),
                 SettingsTexts::signOutConfirmation(0).message})
            QVERIFY2(!text.contains(QStringLiteral("Mac")), qPrintable(text));
        QVERIFY(SettingsTexts::idleFooter().contains(QStringLiteral("(or the computer slept)")));
    }

    void signOutConfirmation_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::newRow("nothing pending") << 0 << "Sign out of Kestrelmoor?"
                                         << "Sign Out";
        // The button says "Them" for a single change too; only the title tells one from many.
        QTest::newRow("one") << 1 << "1 change hasn't synced yet"
                             << "Sign Out and Lose Them";
        QTest::newRow("three") << 3 << "3 changes haven't synced yet"
                               << "Sign Out and Lose Them";
    }
    void signOutConfirmation()
    {
        QFETCH(int, pending);
        QFETCH(QString, title);
        QFETCH(QString, button);
        const auto dialog = SettingsTexts::signOutConfirmation(pending);
        QCOMPARE(dialog.title, title);
        QCOMPARE(dialog.button, button);
        // The message depends only on whether something is pending. The count itself appears in
        // the title alone.
        QCOMPARE(dialog.message,
            pending == 0 ? QStringLiteral("The time stored on this computer is removed and its token revoked. "
                                          "Everything synced stays on the server, and comes back when you sign in "
                                          "again.")
                         : QStringLiteral("They'll be lost if you sign out now. Reconnect to the server first to "
                                          "keep them."));
    }

    void defaultsAndStoredFlags_data()
    {
        // An invalid QVariant stands for a key that was never written.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("first launch") << QVariant() << true;
        QTest::newRow("the Boolean false") << QVariant(false) << false;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("a text") << QVariant("sometimes") << true;
        // A number 0 leaves the flag on, although QVariant::toBool() would make it false. Of these
        // rows only the Boolean false turns a flag off, so a plain toBool() would not do in the
        // reading code.
        QTest::newRow("a number") << QVariant(0) << true;
    }
    void defaultsAndStoredFlags()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, on);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.ini"));
        {
            // The block ends the writer's life before the reader is made, and QSettings writes out
            // its changes when it is destroyed.
            QSettings write(path, QSettings::IniFormat);
            for (const QString &key : {ShellSettings::hotKeyEnabled, ShellSettings::idleEnabled,
                     ShellSettings::automaticallyChecksForUpdates}) {
                // Nothing is written for the first launch, so the readers meet a missing key and
                // not a stored invalid value.
                if (stored.isValid())
                    write.setValue(key, stored);
            }
        }
        const QSettings read(path, QSettings::IniFormat);
        QCOMPARE(ShellSettings::hotKeyIsEnabled(read), on);
        QCOMPARE(ShellSettings::idleIsEnabled(read), on);
        QCOMPARE(ShellSettings::checksForUpdatesAutomatically(read), on);
        // The default is kept in minutes while the reader answers in seconds, hence the factor 60.
        if (!stored.isValid())
            QCOMPARE(ShellSettings::idleThresholdSeconds(read), qint64(ShellSettings::defaultIdleMinutes * 60));
    }

    // A damaged file: values of the wrong form or beyond any address are
    // not used, and the file is left as it was.
    void storedAddressesAreCheckedForSizeAndForm_data()
    {
        // The raw line of the file and not a value, because setValue() would write a well-formed
        // one and could not produce a damaged file.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("read");
        QTest::newRow("an address") << QByteArray("lastServer=https://time.example.com") << "https://time.example.com";
        QTest::newRow("missing") << QByteArray() << "";
        QTest::newRow("longer than any address")
            << QByteArray("lastServer=https://") + QByteArray(5'000'000, 'a') + ".example.com"
            << "";
        // The limit itself is still accepted. The value is just a row of letters, so the form that
        // is checked is that of a single text, not that of a web address.
        QTest::newRow("as long as the longest kept")
            << QByteArray("lastServer=") + QByteArray(ShellSettings::longestAddress, 'a')
            << QString(ShellSettings::longestAddress, u'a');
        // QSettings splits an unquoted value at its commas, so this one arrives as a list of two
        // texts.
        QTest::newRow("a list") << QByteArray("lastServer=a, b") << "";
        // QSettings turns this notation into a QByteArray. Its toString() would give the address,
        // so the reader has to look at the value's type to refuse it.
        QTest::newRow("bytes") << QByteArray("lastServer=@ByteArray(https://time.example.com)") << "";
    }
    void storedAddressesAreCheckedForSizeAndForm()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, read);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.ini"));
        // Keys without a group belong to [General] in an INI file. The line is used twice, the
        // second time with its key renamed, so that "lastServer=a, b" also gives "updateFeedURL=a,
        // b" and both readers meet the same value.
        const QByteArray stored
            = "[General]\n" + line + "\n" + QByteArray(line).replace("lastServer", "updateFeedURL") + "\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(stored);
        }
        {
            // The settings are destroyed at the end of this block, which would write out any
            // pending change. The comparison below therefore sees whatever reading had altered.
            const QSettings settings(path, QSettings::IniFormat);
            QCOMPARE(ShellSettings::lastServerText(settings), read);
            QCOMPARE(ShellSettings::updateFeedText(settings), read);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == stored);
    }
};

// No widgets are used, so the test runs without a display.
QTEST_GUILESS_MAIN(SettingsTextsTest)
#include "tst_settings_texts.moc"
