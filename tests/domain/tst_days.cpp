/*
 * Checks Days, which converts between instants in epoch seconds and calendar days written as text
 * keys, in one given time zone. The tests go both ways, from instant to key and minute of day and
 * from key back to instant, with emphasis on clock changes, malformed keys and the limits of
 * 64-bit numbers. Most expected values are literal UTC times, while the random and limit tests
 * check general properties instead. The process zone is set before the first test, and the cases
 * that rely on the system zone read it from there.
 */
#include "domain/Days.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <ctime>
#include <limits>

namespace {

// The assertion stops a mistyped literal from quietly turning into some other expected instant.
qint64 utc(const char *iso)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    Q_ASSERT(t.isValid());
    return t.toSecsSinceEpoch();
}

// The zone is checked first because Days replaces an invalid one with the system zone, as
// zoneByName shows. A misspelt name would then test the wrong zone.
Days in(const char *zone)
{
    const QTimeZone z(zone);
    Q_ASSERT(z.isValid());
    return Days(z);
}

// Checked by the compiler, which refuses any overflow while evaluating them.
constexpr qint64 kLowest = std::numeric_limits<qint64>::min();
constexpr qint64 kHighest = std::numeric_limits<qint64>::max();
// Division rounds towards minus infinity, so the remainder is never negative. Plain division of
// the lowest value would give -106751991167300 with remainder -55808; rounding down gives one
// less, and 86400 - 55808 = 30592.
static_assert(Days::floorDiv(kLowest, 86400) == -106'751'991'167'301);
static_assert(Days::floorMod(kLowest, 86400) == 30'592);
static_assert(Days::floorDiv(kHighest, 86400) == 106'751'991'167'300);
static_assert(Days::floorMod(kHighest, 86400) == 55'807);
static_assert(Days::floorMod(kLowest, 7) == 6);
// One second before the epoch is the last second of the day before, not a part of day 0. An exact
// multiple such as -86400 must not be moved down by a further day.
static_assert(Days::floorDiv(-1, 86400) == -1 && Days::floorMod(-1, 86400) == 86399);
static_assert(Days::floorDiv(-86400, 86400) == -1 && Days::floorMod(-86400, 86400) == 0);

} // namespace

// Zones: Berlin and New York change clocks at 02:00; Tokyo never does;
// Kolkata sits at +05:30; Adelaide is +09:30 with daylight saving; Santiago
// jumps over midnight itself.
class DaysTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The process zone is far from every zone below: any reading of local
        // time instead of the given zone shows up as a wrong day.
        qputenv("TZ", "Pacific/Kiritimati");
        // The C library may already have read its zone, so it is told to read TZ again.
        tzset();
    }

    void dayKey_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<qint64>("instant");
        QTest::addColumn<QString>("key");
        QTest::newRow("epoch") << "UTC" << qint64(0) << "1970-01-01";
        QTest::newRow("before epoch") << "UTC" << qint64(-1) << "1969-12-31";
        // Tokyo is nine hours ahead, so 23:30 UTC is already 08:30 on the next day.
        QTest::newRow("east of UTC, before midnight UTC")
            << "Asia/Tokyo" << utc("2025-03-09T23:30:00Z") << "2025-03-10";
        // At +05:30 local midnight falls at 18:30 UTC. This row and the next sit on either side of
        // it, one second apart.
        QTest::newRow("half hour, last second") << "Asia/Kolkata" << utc("2025-03-09T18:29:59Z") << "2025-03-09";
        QTest::newRow("half hour, midnight") << "Asia/Kolkata" << utc("2025-03-09T18:30:00Z") << "2025-03-10";
        QTest::newRow("west, summer time") << "America/New_York" << utc("2025-03-10T03:59:59Z") << "2025-03-09";
        // Summer time makes the offset +10:30, so 13:29:59 UTC is 23:59:59 in Adelaide. With the
        // winter offset of +09:30 the next row would still be on the 14th.
        QTest::newRow("Adelaide summer") << "Australia/Adelaide" << utc("2025-01-14T13:29:59Z") << "2025-01-14";
        QTest::newRow("Adelaide summer midnight")
            << "Australia/Adelaide" << utc("2025-01-14T13:30:00Z") << "2025-01-15";
        QTest::newRow("leap day") << "Europe/Berlin" << utc("2024-02-29T12:00:00Z") << "2024-02-29";
        QTest::newRow("far past") << "UTC" << utc("0800-03-01T00:00:00Z") << "0800-03-01";
    }
    void dayKey()
    {
        QFETCH(QString, zone);
        QFETCH(qint64, instant);
        QFETCH(QString, key);
        QCOMPARE(in(zone.toLatin1()).dayKey(instant), key);
    }

    void dayLengths_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("hours");
        QTest::newRow("Berlin spring") << "Europe/Berlin"
                                       << "2025-03-30" << utc("2025-03-29T23:00:00Z") << qint64(23);
        QTest::newRow("Berlin autumn") << "Europe/Berlin"
                                       << "2025-10-26" << utc("2025-10-25T22:00:00Z") << qint64(25);
        QTest::newRow("New York spring") << "America/New_York"
                                         << "2025-03-09" << utc("2025-03-09T05:00:00Z") << qint64(23);
        QTest::newRow("New York autumn") << "America/New_York"
                                         << "2025-11-02" << utc("2025-11-02T04:00:00Z") << qint64(25);
        QTest::newRow("Tokyo") << "Asia/Tokyo"
                               << "2025-03-30" << utc("2025-03-29T15:00:00Z") << qint64(24);
        QTest::newRow("Kolkata") << "Asia/Kolkata"
                                 << "2025-03-30" << utc("2025-03-29T18:30:00Z") << qint64(24);
        QTest::newRow("Adelaide autumn") << "Australia/Adelaide"
                                         << "2025-04-06" << utc("2025-04-05T13:30:00Z") << qint64(25);
        QTest::newRow("Adelaide spring") << "Australia/Adelaide"
                                         << "2025-10-05" << utc("2025-10-04T14:30:00Z") << qint64(23);
        // Midnight is skipped: the day begins at 01:00.
        QTest::newRow("Santiago spring") << "America/Santiago"
                                         << "2024-09-08" << utc("2024-09-08T04:00:00Z") << qint64(23);
        // 23:00-24:00 repeats: the day still begins at its one midnight.
        QTest::newRow("Santiago autumn") << "America/Santiago"
                                         << "2025-04-05" << utc("2025-04-05T03:00:00Z") << qint64(25);
    }
    // Ties the methods together on days of 23, 24 and 25 hours. The length is measured as the
    // distance between two day starts, so a fixed 86400 seconds per day would fail on the days
    // with a clock change.
    void dayLengths()
    {
        QFETCH(QString, zone);
        QFETCH(QString, key);
        QFETCH(qint64, start);
        QFETCH(qint64, hours);
        const Days days = in(zone.toLatin1());
        QCOMPARE(days.startOfDay(key), start);
        QCOMPARE(days.epochSecond(key, 0), start);
        QCOMPARE(days.dayKey(start), key);
        // The start must be the first second of its day: the second before it belongs to the
        // previous key.
        QCOMPARE(days.dayKey(start - 1), days.addingDays(key, -1));
        const QString next = days.addingDays(key, 1);
        QCOMPARE(days.startOfDay(next) - start, hours * 3600);
        QCOMPARE(days.addingDays(next, -1), key);
        // The last second of the day reads 23:59, minute 1439, however many hours the day had.
        // Counting minutes from the start of a 25-hour day would give 1499.
        QCOMPARE(days.minuteOfDay(start + hours * 3600 - 1), 1439);
    }

    void addingDays_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("into leap day") << "UTC"
                                       << "2024-02-28" << qint64(1) << "2024-02-29";
        QTest::newRow("over leap day") << "UTC"
                                       << "2024-02-28" << qint64(2) << "2024-03-01";
        QTest::newRow("back over new year") << "UTC"
                                            << "2025-01-01" << qint64(-1) << "2024-12-31";
        QTest::newRow("zero") << "Asia/Kolkata"
                              << "2025-06-15" << qint64(0) << "2025-06-15";
        // 364 days are exactly 52 weeks, so a Monday leads to a Monday.
        QTest::newRow("a year of weeks") << "Europe/Berlin"
                                         << "2025-01-06" << qint64(364) << "2026-01-05";
        QTest::newRow("over spring forward") << "Europe/Berlin"
                                             << "2025-03-29" << qint64(2) << "2025-03-31";
        QTest::newRow("back over fall back") << "America/New_York"
                                             << "2025-11-03" << qint64(-2) << "2025-11-01";
        QTest::newRow("into day without midnight") << "America/Santiago"
                                                   << "2024-09-07" << qint64(1) << "2024-09-08";
        // Samoa skipped 2011-12-30 entirely: the step lands on the next day that exists.
        QTest::newRow("over a skipped day") << "Pacific/Apia"
                                            << "2011-12-29" << qint64(1) << "2011-12-31";
        // A month or day past its end carries over: month 13 becomes January of the next year, and
        // 30 February 2025 is two days after the 28th, which is 2 March.
        QTest::newRow("lenient month") << "UTC"
                                       << "2025-13-01" << qint64(0) << "2026-01-01";
        QTest::newRow("lenient day") << "UTC"
                                     << "2025-02-30" << qint64(0) << "2025-03-02";
        // Pieces between hyphens that are empty or not numbers are skipped and a plus sign is
        // accepted. What remains is 2025, 03 and 04, and one day is added to that.
        QTest::newRow("plus signs and stray text") << "UTC"
                                                   << "+2025-x-+03--04" << qint64(1) << "2025-03-05";
        // Keys of years before year 0 carry a minus sign, read back as one.
        QTest::newRow("back before year zero") << "UTC"
                                               << "0000-01-01" << qint64(-1) << "-001-12-31";
        // The sign takes up one of the four places to which a year is padded, hence -001. The key
        // has to survive being read again, or stepping back and forth across year 0 would not
        // return to the same day.
        QTest::newRow("forward from before year zero") << "UTC"
                                                       << "-001-12-31" << qint64(1) << "0000-01-01";
        QTest::newRow("far before year zero") << "Europe/Berlin"
                                              << "-124785-01-18" << qint64(-1) << "-124785-01-17";
    }
    void addingDays()
    {
        QFETCH(QString, zone);
        QFETCH(QString, key);
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(in(zone.toLatin1()).addingDays(key, n), expected);
    }

    void epochSecond_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("minute");
        QTest::addColumn<qint64>("instant");
        QTest::newRow("half past nine") << "Europe/Berlin"
                                        << "2025-06-02" << 570 << utc("2025-06-02T07:30:00Z");
        QTest::newRow("half hour zone") << "Asia/Kolkata"
                                        << "2025-06-02" << 570 << utc("2025-06-02T04:00:00Z");
        // 150 minutes is 02:30, which Berlin's clocks skip on this day. The answer is the moment
        // of the jump, the same instant that 03:00 gives in the next row.
        QTest::newRow("skipped gives the jump") << "Europe/Berlin"
                                                << "2025-03-30" << 150 << utc("2025-03-30T01:00:00Z");
        QTest::newRow("after the jump") << "Europe/Berlin"
                                        << "2025-03-30" << 180 << utc("2025-03-30T01:00:00Z");
        // 02:30 occurs at 00:30 UTC and again at 01:30 UTC; the earlier one is chosen.
        QTest::newRow("repeated gives the first") << "Europe/Berlin"
                                                  << "2025-10-26" << 150 << utc("2025-10-26T00:30:00Z");
        QTest::newRow("NY skipped") << "America/New_York"
                                    << "2025-03-09" << 150 << utc("2025-03-09T07:00:00Z");
        QTest::newRow("NY repeated") << "America/New_York"
                                     << "2025-11-02" << 90 << utc("2025-11-02T05:30:00Z");
        // 02:00 comes after the repeated hour and is unambiguous. It lies three real hours after
        // the day's start at 04:00 UTC, so adding 120 minutes to the start would be an hour short.
        QTest::newRow("NY after repeat") << "America/New_York"
                                         << "2025-11-02" << 120 << utc("2025-11-02T07:00:00Z");
        QTest::newRow("Adelaide skipped") << "Australia/Adelaide"
                                          << "2025-10-05" << 150 << utc("2025-10-04T16:30:00Z");
        QTest::newRow("Adelaide repeated") << "Australia/Adelaide"
                                           << "2025-04-06" << 150 << utc("2025-04-05T16:00:00Z");
        // 00:30 doesn't exist on this day, which begins at 01:00, so the answer is the start of
        // the day.
        QTest::newRow("before a late day start") << "America/Santiago"
                                                 << "2024-09-08" << 30 << utc("2024-09-08T04:00:00Z");
        QTest::newRow("last minute of a long day") << "Europe/Berlin"
                                                   << "2025-10-26" << 1439 << utc("2025-10-26T22:59:00Z");
        // A minute outside 0 to 1439 gives the start of the named day. 1440 doesn't run on into
        // the next day, and -5 in the last row doesn't reach back into the previous one.
        QTest::newRow("past the clock") << "Europe/Berlin"
                                        << "2025-06-02" << 1440 << utc("2025-06-01T22:00:00Z");
        QTest::newRow("negative") << "Europe/Berlin"
                                  << "2025-06-02" << -5 << utc("2025-06-01T22:00:00Z");
    }
    void epochSecond()
    {
        QFETCH(QString, zone);
        QFETCH(QString, key);
        QFETCH(int, minute);
        QFETCH(qint64, instant);
        QCOMPARE(in(zone.toLatin1()).epochSecond(key, minute), instant);
    }

    void minuteOfDay_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<qint64>("instant");
        QTest::addColumn<int>("minute");
        QTest::newRow("seconds ignored") << "Europe/Berlin" << utc("2025-06-02T12:45:59Z") << 885;
        QTest::newRow("clock after the jump") << "Europe/Berlin" << utc("2025-03-30T01:00:00Z") << 180;
        // Both passes of 02:30 read as minute 150, while epochSecond answers with the first. Going
        // from instant to minute and back can therefore land an hour earlier.
        QTest::newRow("second pass of the hour") << "Europe/Berlin" << utc("2025-10-26T01:30:00Z") << 150;
        QTest::newRow("half hour zone") << "Asia/Kolkata" << utc("2025-06-02T00:00:00Z") << 330;
        // A minute before the epoch is 23:59 of the previous day, which depends on the remainder
        // being rounded down.
        QTest::newRow("before 1970") << "UTC" << qint64(-60) << 1439;
    }
    void minuteOfDay()
    {
        QFETCH(QString, zone);
        QFETCH(qint64, instant);
        QFETCH(int, minute);
        QCOMPARE(in(zone.toLatin1()).minuteOfDay(instant), minute);
    }

    // Weekdays run from 0 for Sunday to 6 for Saturday. The row before 1970 has a negative day
    // number and must still give a value in that range.
    void weekday_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("weekday");
        QTest::newRow("thursday") << "1970-01-01" << 4;
        QTest::newRow("sunday") << "2025-03-09" << 0;
        QTest::newRow("monday") << "2025-03-10" << 1;
        QTest::newRow("saturday") << "2025-03-15" << 6;
        QTest::newRow("before 1970") << "1969-12-28" << 0;
    }
    void weekday()
    {
        QFETCH(QString, key);
        QFETCH(int, weekday);
        // A key names a calendar date, so its weekday must be the same in zones far east and far
        // west of UTC.
        for (const char *zone : {"UTC", "Pacific/Kiritimati", "America/New_York", "Asia/Kolkata"})
            QCOMPARE(in(zone).weekday(key), weekday);
    }

    // A key needs exactly three usable numbers. Unlike the lenient month and day above, which
    // carry over, these texts yield no date at all and count as today.
    void malformedKeysMeanToday_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << "";
        QTest::newRow("two numbers") << "2025-13";
        QTest::newRow("four numbers") << "2025-03-04-05";
        QTest::newRow("other digits") << QString::fromUtf8("2025-\u0663-04");
        QTest::newRow("overflowing piece") << "99999999999999999999-01-01";
        QTest::newRow("absurd year") << "9999999999-01-01";
        QTest::newRow("blank inside") << "2025- 3-04";
        QTest::newRow("emoji") << QString::fromUtf8("\U0001F600-01-02");
    }
    // For such a key startOfDay answers with the current instant rather than midnight, so it is
    // checked against clock readings taken just before and after. The other methods treat the key
    // as today's date.
    void malformedKeysMeanToday()
    {
        QFETCH(QString, key);
        const Days days = in("America/New_York");
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const qint64 start = days.startOfDay(key);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QVERIFY(start >= before && start <= after);
        const QString today = days.dayKey(before);
        // If midnight in New York passes between the two readings, today is ambiguous and the
        // comparisons are skipped.
        if (days.dayKey(after) == today) {
            QCOMPARE(days.addingDays(key, 0), today);
            QCOMPARE(days.weekday(key), days.weekday(today));
            QCOMPARE(days.epochSecond(key, 0), days.startOfDay(today));
            QCOMPARE(days.epochSecond(key, 1439), days.epochSecond(today, 1439));
        }
    }

    // Keys typed or stored by anyone: every answer is a real day.
    void randomKeys()
    {
        // Valid numbers are mixed with signs, blanks, digits of other scripts and a number of 25
        // digits that overflows, so joined pieces are sometimes real keys and often not.
        const QStringList pieces {"-", "-", "+", "0", "1", "2", "12", "31", "2025", "1969", "00", "99999",
            QString(25, u'9'), " ", "x", "\u0663", "\uff11", "\U0001F600", "--"};
        const QRegularExpression keyShape(QStringLiteral("^[0-9]{4,}-[0-9]{2}-[0-9]{2}$"));
        const Days days = in("Europe/Berlin");
        // The fixed seed makes each run try the same keys, so a failure can be repeated.
        QRandomGenerator rng(1216);
        for (int round = 0; round < 3000; ++round) {
            QString key;
            const int count = int(rng.bounded(1, 8));
            for (int i = 0; i < count; ++i)
                key += pieces[int(rng.bounded(qsizetype(pieces.size())))];
            // Adding zero days turns whatever was read into a proper key. That key must then
            // survive the trip to its first instant and back.
            const QString same = days.addingDays(key, 0);
            QVERIFY2(keyShape.match(same).hasMatch(), qPrintable(key + " -> " + same));
            QVERIFY2(days.dayKey(days.startOfDay(same)) == same, qPrintable(key));
            const int weekday = days.weekday(key);
            QVERIFY(weekday >= 0 && weekday <= 6);
            // The range reaches below 0 and past 1439 on purpose, to cover minutes that are not on
            // the clock.
            const qint64 instant = days.epochSecond(key, int(rng.bounded(-100, 1600)));
            QVERIFY(instant >= days.startOfDay(days.dayKey(instant)));
        }
    }

    void instantsAtTheLimits_data()
    {
        // The outermost values overflow as soon as they are multiplied by 1000 for milliseconds,
        // so they can't simply be handed to QDateTime.
        QTest::addColumn<qint64>("instant");
        constexpr qint64 lowest = std::numeric_limits<qint64>::min();
        constexpr qint64 highest = std::numeric_limits<qint64>::max();
        QTest::newRow("lowest") << lowest;
        QTest::newRow("lowest + 1") << lowest + 1;
        QTest::newRow("highest") << highest;
        QTest::newRow("highest - 1") << highest - 1;
        QTest::newRow("past Qt's range") << qint64(-9'100'000'000'000'000);
    }
    void instantsAtTheLimits()
    {
        // A server may send any 64-bit instant: every answer is a real day
        // and clock reading, never an overflow.
        QFETCH(qint64, instant);
        // The zones have a zero, a positive and a negative offset. Adding +05:30 to the highest
        // instant would overflow, and so would applying New York's negative offset to the lowest.
        for (const char *zone : {"UTC", "Asia/Kolkata", "America/New_York"}) {
            const Days days = in(zone);
            const int minute = days.minuteOfDay(instant);
            QVERIFY(minute >= 0 && minute < 1440);
            const QString key = days.dayKey(instant);
            QVERIFY(!key.isEmpty());
            const int weekday = days.weekday(key);
            QVERIFY(weekday >= 0 && weekday <= 6);
            // The extreme steps would overflow if added to a day number unchecked. Only a
            // non-empty key is required, not a particular date.
            for (qint64 n :
                {std::numeric_limits<qint64>::min(), qint64(-1), qint64(1), std::numeric_limits<qint64>::max()})
                QVERIFY(!days.addingDays(key, n).isEmpty());
        }
    }

    void zoneByName()
    {
        QCOMPARE(Days::forZoneName("Europe/Berlin"), in("Europe/Berlin"));
        QCOMPARE(Days::forZoneName("Europe/Berlin").dayKey(utc("2025-03-09T23:30:00Z")), QString("2025-03-10"));
        // A Days built without a zone uses the system zone, which initTestCase has set through TZ.
        // It is the reference for the fallbacks below.
        const Days system;
        QCOMPARE(system.timeZone(), QTimeZone::systemTimeZone());
        // Empty and unknown names, file paths and a name with a line break at its end all fall
        // back to the system zone. The line break is not trimmed to make the name fit.
        for (const char *name : {"", "Nowhere/Else", "../../../etc/passwd", "/etc/localtime", "Europe/Berlin\n"})
            QCOMPARE(Days::forZoneName(name), system);
        QCOMPARE(Days(QTimeZone()), system);
    }
};

QTEST_APPLESS_MAIN(DaysTest)
#include "tst_days.moc"
