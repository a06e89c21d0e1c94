/*
 * Checks how durations and clock times are written and read, and how validateElapsed judges a
 * typed running time. The first tests compare the formatter and the two parsers with literal
 * values, where an empty optional means that the text was refused. The elapsed tests then cover
 * the stage above: a typed text, the current instant, the known entries and an optional running
 * timer give a refusal, an unchanged result or a new start with the entries it overlaps. Seeded
 * random texts and a round trip check the rules that hold beyond single examples.
 */
#include "domain/Durations.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

using Seconds = std::optional<qint64>;
using Minutes = std::optional<int>;

TimeEntry entry(const QString &id, qint64 start, std::optional<qint64> end)
{
    TimeEntry e;
    e.id = id;
    e.startAt = start;
    e.endAt = end;
    return e;
}

// Keeps the order of the entries, so a comparison of the ids also checks how overlaps are sorted.
QStringList ids(const std::vector<TimeEntry> &entries)
{
    QStringList out;
    for (const TimeEntry &e : entries)
        out << e.id;
    return out;
}

// The full set of messages that validateElapsed may answer with; randomTexts accepts no other.
const QStringList refusals {"Type the time so far, like 1:15 or 45m.", "The time can't be negative.",
    "Try a time like 1:15, 2.5h or 45m.", "Enter less than 24 hours.", "This timer is invoiced or locked."};

} // namespace

