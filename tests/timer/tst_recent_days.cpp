// Recent work by day: which days, how entries group, the totals and the order.
#include "TimerEntries.h"
#include "timer/RecentDays.h"

#include <QTest>

using namespace timerTest;

namespace {

// Takes the entry by value, so the caller's entry keeps its own fields. The rate is in cents per
// hour: 3600 makes one cent a second, 100 makes half a cent in 18 seconds.
TimeEntry billed(TimeEntry e, qint64 rateCents)
{
    e.billable = true;
    e.rateCents = rateCents;
    return e;
}

// Keeps the order of the days, so comparing the result with a list checks the sorting as well as
// which days were chosen.
QStringList dates(const std::vector<RecentDays::Day> &days)
{
    QStringList out;
    for (const RecentDays::Day &d : days)
        out << d.date;
    return out;
}

} // namespace

// The tests pass the current instant in as an argument, so results do not depend on the clock.
// Instants are in seconds around noon, which is 12:00 UTC on 2024-03-05. The arguments of days()
// are the entries, that instant, whether amounts are rounded down, and the largest number of days
// to return. Qt Test runs the private slots one by one, and a slot ending in _data supplies the
// rows for the slot of the same name.
class RecentDaysTest : public QObject {
    Q_OBJECT

private slots:
    void nothingToShow()
    {
        QVERIFY(RecentDays::days({}, noon, false, 7).empty());
        // A deleted entry still has a valid hour of work, so it must be deletedAt that keeps its
        // day out.
        TimeEntry gone = entry("a", noon - 3600, noon, "Gone");
        gone.deletedAt = noon;
        QVERIFY(RecentDays::days({gone}, noon, false, 7).empty());
        // A limit of zero or below gives no days, even though the entry itself would qualify.
        QVERIFY(RecentDays::days({entry("b", noon - 3600, noon, "Kept")}, noon, false, 0).empty());
        QVERIFY(RecentDays::days({entry("b", noon - 3600, noon, "Kept")}, noon, false, -1).empty());
    }

    void theMostRecentDaysThatHaveEntries()
    {
        // Nine days with entries over twenty calendar days, in no order.
        std::vector<TimeEntry> entries;
        // Sorted, the offsets are 0, 2, 3, 5, 8, 11, 14, 17 and 19 days back. A limit of 7 keeps
        // the first seven of these and drops 17 and 19. Counting seven calendar days instead would
        // find just four, 0 to 5. Five days before 5 March is 29 February, as 2024 is a leap year.
        for (int n : {19, 0, 2, 17, 5, 8, 11, 14, 3})
            entries.push_back(entry(QString::number(n), noon - n * day - 3600, noon - n * day, "Work"));
        const std::vector<RecentDays::Day> days = RecentDays::days(entries, noon, false, 7);
        QCOMPARE(dates(days),
            QStringList(
                {"2024-03-05", "2024-03-03", "2024-03-02", "2024-02-29", "2024-02-26", "2024-02-23", "2024-02-20"}));
    }

    void groupsByProjectAndNormalisedDescription()
    {
        // Entries a, b and f differ in case and trailing whitespace alone, so they share a group,
        // while c has the same text under another project. The input is neither in order of start
        // nor grouped, so both orders checked below have to come from days().
        const std::vector<TimeEntry> entries {
            entry("a", noon - 7200, noon - 6000, "Fix webhook", "p1"),
            entry("b", noon - 3600, noon - 3000, "fix WEBHOOK \n", "p1"),
            entry("c", noon - 5000, noon - 4000, "Fix webhook", "p2"),
            entry("d", noon - 4000, noon - 3900, "  Standup"),
            entry("e", noon - 2000, noon - 1900, "standup"),
            entry("f", noon - 9000, noon - 8000, "Fix webhook", "p1"),
            entry("y", noon - day, noon - day + 60, "Fix webhook", "p1"),
        };
        const std::vector<RecentDays::Day> days = RecentDays::days(entries, noon, false, 7);
        QCOMPARE(days.size(), size_t(2));
        const RecentDays::Day &today = days.front();
        QCOMPARE(today.groups.size(), size_t(3));

        // Groups by their latest start; entries latest first.
        const RecentDays::Group &standup = today.groups[0];
        // A key is the project id, a bar and the trimmed, lower-case description; without a
        // project the part before the bar is empty. Standup leads through e at noon - 2000, then
        // comes b's group at noon - 3600 and last c's at noon - 5000. The early f at noon - 9000
        // does not hold its group back.
        QCOMPARE(standup.key, QStringLiteral("|standup"));
        QCOMPARE(ids(standup.entries), QStringList({"e", "d"}));
        QCOMPARE(standup.latest().description, QStringLiteral("standup"));
        const RecentDays::Group &webhook = today.groups[1];
        QCOMPARE(webhook.key, QStringLiteral("p1|fix webhook"));
        QCOMPARE(ids(webhook.entries), QStringList({"b", "a", "f"}));
        // The description as typed, from the latest entry.
        QCOMPARE(webhook.latest().description, QStringLiteral("fix WEBHOOK \n"));
        QCOMPARE(webhook.seconds, 600 + 1200 + 1000);
        // The id puts the date before the key, which makes it unique across days where the key
        // alone is not.
        QCOMPARE(webhook.id(), QStringLiteral("2024-03-05|p1|fix webhook"));
        QCOMPARE(today.groups[2].key, QStringLiteral("p2|fix webhook"));
        QCOMPARE(today.seconds, 600 + 1200 + 1000 + 1000 + 100 + 100);

        // The same work on another day is another group.
        QCOMPARE(days[1].groups.front().key, webhook.key);
        QVERIFY(days[1].groups.front().id() != webhook.id());
    }

