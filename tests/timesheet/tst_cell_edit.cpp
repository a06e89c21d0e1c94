// The cell total planner: every plan with its texts, the order in which the
// rules decide, the money of a plan, and where a new entry starts, also when
// the day's latest time runs past midnight.
#include "SheetTesting.h"

#include "domain/Durations.h"
#include "timesheet/CellEdit.h"

#include <QTest>

#include <memory>

using namespace CellEdit;

namespace CellEdit {
// For the failure messages.
char *toString(const Plan &plan)
{
    // QTest finds this overload by argument-dependent lookup, which is why it sits in the
    // namespace of the plan types. The visitor's lambda names QString as its return type so that
    // all branches agree.
    const QString text = std::visit(
        [](const auto &p) -> QString {
            using P = std::decay_t<decltype(p)>;
            // None has no branch of its own and reaches the closing else, so an alternative added
            // to Plan later would also print as "none" until it gets a branch here.
            if constexpr (std::is_same_v<P, Invalid>)
                return QStringLiteral("invalid(%1)").arg(p.message);
            else if constexpr (std::is_same_v<P, Refuse>)
                return QStringLiteral("refuse(%1)").arg(p.message);
            else if constexpr (std::is_same_v<P, Create>)
                return QStringLiteral("create(%1, %2, %3)").arg(p.start).arg(p.end).arg(p.amount);
            else if constexpr (std::is_same_v<P, Update>)
                return QStringLiteral("update(%1, endAt %2, seconds %3, delta %4, amount %5)")
                    .arg(p.entry.id)
                    .arg(p.endAt)
                    .arg(p.seconds)
                    .arg(p.delta)
                    .arg(p.amount);
            else if constexpr (std::is_same_v<P, Delete>)
                return QStringLiteral("delete(%1, %2)").arg(p.entry.id).arg(p.amount);
            else
                return QStringLiteral("none");
        },
        plan);
    // The UTF-8 bytes are a temporary that dies with this statement, so the text has to be copied
    // to the heap. QCOMPARE frees that copy with delete[]; other callers must do it themselves.
    return qstrdup(text.toUtf8().constData());
}
} // namespace CellEdit

namespace {

// The UTC date of at(0, ...), so rows that name this day and times built with day 0 agree.
const QString mon = QStringLiteral("2024-03-04");
const QString notADuration = QStringLiteral("\u201Cabc\u201D isn't a duration. Try 3h, 1.5, 90m or 1:30.");
const QString dayHas24Hours = QStringLiteral("A day has 24 hours. Enter less than that.");
const QString timerRunning = QStringLiteral("A timer is running here. Stop it to change this day.");
const QString invoicedOrLocked
    = QStringLiteral("This day has invoiced or locked time. To change it, adjust it in the Day or Calendar view.");

// The count fills %1 first, then last and takeOff go into %2 and %3 in a single pass. Both are
// texts as the message shows them, such as "0:30", not seconds.
QString lastTooShort(int count, const QString &last, const QString &takeOff)
{
    return QStringLiteral("This day has %1 entries and the last one is only %2. To take off %3, adjust it in the Day "
                          "or Calendar view.")
        .arg(count)
        .arg(last, takeOff);
}

} // namespace