class DurationsTest : public QObject {
    Q_OBJECT

private slots:
    void formatDuration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("withSeconds");
        // Negative durations are shown as zero rather than with a sign.
        QTest::newRow("negative") << qint64(-5) << "0:00"
                                  << "0:00:00";
        QTest::newRow("zero") << qint64(0) << "0:00"
                              << "0:00:00";
        QTest::newRow("under a minute") << qint64(59) << "0:00"
                                        << "0:00:59";
        QTest::newRow("hour, minutes, seconds") << qint64(3725) << "1:02"
                                                << "1:02:05";
        // Hours are not wrapped at a day: 90000 seconds are 25 hours.
        QTest::newRow("past a day") << qint64(90000) << "25:00"
                                    << "25:00:00";
        QTest::newRow("huge") << qint64(std::numeric_limits<qint64>::max()) << "2562047788015215:30"
                              << "2562047788015215:30:07";
    }
    void formatDuration()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, plain);
        QFETCH(QString, withSeconds);
        QCOMPARE(::formatDuration(seconds), plain);
        QCOMPARE(::formatDuration(seconds, true), withSeconds);
    }

    void parseDuration_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Seconds>("seconds");
        const Seconds none;
        QTest::newRow("h:mm") << "1:15" << Seconds(4500);
        QTest::newRow("h:mm:ss") << "1:15:30" << Seconds(4530);
        QTest::newRow("one-digit minutes") << "1:5" << Seconds(3900);
        QTest::newRow("minutes 60") << "1:60" << none;
        QTest::newRow("seconds 60") << "1:15:60" << none;
        // Three digits of hours are accepted before the colon, as in 100:00 below, but four are
        // not.
        QTest::newRow("four-digit hours") << "1234:00" << none;
        QTest::newRow("hundred hours") << "100:00" << Seconds(360000);
        QTest::newRow("minutes unit") << "45m" << Seconds(2700);
        QTest::newRow("minutes word") << "45 minutes" << Seconds(2700);
        QTest::newRow("minutes past an hour") << "90m" << Seconds(5400);
        QTest::newRow("seconds unit") << "45s" << none;
        // A decimal point needs a digit on both sides.
        QTest::newRow("trailing point") << "1." << none;
        QTest::newRow("leading point") << ".5" << none;
        QTest::newRow("minus") << "-5" << none;
        QTest::newRow("minus sign") << QString::fromUtf8("\u22125") << none;
        QTest::newRow("clock suffix") << "1:15pm" << none;
        QTest::newRow("decimal hours") << "2.5h" << Seconds(9000);
        QTest::newRow("hours then minutes") << "1h30" << Seconds(5400);
        QTest::newRow("hours then minutes unit") << "1h30m" << Seconds(5400);
        QTest::newRow("spaced words") << "1 h 30 min" << Seconds(5400);
        QTest::newRow("upper case") << "1H30M" << Seconds(5400);
        QTest::newRow("hr then digit") << "1hr5" << Seconds(3900);
        QTest::newRow("hours word") << "2 hours" << Seconds(7200);
        QTest::newRow("tenth of an hour") << "0.1h" << Seconds(360);
        QTest::newRow("minutes 75 after h") << "1h75" << none;
        // A fraction of an hour and minutes add up: 1.5h is 5400 seconds and 30 minutes are 1800,
        // together 7200.
        QTest::newRow("decimal hours and minutes") << "1.5h30" << Seconds(7200);
        QTest::newRow("bare small") << "8" << Seconds(28800);
        QTest::newRow("bare 24") << "24" << Seconds(86400);
        QTest::newRow("bare 24.0") << "24.0" << Seconds(86400);
        // A bare number up to and including 24 means hours, anything above it minutes. 24.5 is
        // therefore 24.5 minutes, rounded to 25, which is 1500 seconds.
        QTest::newRow("bare 24.5 is minutes") << "24.5" << Seconds(1500);
        QTest::newRow("bare 25 is minutes") << "25" << Seconds(1500);
        QTest::newRow("minutes round down") << "30.4" << Seconds(1800);
        QTest::newRow("minutes half rounds up") << "30.5" << Seconds(1860);
        QTest::newRow("bare decimal hours") << "2.5" << Seconds(9000);
        // Hours are rounded to the nearest second: 0.00125 * 3600 is 4.5 and becomes 5, while
        // 0.000138 * 3600 is 0.4968 and becomes 0.
        QTest::newRow("half second rounds up") << "0.00125h" << Seconds(5);
        QTest::newRow("just under half a second") << "0.000138h" << Seconds(0);
        QTest::newRow("leading zeros") << "0024" << Seconds(86400);
        QTest::newRow("empty") << "" << none;
        QTest::newRow("blanks") << " \t\u00a0 " << none;
        QTest::newRow("letters") << "soon" << none;
        // Only the digits 0 to 9 count. Unicode has further decimal digits, and a general digit
        // test would let these through.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0661:\u0661\u0665") << none;
        QTest::newRow("full-width digits") << QString::fromUtf8("\uff18") << none;
        QTest::newRow("emoji") << QString::fromUtf8("1h\U0001F600") << none;
        QTest::newRow("huge minutes") << QString(20, u'9') + "m" << none;
        // Eighteen nines fit in 64 bits, but sixty times as many do not, so the check has to cover
        // the product and not just the number read.
        QTest::newRow("minutes that overflow only times 60") << "999999999999999999m" << none;
        QTest::newRow("huge hours") << QString(300, u'9') + ".5h" << none;
        QTest::newRow("huge bare") << QString(300, u'7') << none;
        // The value is just under two hours and rounds up to 7200 seconds. Length alone is no
        // reason to refuse a text, as the zero-padded row below shows too.
        QTest::newRow("long fraction") << "1." + QString(500, u'9') + "h" << Seconds(7200);
        QTest::newRow("long zero-padded") << QString(300, u'0') + "45m" << Seconds(2700);
    }
    void parseDuration()
    {
        QFETCH(QString, typed);
        QFETCH(Seconds, seconds);
        QCOMPARE(::parseDuration(typed), seconds);
    }

    void parseClockTime_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Minutes>("minutes");
        const Minutes none;
        QTest::newRow("hour") << "9" << Minutes(540);
        QTest::newRow("colon") << "9:30" << Minutes(570);
        // Without a separator the last two digits are the minutes: 930 is 9:30, and 123 further
        // down is 1:23, or 83 minutes.
        QTest::newRow("three digits") << "930" << Minutes(570);
        QTest::newRow("four digits") << "0930" << Minutes(570);
        QTest::newRow("point") << "9.30" << Minutes(570);
        // Minutes need two digits here, although parseDuration accepts 1:5.
        QTest::newRow("one-digit minutes") << "9:5" << none;
        QTest::newRow("123") << "123" << Minutes(83);
        QTest::newRow("1234") << "1234" << Minutes(754);
        QTest::newRow("last minute") << "23:59" << Minutes(1439);
        QTest::newRow("24:00") << "24:00" << none;
        QTest::newRow("minutes 75") << "9:75" << none;
        QTest::newRow("13:00") << "13:00" << Minutes(780);
        // With am or pm the 12 counts as hour 0 of its half day, so 12am is minute 0 and 12pm is
        // 720.
        QTest::newRow("midnight am") << "12am" << Minutes(0);
        QTest::newRow("after midnight am") << "12:15am" << Minutes(15);
        QTest::newRow("noon") << "12pm" << Minutes(720);
        QTest::newRow("spaced upper case") << "12:45 PM" << Minutes(765);
        QTest::newRow("p") << "1p" << Minutes(780);
        QTest::newRow("a") << "7a" << Minutes(420);
        QTest::newRow("compact pm") << "930pm" << Minutes(1290);
        // A suffix goes only with the hours 1 to 12, so 13pm and 0am are refused although 13:00
        // alone is fine.
        QTest::newRow("13pm") << "13pm" << none;
        QTest::newRow("0am") << "0am" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("blanks") << "   " << none;
        QTest::newRow("five digits") << "12345" << none;
        QTest::newRow("other digits") << QString::fromUtf8("\u0669:\u0663\u0660") << none;
        QTest::newRow("emoji") << QString::fromUtf8("9\U0001F600") << none;
        QTest::newRow("two points") << "9..30" << none;
    }
    void parseClockTime()
    {
        QFETCH(QString, typed);
        QFETCH(Minutes, minutes);
        QCOMPARE(::parseClockTime(typed), minutes);
    }

    // The rows also fix the order of the checks: empty, negative, unreadable, too long, then
    // locked. A text with several problems gets the first message that applies, so a bad text is
    // reported even when the timer is locked.
    void elapsedRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("lockedRunning");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << false << "Type the time so far, like 1:15 or 45m.";
        QTest::newRow("blanks and tabs") << " \t " << false << "Type the time so far, like 1:15 or 45m.";
        QTest::newRow("hyphen") << "-1:00" << false << "The time can't be negative.";
        // A leading minus decides the message before the rest is read, so even junk behind it
        // counts as negative.
        QTest::newRow("minus sign") << QString::fromUtf8(" \u2212junk") << false << "The time can't be negative.";
        QTest::newRow("hyphen before lock") << "-5" << true << "The time can't be negative.";
        QTest::newRow("unreadable") << "later" << false << "Try a time like 1:15, 2.5h or 45m.";
        QTest::newRow("unreadable before lock") << "later" << true << "Try a time like 1:15, 2.5h or 45m.";
        // Blanks and tabs are trimmed but line breaks are not, so the hyphen isn't the first
        // character here and the text is merely unreadable.
        QTest::newRow("line break is not trimmed") << "\n-5" << false << "Try a time like 1:15, 2.5h or 45m.";
        // A bare 24 is read as hours and gives 86400 seconds, which is not less than a day.
        QTest::newRow("24 is a day") << "24" << false << "Enter less than 24 hours.";
        QTest::newRow("24 before lock") << "24:00" << true << "Enter less than 24 hours.";
        QTest::newRow("locked") << "1:00" << true << "This timer is invoiced or locked.";
    }
    void elapsedRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(bool, lockedRunning);
        QFETCH(QString, message);
        std::optional<TimeEntry> running;
        if (lockedRunning) {
            running = entry("run", 1000, std::nullopt);
            running->lockedAt = 5;
        }
        QCOMPARE(validateElapsed(typed, 100000, {}, running), ElapsedCheck::invalid(message));
    }

    void elapsedAccepted()
    {
        const qint64 now = 200000;
        // The longest time allowed is 86399 seconds. The new start is now minus the typed time.
        const ElapsedCheck almostDay = validateElapsed("23:59:59", now, {}, std::nullopt);
        QVERIFY(almostDay.isValid());
        QCOMPARE(almostDay.seconds, qint64(86399));
        QCOMPARE(almostDay.start, now - 86399);

        // A timer that started exactly now: 0 changes nothing.
        const TimeEntry running = entry("run", now, std::nullopt);
        QVERIFY(validateElapsed(" 0\t", now, {}, running).isUnchanged());
        // An hour later the same timer has run 3600 seconds, so typing 1:00 again changes nothing.
        QVERIFY(validateElapsed("1:00", now + 3600, {}, running).isUnchanged());

        // Without a running timer the same text starts now: only entries that
        // straddle now overlap.
        const std::vector<TimeEntry> entries {
            entry("ends-after", now - 60, now + 60), entry("ends-now", now - 60, now)};
        // The new start equals now. The first entry covers the time on both sides of it, while the
        // second ends exactly there and only touches.
        const ElapsedCheck atNow = validateElapsed("0", now, entries, std::nullopt);
        QCOMPARE(atNow, ElapsedCheck::valid(now, 0, {entries[0]}));
    }

    void elapsedOverlaps()
    {
        const qint64 now = 100000;
        const qint64 start = now - 3600; // "1:00"
        TimeEntry deleted = entry("deleted", start, start + 60);
        deleted.deletedAt = 1;
        TimeEntry runningElsewhere = entry("other-running", start, std::nullopt);
        // The window runs from 96400 to 100000, and entries that merely touch either end don't
        // overlap. Deleted and running entries are left out as well, which leaves four of the ten.
        const std::vector<TimeEntry> entries {
            entry("ends-at-start", start - 600, start),
            entry("ends-before", start - 900, start - 300),
            entry("b", start - 100, start + 600),
            entry("a", start - 100, start + 600),
            entry("later-start", start + 10, start + 600),
            entry("latest-end", start + 60, now - 1),
            entry("starts-at-now", now, now + 60),
            entry("run", start - 50, std::nullopt),
            deleted,
            runningElsewhere,
        };
        const ElapsedCheck check = validateElapsed("1:00", now, entries, entry("run", start - 50, std::nullopt));
        QVERIFY(check.isValid());
        QCOMPARE(check.start, start);
        // The latest start comes first: 60 and 10 seconds after the window opens, then 100 before
        // it. The entries b and a have equal times and appear in the order in which they were
        // given.
        QCOMPARE(ids(check.overlaps), QStringList({"latest-end", "later-start", "b", "a"}));

        // The same list for a timer not yet started: no entry is left out for
        // being the running one, but a running entry never overlaps.
        const ElapsedCheck fresh = validateElapsed("1:00", now, entries, std::nullopt);
        QCOMPARE(ids(fresh.overlaps), QStringList({"latest-end", "later-start", "b", "a"}));
    }

    // A seeded run of typed-looking and hostile texts: every parser answers a
    // value in its range or nothing, and never crashes.
    void randomTexts()
    {
        // Besides numbers, separators and units there are digits of other scripts, fraction signs,
        // a combining accent and letters whose lower case is unusual, which may upset trimming,
        // case folding or digit tests.
        const QStringList pieces {
            "0",
            "1",
            "2",
            "5",
            "9",
            "12",
            "24",
            "59",
            "60",
            "999",
            QString(40, u'9'),
            ":",
            ".",
            ",",
            "h",
            "hr",
            "hours",
            "m",
            "min",
            "minutes",
            "s",
            "a",
            "am",
            "p",
            "PM",
            " ",
            "\t",
            "\n",
            "\u00a0",
            "-",
            "\u2212",
            "+",
            "\u0663",
            "\u06f5",
            "\uff11",
            "\u0e52",
            "\U0001F600",
            "\U0001F1E9\U0001F1EA",
            "e\u0301",
            "\u0130",
            "x",
            "\u00bd",
            "\u2155",
        };
        QRandomGenerator rng(20251216);
        for (int round = 0; round < 5000; ++round) {
            QString text;
            const int count = int(rng.bounded(1, 9));
            for (int i = 0; i < count; ++i)
                text += pieces[int(rng.bounded(qsizetype(pieces.size())))];
            // About one text in twenty gets a code unit from 0xD800 to 0xDFFF at a random place,
            // the end included. It may also split the pair that forms an emoji.
            if (rng.bounded(20) == 0) // a lone surrogate: broken UTF-16
                text.insert(int(rng.bounded(text.size() + 1)), QChar(char16_t(0xD800 + rng.bounded(0x800))));

            if (const Seconds s = ::parseDuration(text))
                QVERIFY2(*s >= 0, qPrintable(text));
            if (const Minutes m = ::parseClockTime(text))
                QVERIFY2(*m >= 0 && *m <= 1439, qPrintable(text));
            // With no running timer the result can be neither unchanged nor locked, so it must be
            // valid or one of the listed refusals.
            const ElapsedCheck check = validateElapsed(text, 1'000'000, {}, std::nullopt);
            if (check.isValid())
                QVERIFY2(check.seconds >= 0 && check.seconds < 86400, qPrintable(text));
            else
                QVERIFY2(check.isInvalid() && refusals.contains(check.message), qPrintable(text));
        }
    }

    // What formatDuration writes, parseDuration reads back.
    void roundTrip()
    {
        QRandomGenerator rng(7);
        for (int i = 0; i < 3000; ++i) {
            // The bound keeps the hours at 999 or below, the three digits that parseDuration
            // accepts.
            const qint64 seconds = rng.bounded(1000 * 3600);
            QCOMPARE(::parseDuration(::formatDuration(seconds, true)), Seconds(seconds));
            // Without seconds the text loses the started minute: 3725 is written as 1:02 and read
            // back as 3720.
            QCOMPARE(::parseDuration(::formatDuration(seconds)), Seconds(seconds / 60 * 60));
        }
        // Covers each minute of the day. The format pads the minutes to two digits because
        // parseClockTime refuses a single one.
        for (int minute = 0; minute < 1440; ++minute)
            QCOMPARE(::parseClockTime(QString::asprintf("%d:%02d", minute / 60, minute % 60)), Minutes(minute));
    }
};

QTEST_APPLESS_MAIN(DurationsTest)
#include "tst_durations.moc"