    // A pasted log of a megabyte groups by all of it, and no key keeps it again.
    void longDescriptionsGroupByAllOfTheirTextWithShortKeys()
    {
        QString log;
        while (log.size() < 1024 * 1024)
            log += QStringLiteral("Compiling module with flags -O2\n");
        QString otherEnd = log;
        // The line is 32 characters long, so the log ends exactly on a newline, which is replaced
        // here. Trimming removes the newline from log but not the exclamation mark from otherEnd,
        // so the two texts agree up to their very end. A key made from just the beginning would
        // wrongly merge them. Writing through back() detaches the copy, so log stays as it was.
        otherEnd.back() = u'!';
        const std::vector<TimeEntry> entries {
            entry("a", noon - 7200, noon - 6000, log, "p1"),
            entry("b", noon - 3600, noon - 3000, QStringLiteral("  ") + log, "p1"),
            entry("c", noon - 5000, noon - 4000, otherEnd, "p1"),
        };
        const std::vector<RecentDays::Day> days = RecentDays::days(entries, noon, false, 7);
        QCOMPARE(days.size(), size_t(1));
        QCOMPARE(days.front().groups.size(), size_t(2));
        QCOMPARE(ids(days.front().groups[0].entries), QStringList({"b", "a"}));
        QCOMPARE(ids(days.front().groups[1].entries), QStringList({"c"}));
        for (const RecentDays::Group &group : days.front().groups)
            QVERIFY2(group.key.size() < 1100, qPrintable(QString::number(group.key.size())));
    }

    void entriesStartingInTheSameSecondKeepTheirOrder()
    {
        // The three starts are equal but the ends differ, with second ending last. Sorting has to
        // compare starts and leave ties as they came in; using the end as a tie-breaker would put
        // second before first.
        const std::vector<TimeEntry> entries {
            entry("first", noon - 600, noon - 500, "Call"),
            entry("second", noon - 600, noon - 300, "call"),
            entry("other", noon - 600, noon - 400, "Mail"),
        };
        // The day is copied because days() returns a temporary vector; a reference from front()
        // would dangle after this statement.
        const RecentDays::Day today = RecentDays::days(entries, noon, false, 7).front();
        QCOMPARE(ids(today.groups[0].entries), QStringList({"first", "second"}));
        QCOMPARE(today.groups[1].key, QStringLiteral("|mail"));
    }

    void runningAndBackwardEntriesCount()
    {
        // A missing end means the entry runs until the instant passed in, here 90 seconds. An end
        // before the start counts as 0, not as -400, so it cannot reduce the group's total.
        const std::vector<TimeEntry> entries {
            billed(entry("run", noon - 90, std::nullopt, "Live", "p1"), 3600),
            entry("back", noon - 500, noon - 900, "Live", "p1"),
            billed(entry("done", noon - 3600, noon - 1800, "Live", "p1"), 3600),
        };
        const RecentDays::Day today = RecentDays::days(entries, noon, false, 7).front();
        QCOMPARE(today.groups.size(), size_t(1));
        QCOMPARE(today.groups.front().seconds, 90 + 0 + 1800);
        QCOMPARE(today.seconds, 90 + 1800);
        // One cent a second.
        QCOMPARE(today.groups.front().amount.cents.value("USD"), 1890);
        QCOMPARE(today.amount.cents.value("USD"), 1890);
        // Ten seconds later the running entry has 100 seconds, and the finished one still has
        // 1800.
        QCOMPARE(RecentDays::days(entries, noon + 10, false, 7).front().seconds, 100 + 1800);
    }

    void theDaysAmountIsRoundedFromItsEntries()
    {
        // Half a cent each: every group rounds up to a cent, the day's cent and a half to two.
        const std::vector<TimeEntry> entries {
            billed(entry("a", noon - 1000, noon - 982, "A"), 100),
            billed(entry("b", noon - 900, noon - 882, "B"), 100),
            billed(entry("c", noon - 800, noon - 782, "C"), 100),
        };
        const RecentDays::Day today = RecentDays::days(entries, noon, false, 7).front();
        // 18 seconds at 100 cents an hour is 0.5 cent. The three groups round to 1 + 1 + 1 = 3,
        // while the day rounds 1.5 to 2, so a day's amount must not be built by adding up its
        // groups' rounded amounts.
        qint64 sumOfGroups = 0;
        for (const RecentDays::Group &g : today.groups)
            sumOfGroups += g.amount.cents.value("USD");
        QCOMPARE(sumOfGroups, 3);
        QCOMPARE(today.amount.cents.value("USD"), 2);
        // Rounded down, each entry is cut to whole cents first: nothing is left.
        QVERIFY(RecentDays::days(entries, noon, true, 7).front().amount.isEmpty());
    }