// QTest pairs each test slot with the slot of the same name ending in _data and runs it once per
// row, so a row's values must follow the order and types of the columns added there.
class CellEditTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before the first row and pins the locale, so that number and duration texts do not
    // depend on the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void plans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::vector<TimeEntry>>("cell");
        QTest::addColumn<std::vector<TimeEntry>>("others"); // the day's entries in other rows
        QTest::addColumn<qint64>("now");
        QTest::addColumn<Plan>("expected");

        using V = std::vector<TimeEntry>;
        // Tuesday noon, a day after the entries on Monday, so stopped entries lie wholly in the
        // past. Rows about a running timer depend on this value or pass their own.
        const qint64 now = at(1, 12);
        const TimeEntry hour = Make("one", at(0, 9), at(0, 10)).billable(10000);
        const TimeEntry first = Make("first", at(0, 9), at(0, 10));
        const TimeEntry half = Make("half", at(0, 13), at(0, 13, 30));
        const TimeEntry running = Make("run", at(0, 9), std::nullopt);
        const TimeEntry invoiced = Make("inv", at(0, 9), at(0, 10)).invoiced();
        const TimeEntry locked = Make("lock", at(0, 9), at(0, 10)).locked();
        // 5,399 seconds, one short of an hour and a half, to tell a comparison by shown minutes
        // from one by seconds.
        const TimeEntry almost = Make("almost", at(0, 9), at(0, 10, 30) - 1); // 1:29:59

        // The text.
        QTest::newRow("blank on an empty cell") << " \t " << V {} << V {} << now << Plan(None {});
        QTest::newRow("not a duration") << "abc" << V {} << V {} << now << Plan(Invalid {notADuration});
        QTest::newRow("quoted trimmed") << " \tabc\t" << V {} << V {} << now << Plan(Invalid {notADuration});
        // A line break is not blank: the text is not empty, and no duration.
        QTest::newRow("a line break alone")
            << " \n\t" << V {} << V {} << now
            << Plan(Invalid {QStringLiteral("\u201C\n\u201D isn't a duration. Try 3h, 1.5, 90m or 1:30.")});
        QTest::newRow("24 hours") << "24" << V {} << V {} << now << Plan(Create {at(0, 9), at(1, 9), 0});
        // A bare 1440 is read as minutes, 1440 x 60 = 86,400 seconds, while the bare 24 above is
        // read as hours. Exactly a day is accepted; the next row is one second over.
        QTest::newRow("86400 seconds") << "1440" << V {} << V {} << now << Plan(Create {at(0, 9), at(1, 9), 0});
        QTest::newRow("86401 seconds") << "24:00:01" << V {} << V {} << now << Plan(Invalid {dayHas24Hours});
        QTest::newRow("25h") << "25h" << V {first} << V {} << now << Plan(Invalid {dayHas24Hours});

        // Running, unchanged, locked: in this order.
        QTest::newRow("bad text before a running timer")
            << "abc" << V {running} << V {} << now << Plan(Invalid {notADuration});
        // From 09:00 to a now of 12:00 the cell already totals 3:00, yet the plan is a refusal:
        // the running check comes before the unchanged check.
        QTest::newRow("running, the same total")
            << "3:00" << V {running} << V {} << at(0, 12) << Plan(Refuse {timerRunning});
        // The unchanged check comes before the invoiced one, so retyping the total that is already
        // there gives no plan and no message.
        QTest::newRow("invoiced, the same total") << "1" << V {invoiced} << V {} << now << Plan(None {});
        QTest::newRow("invoiced, another total")
            << "2" << V {invoiced} << V {} << now << Plan(Refuse {invoicedOrLocked});
        // One locked entry is enough to refuse the whole cell, even with an open entry beside it.
        QTest::newRow("locked among others") << "0" << V {first, Make("l", at(0, 11), at(0, 12)).locked()} << V {}
                                             << now << Plan(Refuse {invoicedOrLocked});
        QTest::newRow("1:29:59 typed 1:30")
            << "1:30" << V {almost} << V {} << now << Plan(Update {almost, at(0, 10, 30), 5400, 1, 0});
        // 1:29 is 5,340 seconds and the entry has 5,399, but both fall in the same minute. Leaving
        // the shown total as it is must not cut off the 59 seconds.
        QTest::newRow("1:29:59 typed 1:29") << "1:29" << V {almost} << V {} << now << Plan(None {});
        // Blank counts as zero, and 59 seconds are still minute zero, so the entry is kept rather
        // than deleted.
        QTest::newRow("blank on a cell of 0:00")
            << "" << V {Make("short", at(0, 9), at(0, 9) + 59)} << V {} << now << Plan(None {});

        // One entry.
        QTest::newRow("one entry longer")
            << "1.5" << V {hour} << V {} << now << Plan(Update {hour, at(0, 10, 30), 5400, 1800, 5000});
        // 0:15 is 900 seconds against 3,600, a delta of -2,700. At 10,000 cents an hour that is
        // -7,500, so the amount is the change in money and not the new worth.
        QTest::newRow("one entry shorter")
            << "0:15" << V {hour} << V {} << now << Plan(Update {hour, at(0, 9, 15), 900, -2700, -7500});
        QTest::newRow("one entry to 0") << "0" << V {hour} << V {} << now << Plan(Delete {hour, -10000});
        QTest::newRow("one entry cleared") << "" << V {hour} << V {} << now << Plan(Delete {hour, -10000});

        // Several entries: only the last changes.
        QTest::newRow("last would vanish")
            << "1" << V {first, half} << V {} << now << Plan(Refuse {lastTooShort(2, "0:30", "0:30")});
        // The cell holds 1:30 and 1:10 is typed, so 1,200 seconds come off the last entry: its 30
        // minutes become 10 and it ends at 13:10. The seconds in the plan, 4,200, are the cell's
        // new total, not the entry's length.
        QTest::newRow("last shrinks") << "1:10" << V {first, half} << V {} << now
                                      << Plan(Update {half, at(0, 13, 10), 4200, -1200, 0});
        // A lone entry is deleted at 0, but here the 1:30 to take off exceeds the last entry's
        // 0:30, and the plan does not reach back into the first.
        QTest::newRow("several are never deleted")
            << "0" << V {first, half} << V {} << now << Plan(Refuse {lastTooShort(2, "0:30", "1:30")});
        const TimeEntry a = Make("a", at(0, 9), at(0, 10));
        const TimeEntry b = Make("b", at(0, 9), at(0, 9, 30));
        // Entry a ends later, but the end does not decide. The 1,800 seconds extend b from 09:30
        // to 10:00.
        QTest::newRow("equal starts: the greater id is last")
            << "2" << V {a, b} << V {} << now << Plan(Update {b, at(0, 10), 7200, 1800, 0});
        const TimeEntry twoMinutes = Make("two", at(0, 13), at(0, 13, 2));
        // 3,720 seconds down to 3,660 leaves the last entry exactly 60, the shortest it may become
        // this way.
        QTest::newRow("last keeps 60 seconds")
            << "1:01" << V {first, twoMinutes} << V {} << now << Plan(Update {twoMinutes, at(0, 13, 1), 3660, -60, 0});
        const TimeEntry almostTwo = Make("almost2", at(0, 13), at(0, 13, 2) - 1);
        // 3,719 seconds down to 3,659 leaves 59, one below the limit. The message shows the
        // entry's 119 seconds as 0:01, since part minutes are dropped.
        QTest::newRow("last keeps 59 seconds")
            << "1:00:59" << V {first, almostTwo} << V {} << now << Plan(Refuse {lastTooShort(2, "0:01", "0:01")});

        // An empty cell: a new entry after the day's latest time.
        QTest::newRow("after the day's latest end") << "2" << V {} << V {first, Make("x", at(0, 15), at(0, 17, 20))}
                                                    << now << Plan(Create {at(0, 17, 20), at(0, 19, 20), 0});
        // The running timer is in another row, so it does not block this cell. It counts as
        // lasting up to now, which makes now the start of the new entry.
        QTest::newRow("after a timer running today")
            << "1" << V {} << V {Make("r", at(1, 8), std::nullopt)} << now << Plan(Create {now, now + 3600, 0});
    }

    void plans()
    {
        QFETCH(QString, text);
        QFETCH(std::vector<TimeEntry>, cell);
        QFETCH(std::vector<TimeEntry>, others);
        QFETCH(qint64, now);
        QFETCH(Plan, expected);
        // The planner gets the cell's own entries again as part of the whole day, because the
        // start of a new entry depends on all rows.
        std::vector<TimeEntry> day = cell;
        day.insert(day.end(), others.begin(), others.end());
        // Taken from the first entry, since one row plays on Tuesday. The entries of a row must
        // therefore share a day.
        const QString date = cell.empty() && others.empty() ? mon : day.front().localDate;
        // The last three arguments are billable, rate and rounding down for a new entry. They are
        // off here, so created plans are worth 0, while updates and deletions take the money from
        // the entry itself.
        QCOMPARE(plan(text, cell, day, date, utc(), now, false, std::nullopt, false), expected);
    }

    // The model files an entry under the day of its start: a new entry must
    // start on the edited day even when the day's latest time runs past midnight.
    void newEntryStaysOnItsDay_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("date");
        QTest::addColumn<std::vector<TimeEntry>>("day");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("start");

        using V = std::vector<TimeEntry>;
        const TimeEntry overnight = Make("late", at(0, 23), at(1, 1));
        const TimeEntry stillRunning = Make("run", at(0, 22), std::nullopt);
        // The latest time would be now, Tuesday 10:00, which is off the edited day. The start is
        // then counted back from midnight by the typed length: 24:00 less 1:00 is 23:00.
        QTest::newRow("yesterday's timer still runs")
            << "UTC" << mon << V {stillRunning} << at(1, 10) << "1" << at(0, 23);
        QTest::newRow("running, two hours") << "UTC" << mon << V {stillRunning} << at(1, 10) << "2" << at(0, 22);
        QTest::newRow("an entry ends after midnight")
            << "UTC" << mon << V {overnight} << at(1, 10) << "1:30" << at(0, 22, 30);
        QTest::newRow("a whole day") << "UTC" << mon << V {overnight} << at(1, 10) << "24" << at(0, 0);
        // Midnight itself already belongs to Tuesday, so an end exactly there is treated like one
        // past it.
        QTest::newRow("an entry ends at midnight")
            << "UTC" << mon << V {Make("m", at(0, 20), at(1, 0))} << at(1, 10) << "0:45" << at(0, 23, 15);
        // 23:30 is still on Monday, so the start stays there although two hours run to 01:30. The
        // start has to be on the day, not the end.
        QTest::newRow("ends before midnight: unchanged")
            << "UTC" << mon << V {Make("e", at(0, 20), at(0, 23, 30))} << at(1, 10) << "2" << at(0, 23, 30);
        QTest::newRow("timer running today: unchanged")
            << "UTC" << mon << V {Make("t", at(0, 8), std::nullopt)} << at(0, 11) << "2" << at(0, 11);
        // A day of the account's zone, not of UTC: 09:00 in New York is 14:00 UTC in March.
        QTest::newRow("no entries: 09:00 in the account's zone")
            << "America/New_York" << mon << V {} << at(1, 10) << "1" << at(0, 14);
        // 2024-03-31 has 23 hours in Berlin: a whole day cannot fit, it starts at midnight.
        const qint64 berlinMidnight = 1711839600; // 2024-03-31 00:00 CET
        // Counting 24 hours back from the next midnight would land at 23:00 on March 30, so the
        // start is held at the day's own midnight.
        QTest::newRow("23-hour day, 24 hours")
            << "Europe/Berlin"
            << "2024-03-31" << V {Make("b", berlinMidnight + 22 * 3600, berlinMidnight + 24 * 3600).on("2024-03-31")}
            << berlinMidnight + 30 * 3600 << "24" << berlinMidnight;
    }

    void newEntryStaysOnItsDay()
    {
        QFETCH(QString, zone);
        QFETCH(QString, date);
        QFETCH(std::vector<TimeEntry>, day);
        QFETCH(qint64, now);
        QFETCH(QString, text);
        QFETCH(qint64, start);
        const Days days(QTimeZone(zone.toUtf8()));
        // The cell is empty in every row, which leads the planner to a new entry; the entries
        // given count as other rows of that day.
        const Plan result = plan(text, {}, day, date, days, now, false, std::nullopt, false);
        const auto *create = std::get_if<Create>(&result);
        // toString hands over a new[] text that QVERIFY2 does not free.
        const std::unique_ptr<char[]> described(toString(result));
        QVERIFY2(create, described.get());
        QCOMPARE(create->start, start);
        // Moving the start must not shorten the entry: its length stays what was typed.
        QCOMPARE(create->end - create->start, *parseDuration(text));
        QCOMPARE(days.dayKey(create->start), date);
    }

    void money_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<std::optional<qint64>>("rate");
        QTest::addColumn<bool>("billable");
        QTest::addColumn<bool>("roundDown");
        QTest::addColumn<qint64>("cents");

        const std::optional<qint64> none;
        QTest::newRow("an hour") << qint64(3600) << std::optional<qint64>(10000) << true << false << qint64(10000);
        // 1 x 1 / 3600 of a cent rounds to 0.
        QTest::newRow("a second at a cent") << qint64(1) << std::optional<qint64>(1) << true << false << qint64(0);
        // 1,800 seconds at one cent an hour is exactly 0.5 cents, the tie that the rounding flag
        // decides: up to 1 here, down to 0 in the next row.
        QTest::newRow("half a cent up") << qint64(1800) << std::optional<qint64>(1) << true << false << qint64(1);
        QTest::newRow("half a cent down") << qint64(1800) << std::optional<qint64>(1) << true << true << qint64(0);
        QTest::newRow("not billable") << qint64(3600) << std::optional<qint64>(10000) << false << false << qint64(0);
        QTest::newRow("no rate") << qint64(3600) << none << true << false << qint64(0);
    }

    void money()
    {
        QFETCH(qint64, seconds);
        QFETCH(std::optional<qint64>, rate);
        QFETCH(bool, billable);
        QFETCH(bool, roundDown);
        QFETCH(qint64, cents);
        QCOMPARE(durationAmount(seconds, rate, billable, roundDown), cents);

        // A new entry of that length in a row that is billable or not.
        const qint64 length = std::max<qint64>(seconds, 60);
        // The one-second row is raised to 60 seconds here, so the expected amount below is worked
        // out for this length instead of taken from the cents column.
        const QString text = formatDuration(length, true);
        const Plan created = plan(text, {}, {}, mon, utc(), at(1, 12), billable, rate, roundDown);
        // std::get throws if the plan is anything but Create.
        QCOMPARE(std::get<Create>(created).amount, durationAmount(length, rate, billable, roundDown));
        // An entry's worth so far: a running one up to now.
        TimeEntry entry = Make("e", at(0, 9), std::nullopt);
        // Set directly because the builder's billable() can turn the flag on but not off.
        entry.billable = billable;
        entry.rateCents = rate;
        // With now at start plus seconds, the open entry has run for exactly the row's length, so
        // the cents column applies unchanged.
        QCOMPARE(entryAmount(entry, at(0, 9) + seconds, roundDown), cents);
    }
};

QTEST_GUILESS_MAIN(CellEditTest)
#include "tst_cell_edit.moc"
