/*
 * Checks the texts that the global clockTime and hourLabel functions produce under different
 * locales. Each data row names a locale and the literal text expected, and the test body makes
 * that locale the process default before it calls the function, which receives no locale of its
 * own. That default is shared by the whole process, so init sets a known one before a test runs
 * and cleanupTestCase restores it at the end.
 */
#include "domain/ClockTexts.h"

#include <QDateTime>
#include <QTest>

namespace {

qint64 utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

} // namespace

class ClockTextsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanupTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void clockTime_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<qint64>("instant");
        QTest::addColumn<QString>("text");
        QTest::newRow("morning") << "en_US"
                                 << "Europe/Berlin" << utc("2025-06-02T07:05:00Z") << "9:05 AM";
        QTest::newRow("same instant, other zone") << "en_US"
                                                  << "America/New_York" << utc("2025-06-02T07:05:00Z") << "3:05 AM";
        QTest::newRow("half hour zone") << "en_US"
                                        << "Asia/Kolkata" << utc("2025-06-02T07:05:00Z") << "12:35 PM";
        // 01:00 UTC is the very instant at which Berlin goes from 02:00 to 03:00, so the new
        // offset of two hours already applies.
        QTest::newRow("after the jump") << "en_US"
                                        << "Europe/Berlin" << utc("2025-03-30T01:00:00Z") << "3:00 AM";
        // Berlin falls back at 01:00 UTC, so this is 2:30 for the second time; the first was an
        // hour earlier, at 00:30 UTC.
        QTest::newRow("second 2:30") << "en_US"
                                     << "Europe/Berlin" << utc("2025-10-26T01:30:00Z") << "2:30 AM";
        QTest::newRow("24-hour locale") << "de_DE"
                                        << "Europe/Berlin" << utc("2025-06-02T07:05:00Z") << "09:05";
        // Rounding to the nearest minute would give 16:06 here; the text must cut the 59 seconds
        // off.
        QTest::newRow("seconds ignored") << "de_DE"
                                         << "Asia/Tokyo" << utc("2025-06-02T07:05:59Z") << "16:05";
    }
    void clockTime()
    {
        QFETCH(QString, locale);
        QFETCH(QString, zone);
        QFETCH(qint64, instant);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        // The leading :: is needed because the plain name would find this test method instead of
        // the function under test.
        QCOMPARE(::clockTime(instant, QTimeZone(zone.toLatin1())), text);
    }

    void hourLabel_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("text");
        QTest::newRow("afternoon") << "en_US" << 13 << "1 PM";
        QTest::newRow("morning") << "en_US" << 9 << "9 AM";
        QTest::newRow("midnight") << "en_US" << 0 << "12 AM";
        QTest::newRow("24 wraps") << "en_US" << 24 << "12 AM";
        QTest::newRow("negative wraps") << "en_US" << -1 << "11 PM";
        QTest::newRow("24-hour") << "de_DE" << 13 << "13";
        QTest::newRow("24-hour padded") << "de_DE" << 9 << "09";
        // Padding follows the locale: Finnish writes a bare 9 where German writes 09.
        QTest::newRow("unpadded hour") << "fi_FI" << 9 << "9";
        QTest::newRow("period first") << "ko_KR" << 13 << QString::fromUtf8("오후 1");
        QTest::newRow("C locale has seconds") << "C" << 7 << "07";
    }
    void hourLabel()
    {
        QFETCH(QString, locale);
        QFETCH(int, hour);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(::hourLabel(hour), text);
    }
};

QTEST_APPLESS_MAIN(ClockTextsTest)
#include "tst_clock_texts.moc"