    void absurdInstantsDoNotOverflow()
    {
        // The halves are 2^62 on either side of zero, so with the extra tens the length is 2^63 +
        // 19, which is 20 more than a qint64 can hold. The result has to stop at the maximum, as
        // signed overflow is undefined.
        TimeEntry huge
            = entry("h", std::numeric_limits<qint64>::min() / 2 - 10, std::numeric_limits<qint64>::max() / 2 + 10, "x");
        // A start this far back has no usable calendar date, so the day is given directly.
        huge.localDate = QStringLiteral("2024-03-05");
        TimeEntry huge2 = huge;
        huge2.id = QStringLiteral("h2");
        QCOMPARE(RecentDays::trackedSeconds(huge, noon), std::numeric_limits<qint64>::max());
        // Both entries are already at the maximum, so the sum for the day has to be capped as well
        // as each length.
        QCOMPARE(RecentDays::days({huge, huge2}, noon, false, 7).front().seconds, std::numeric_limits<qint64>::max());
    }

    void theGroupOfAnEntry()
    {
        const std::vector<TimeEntry> entries {
            entry("a", noon - 3600, noon - 3000, "Review", "p1"),
            entry("old", noon - 3 * day, noon - 3 * day + 60, "Review", "p1"),
        };
        // With a limit of one day, the entry from three days ago is left out, although its key
        // equals that of today's group.
        const std::vector<RecentDays::Day> days = RecentDays::days(entries, noon, false, 1);
        // Any entry of the same day and key finds the group.
        const TimeEntry other = entry("z", noon - 100, noon, " REVIEW", "p1");
        QCOMPARE(RecentDays::group(other, days)->id(), QStringLiteral("2024-03-05|p1|review"));
        QCOMPARE(ids(RecentDays::group(other, days)->entries), QStringList({"a"}));
        QVERIFY(!RecentDays::group(entry("z", noon - 100, noon, "Review", "p2"), days));
        // Its day is not among the days: absent, even with the key elsewhere.
        QVERIFY(!RecentDays::group(entries[1], days));
    }

    // retime() updates days that are already grouped, without being given the entries again. It
    // returns whether anything changed, and its result must equal what days() would build for the
    // new instant.
    void retimingMovesOnlyWhatRunsAndMatchesAFreshGrouping_data()
    {
        QTest::addColumn<std::vector<TimeEntry>>("entries");
        QTest::addColumn<bool>("roundDown");
        QTest::addColumn<bool>("moves");
        const TimeEntry running = billed(entry("run", noon - 90, std::nullopt, "Live", "p1"), 3600);
        const TimeEntry done = billed(entry("done", noon - 3600, noon - 1800, "Live", "p1"), 3600);
        const TimeEntry other = billed(entry("other", noon - 900, noon - 800, "Else", "p2"), 100);
        const TimeEntry yesterday = entry("y", noon - day - 600, noon - day, "Live", "p1");
        QTest::newRow("nothing runs") << std::vector {done, other, yesterday} << false << false;
        QTest::newRow("running in a group") << std::vector {running, done, other, yesterday} << false << true;
        QTest::newRow("rounded down") << std::vector {running, done, other} << true << true;
        // This entry started at 13:00 the day before and has no rate, so time moves but no amount
        // does. At the last instant of the test it has run for 30 hours.
        QTest::newRow("started yesterday")
            << std::vector {entry("late", noon - day + 3600, std::nullopt, "Night"), yesterday} << false << true;
    }

    void retimingMovesOnlyWhatRunsAndMatchesAFreshGrouping()
    {
        QFETCH(std::vector<TimeEntry>, entries);
        QFETCH(bool, roundDown);
        QFETCH(bool, moves);
        std::vector<RecentDays::Day> days = RecentDays::days(entries, noon, roundDown, 7);
        // The same days are carried from step to step, so an error in one update would show up in
        // the next comparison. The first instant is the one they were built for, hence no change
        // is expected there. The last is 19:00, still on the same date.
        for (const qint64 later : {noon, noon + 1, noon + 59, noon + 3600, noon + 7 * 3600}) {
            QCOMPARE(RecentDays::retime(days, later, roundDown), moves && later != noon);
            QVERIFY(days == RecentDays::days(entries, later, roundDown, 7));
        }
        // Retiming again at the same instant changes nothing.
        QVERIFY(!RecentDays::retime(days, noon + 7 * 3600, roundDown));
    }
};

// No GUI application is needed for these rules. The moc file is included below because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(RecentDaysTest)
#include "tst_recent_days.moc"
