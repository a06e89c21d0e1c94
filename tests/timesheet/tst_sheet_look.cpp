// What the week grid shows, without a window: columns that line up from the
// trailing edge, row titles and rates, the not-billed rule, cell marks and
// tooltips, day ribbon geometry, the week header's title and share bar, and
// the add-row picker's rules.
#include "SheetTesting.h"

#include "timesheet/AddRowRules.h"
#include "timesheet/DayRibbon.h"
#include "timesheet/SheetLook.h"
#include "timesheet/WeekHeaderLook.h"

#include <QTest>

// These types travel through QVariant between the _data slots and QFETCH, which requires them to
// be known to the meta-type system. The declarations must stay outside the anonymous namespace and
// the class.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(TimeEntry)
Q_DECLARE_METATYPE(std::vector<WeekHeaderLook::Share>)
Q_DECLARE_METATYPE(std::vector<qreal>)
Q_DECLARE_METATYPE(AddRowRules::Pick)

namespace {

// Globex: Website (billable, tasks Design and Build, Build done), Mobile
// (billable, no tasks); Internal without client (not billable, task Ops);
// Orphan whose client is gone.
Catalog catalog()
{
    // Some ids are left dangling on purpose: p-orphan names the client c-gone and t-orphan names
    // the project p-gone, and neither is inserted. The tests for deleted clients and projects
    // depend on that, so adding either id here would change their results.
    Catalog c;
    Client globex;
    globex.id = QStringLiteral("c-globex");
    globex.name = QStringLiteral("Globex");
    c.clients.insert(globex.id, globex);
    // Captures c by reference and inserts into it directly, so these calls must come before c is
    // returned. An empty client means the project has none, which differs from an id that is not
    // found.
    const auto project = [&c](const char *id, const char *name, bool billable, std::optional<QString> client) {
        Project p;
        p.id = QString::fromLatin1(id);
        p.name = QString::fromLatin1(name);
        p.billable = billable;
        p.clientId = std::move(client);
        c.projects.insert(p.id, p);
    };
    project("p-web", "Website", true, QStringLiteral("c-globex"));
    project("p-mob", "Mobile", true, QStringLiteral("c-globex"));
    project("p-int", "Internal", false, std::nullopt);
    project("p-orphan", "Orphan", true, QStringLiteral("c-gone"));
    // A task counts as done once doneAt has a value; the 1 is just some value, and open tasks
    // leave it unset.
    const auto task = [&c](const char *id, const char *projectId, const char *name, bool done = false) {
        ProjectTask t;
        t.id = QString::fromLatin1(id);
        t.projectId = QString::fromLatin1(projectId);
        t.name = QString::fromLatin1(name);
        if (done)
            t.doneAt = 1;
        c.tasks.insert(t.id, t);
    };
    task("t-design", "p-web", "Design");
    task("t-build", "p-web", "Build", true);
    task("t-ops", "p-int", "Ops");
    task("t-orphan", "p-gone", "Stray");
    return c;
}

// Builds a sheet row from a key of the form "project|task", where either part may be empty. Now is
// 23:00 on the last day of the week, so a running entry started at 22:00 on that day counts one
// hour.
Timesheet::Row row(const QString &key, const std::vector<TimeEntry> &entries = {})
{
    return Timesheet::Row::build(key, entries, weekDates(), at(6, 23), false);
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row. Values must be
// streamed in the order in which the columns were added, and with their types.
class SheetLookTest : public QObject {
    Q_OBJECT

private slots:
    // Weekday and month names, AM and PM, and the grouping and signs of money depend on the
    // locale. Fixing it before the first test keeps the expected texts independent of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // The label gives way first, then the rate, the total and the days, each
    // down to its least; the columns of every row stay in line throughout.
    void columnsLineUpFromTheTrailingEdge_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("label"); // a sheet row's
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("total");
        QTest::newRow("wide: the label takes the rest") << 1400 << 818 << 70 << 60 << 76;
        // The natural width works out at 710: 128 + 70 + 7 * 60 + 76 is 694, plus 16 of padding.
        // The shortages in the rows below are counted from it, so 690 is 20 short and the label
        // drops from 128 to 108.
        QTest::newRow("natural") << SheetColumns::naturalWidth() << 128 << 70 << 60 << 76;
        QTest::newRow("a little short: the label alone") << 690 << 108 << 70 << 60 << 76;
        QTest::newRow("the label at its least") << 662 << 80 << 70 << 60 << 76;
        // 66 short: the label gives its 48 down to 80, then the rate gives 18 and reaches its
        // least of 52. Days and total are still untouched.
        QTest::newRow("then the rate") << 644 << 80 << 52 << 60 << 76;
        // 90 short: label 48, rate 18, total 10, the days 2 each (14, of 14).
        QTest::newRow("then the total and the days") << 620 << 80 << 52 << 58 << 66;
        // 91 short: the days give 3 each where 15 was lacking; the label takes the 6 over.
        QTest::newRow("whole pixels per day") << 619 << 86 << 52 << 57 << 66;
        // The days have given 10 each, from 60 to 50. The widths add up to 80 + 52 + 350 + 66 =
        // 548, which with the 16 of padding makes a least width of 564.
        QTest::newRow("everything at its least") << SheetColumns::minimumWidth() << 80 << 52 << 50 << 66;
    }

    void columnsLineUpFromTheTrailingEdge()
    {
        QFETCH(int, width);
        QFETCH(int, label);
        QFETCH(int, rate);
        QFETCH(int, day);
        QFETCH(int, total);
        // The flag tells a sheet row (true) from the header (false). Both are laid out for the
        // same width, so the checks below can compare their positions directly.
        const SheetColumns header = SheetColumns::of(width, false);
        const SheetColumns sheetRow = SheetColumns::of(width, true);
        QCOMPARE(sheetRow.labelWidth, label);
        QCOMPARE(sheetRow.rateWidth, rate);
        QCOMPARE(sheetRow.dayWidth, day);
        QCOMPARE(sheetRow.totalWidth, total);
        QCOMPARE(header.dayX, sheetRow.dayX);
        QCOMPARE(header.totalX, sheetRow.totalX);
        QCOMPARE(header.totalWidth, sheetRow.totalWidth);
        // Total and trailing padding end exactly at the width, so no pixel is lost to rounding. At
        // 619 this works because the label takes the 6 pixels that the days gave up beyond the
        // need.
        QCOMPARE(header.totalX + header.totalWidth + SheetColumns::trailingPadding, width);
        // The two labels differ by the rate padding alone, and the days still start at the same x
        // in both kinds of row.
        QCOMPARE(sheetRow.labelWidth, header.labelWidth - SheetColumns::ratePadding);
        QCOMPARE(sheetRow.rateX + sheetRow.rateWidth + SheetColumns::ratePadding, sheetRow.dayX[0]);
        // The days are equally wide and touch: six widths lie between the first and the last, and
        // the total starts where the last one ends. Hit testing by x therefore meets no gaps
        // between days.
        QCOMPARE(sheetRow.dayX[6] - sheetRow.dayX[0], 6 * sheetRow.dayWidth);
        QCOMPARE(sheetRow.dayX[6] + sheetRow.dayWidth, sheetRow.totalX);
    }

    void columnsTooNarrowRunPastTheEdge()
    {
        // Narrower than every column's least: each keeps it, and the rows still line up.
        const SheetColumns narrow = SheetColumns::of(300, true);
        const SheetColumns header = SheetColumns::of(300, false);
        // 300 is 264 less than the least width of 564. Nothing shrinks further or moves left of
        // the leading padding; the layout runs past the trailing edge instead, up to
        // minimumWidth().
        QCOMPARE(narrow.labelWidth, SheetColumns::labelLeast);
        QCOMPARE(narrow.labelX, SheetColumns::leadingPadding);
        QCOMPARE(narrow.dayWidth, SheetColumns::dayLeast);
        QCOMPARE(header.dayX, narrow.dayX);
        QCOMPARE(narrow.totalX + narrow.totalWidth + SheetColumns::trailingPadding, SheetColumns::minimumWidth());
        // A day owns its first pixel but not the one after its last, so neighbours never claim the
        // same x. With a width of 50, offset 49 is still day 3 and offset 50 is day 4. Left of the
        // first day, and from the total on, the answer is -1.
        QCOMPARE(narrow.dayAt(narrow.dayX[3] + SheetColumns::dayLeast - 1), 3);
        QCOMPARE(narrow.dayAt(narrow.dayX[3] + SheetColumns::dayLeast), 4);
        QCOMPARE(narrow.dayAt(narrow.dayX[0] - 1), -1);
        QCOMPARE(narrow.dayAt(narrow.totalX), -1);
    }

    void rates_data()
    {
        // The amounts below are wrapped in qint64 because a plain int literal would not match this
        // column's type. The string literals need no wrapping: Qt Test stores a const char * as a
        // QString, read as UTF-8.
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("text");
        // Zero cents are dropped, so 15000 reads "$150", while 12550 keeps both digits and reads
        // "$125.50".
        QTest::newRow("whole") << qint64(15000) << "USD"
                               << "$150";
        QTest::newRow("with cents") << qint64(12550) << "USD"
                                    << "$125.50";
        QTest::newRow("euro") << qint64(9000) << "EUR"
                              << "\u20ac90";
        QTest::newRow("thousands") << qint64(123400) << "USD"
                                   << "$1,234";
        QTest::newRow("zero") << qint64(0) << "USD"
                              << "$0";
    }
    void rates()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, currency);
        QFETCH(QString, text);
        QCOMPARE(rateText(cents, currency), text);
    }

    void rowTitles_data()
    {
        // A key is "project|task". A project row has the client as its subtitle, and a task row
        // has its project and client there.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("no project") << "|"
                                    << "No project"
                                    << "Entries without a project";
        QTest::newRow("project with client") << "p-web|"
                                             << "Website"
                                             << "Globex";
        QTest::newRow("project without client") << "p-int|"
                                                << "Internal"
                                                << "No client";
        QTest::newRow("client left the catalog") << "p-orphan|"
                                                 << "Orphan"
                                                 << "No client";
        QTest::newRow("project left the catalog") << "p-gone|"
                                                  << "Deleted project"
                                                  << "No client";
        QTest::newRow("task") << "p-web|t-design"
                              << "Design"
                              << "Website \u00b7 Globex";
        // A task row leaves out a missing client, whereas the row of the project itself says "No
        // client".
        QTest::newRow("task without client") << "p-int|t-ops"
                                             << "Ops"
                                             << "Internal";
        // The task is still in the catalog and keeps its own name, but with its project gone
        // nothing is left for the subtitle.
        QTest::newRow("task of a project that left") << "p-gone|t-orphan"
                                                     << "Stray"
                                                     << "";
        // An unknown task falls back to the titles of its project, so the row looks just like
        // "p-web|".
        QTest::newRow("task that left the catalog") << "p-web|t-gone"
                                                    << "Website"
                                                    << "Globex";
    }
    void rowTitles()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        // The leading :: is needed: inside the class the plain name finds this test slot, which
        // hides the free function.
        const auto [t, s] = ::rowTitles(row(key), catalog());
        QCOMPARE(t, title);
        QCOMPARE(s, subtitle);
    }

    void notBilled_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::vector<TimeEntry>>("entries");
        QTest::addColumn<bool>("notBilled");
        using E = std::vector<TimeEntry>;
        // Billed time on a project that is not billable, and below it unbilled time on a billable
        // one. Entry and project disagree in both, so the results show which of the two decides.
        const TimeEntry billed = Make("a", at(0, 9), at(0, 10)).project("p-int").billable(5000);
        const TimeEntry unbilled = Make("b", at(1, 9), at(1, 10)).project("p-web");
        const TimeEntry zero = Make("z", at(2, 9), at(2, 9)).project("p-web");
        // Without time: the project decides.
        QTest::newRow("empty, billable project") << "p-web|" << E {} << false;
        QTest::newRow("empty, project not billable") << "p-int|" << E {} << true;
        QTest::newRow("empty, no project") << "|" << E {} << true;
        QTest::newRow("empty, unknown project") << "p-gone|" << E {} << true;
        // The entry is not billed, so counting it would give true. Its start equals its end, which
        // leaves the decision to the billable project, and the result is false.
        QTest::newRow("a zero-length entry is no time") << "p-web|" << E {zero} << false;
        // With time: the entries decide, whatever the project says.
        QTest::newRow("all entries unbilled") << "p-web|" << E {unbilled} << true;
        QTest::newRow("one entry billed") << "p-int|" << E {billed} << false;
        // One billed entry is enough: the row counts as not billed when it has time and none of
        // that time is billed.
        QTest::newRow("a mix counts as billed") << "p-web|" << E {unbilled, billed} << false;
    }
    void notBilled()
    {
        QFETCH(QString, key);
        QFETCH(std::vector<TimeEntry>, entries);
        QFETCH(bool, notBilled);
        QCOMPARE(rowNotBilled(row(key, entries), catalog()), notBilled);
    }

    void rowLooks()
    {
        const Catalog c = catalog();
        // An added billable row without time: the rate, a dash in the separator colour, no second line.
        RowLook look = RowLook::of(row("p-web|"), c, 15000, "USD", "USD");
        QCOMPARE(look.rate, std::optional<QString>("$150"));
        QCOMPARE(look.total, QStringLiteral("\u2013"));
        QCOMPARE(look.totalColor, palette::separator);
        QVERIFY(!look.totalDetail);
        QVERIFY(!look.running);
        // Not billed: no rate even when one is known; hours in the secondary colour over "not billed".
        const TimeEntry unbilled = Make("u", at(1, 9), at(1, 10, 30)).project("p-web");
        look = RowLook::of(row("p-web|", {unbilled}), c, 15000, "USD", "USD");
        QVERIFY(look.notBilled);
        QVERIFY(!look.rate);
        QCOMPARE(look.total, QStringLiteral("1:30"));
        QCOMPARE(look.totalColor, palette::textSecondary);
        QCOMPARE(look.totalDetail, std::optional<QString>("not billed"));
        QCOMPARE(look.totalDetailColor, palette::textTertiary);
        // Billed, rated and running: the money in amber, the rate with cents.
        const TimeEntry running = Make("r", at(6, 22), std::nullopt).project("p-web").billable(12550);
        look = RowLook::of(row("p-web|", {running}), c, 12550, "EUR", "USD");
        QCOMPARE(look.rate, std::optional<QString>("\u20ac125.50"));
        QCOMPARE(look.totalColor, palette::textPrimary);
        QCOMPARE(look.totalDetail, std::optional<QString>("$125.50"));
        QCOMPARE(look.totalDetailColor, palette::amber);
        QVERIFY(look.running);
        // A billed row without a rate reads as the zero amount.
        const TimeEntry billedNoRate = Make("n", at(0, 9), at(0, 10)).project("p-web").billable();
        look = RowLook::of(row("p-web|", {billedNoRate}), c, std::nullopt, "USD", "USD");
        QVERIFY(!look.rate);
        QCOMPARE(look.totalDetail, std::optional<QString>("$0.00"));
    }

    void cells()
    {
        const Days &days = utc();
        const TimeEntry first = Make("a", at(0, 9), at(0, 10, 30)).project("p-web").described("Homepage layout");
        const TimeEntry locked = Make("b", at(0, 11), at(0, 11, 15)).project("p-web").locked();
        const TimeEntry running = Make("c", at(0, 13), std::nullopt).project("p-web");
        const qint64 now = at(0, 14, 5);
        // Built directly rather than through row(), because the running entry has to end at this
        // test's own now, 14:05 on Monday, and not at the end of the week.
        const Timesheet::Row r = Timesheet::Row::build("p-web|", {first, locked, running}, weekDates(), now, false);
        // A reference into r, so r has to outlive the checks below.
        const Timesheet::Cell &monday = r.cells[0];

        const CellLook look = CellLook::of(monday);
        // One locked and one running entry are enough to mark the whole cell as both. The hours
        // add up over all three entries: 1:30 + 0:15 + 1:05 = 2:50.
        QVERIFY(!look.empty);
        QVERIFY(look.locked);
        QVERIFY(look.running);
        QCOMPARE(look.hours, QStringLiteral("2:50"));
        QVERIFY(CellLook::of(r.cells[1]).empty);

        // The running entry reads "now"; a line without description ends with its duration.
        QCOMPARE(cellToolTip(monday, now, days),
            QStringLiteral("9:00 AM \u2013 10:30 AM  1:30  Homepage layout\n"
                           "11:00 AM \u2013 11:15 AM  0:15\n"
                           "1:00 PM \u2013 now  1:05"));
        // A cell without entries has an empty tooltip, while its accessible label still says
        // "empty" so that it is not silent.
        QCOMPARE(cellToolTip(r.cells[1], now, days), QString());
        QCOMPARE(cellAccessibleLabel(QStringLiteral("Website"), monday), QStringLiteral("Website, 2:50"));
        QCOMPARE(cellAccessibleLabel(QStringLiteral("Website"), r.cells[1]), QStringLiteral("Website, empty"));
        QCOMPARE(cellFieldLabel(QStringLiteral("Website"), monday.date, days),
            QStringLiteral("Hours for Website on Monday"));

        // A zero-length entry: a blank cell, but with its line in the tooltip.
        const TimeEntry zero = Make("z", at(2, 9), at(2, 9)).project("p-web");
        const Timesheet::Row z = row("p-web|", {zero});
        // Empty goes by time and not by the number of entries: the cell holds one entry but no
        // duration.
        QVERIFY(CellLook::of(z.cells[2]).empty);
        QCOMPARE(cellToolTip(z.cells[2], now, days), QStringLiteral("9:00 AM \u2013 9:00 AM  0:00"));

        // The same entry without a description gets a placeholder text here, with a flag to tell
        // it from a real description; the tooltip above simply leaves the text out.
        const CellEntryLook line = CellEntryLook::of(locked, now, days);
        QCOMPARE(line.description, QStringLiteral("(no description)"));
        QVERIFY(line.placeholder);
        QCOMPARE(line.duration, QStringLiteral("0:15"));
    }

    void headersAndTotals()
    {
        const Days &days = utc();
        // Wednesday of the week is today; the window shows Thursday.
        DayHeaderLook look = DayHeaderLook::of("2024-03-06", "2024-03-06", "2024-03-07", days);
        QCOMPARE(look.weekday, QStringLiteral("WED"));
        QCOMPARE(look.dayNumber, QStringLiteral("6"));
        QVERIFY(look.today && !look.future && !look.focused);
        QCOMPARE(look.accessibleLabel, QStringLiteral("Wednesday, Mar 6"));
        look = DayHeaderLook::of("2024-03-07", "2024-03-06", "2024-03-07", days);
        QVERIFY(!look.today && look.future && look.focused);
        // A past day other than the one shown carries no mark at all.
        look = DayHeaderLook::of("2024-03-04", "2024-03-06", "2024-03-07", days);
        QVERIFY(!look.today && !look.future && !look.focused);

        // An empty week: dashes by day, the zero duration and the zero amount for the week.
        const Timesheet empty = Timesheet::build(weekDates(), {}, {}, at(2, 12), false, {});
        // A day without time shows a dash and no amount, while the week's total below still spells
        // out "0:00" and "$0.00".
        const DayTotalLook none = DayTotalLook::of(empty.days[0], "USD");
        QVERIFY(none.dash);
        QCOMPARE(none.hours, QStringLiteral("\u2013"));
        QVERIFY(!none.amount);
        QCOMPARE(weekTotalTexts(empty, "USD"), std::pair(QStringLiteral("0:00"), QStringLiteral("$0.00")));

        // Money by day only on days that have some, in whole units.
        const Timesheet week = Timesheet::build(weekDates(),
            {Make("a", at(0, 9), at(0, 10, 30)).project("p-web").billable(10050),
                Make("b", at(1, 9), at(1, 10)).project("p-int")},
            {}, at(2, 12), false, {});
        // An hour and a half at 100.50 is 150.75. The day rounds it to "$151", while the week's
        // total keeps the cents and shows "$150.75".
        QCOMPARE(DayTotalLook::of(week.days[0], "USD").amount, std::optional<QString>("$151"));
        QCOMPARE(DayTotalLook::of(week.days[0], "USD").hours, QStringLiteral("1:30"));
        // Tuesday has an hour of work, but none of it is billed, so the day has no amount rather
        // than a zero one. Its hour still counts in the week's 2:30.
        QVERIFY(!DayTotalLook::of(week.days[1], "USD").amount);
        QCOMPARE(weekTotalTexts(week, "USD"), std::pair(QStringLiteral("2:30"), QStringLiteral("$150.75")));
    }

    void ribbon_data()
    {
        QTest::addColumn<TimeEntry>("entry");
        // low and high are the window's ends in minutes since midnight, so 480 is 08:00 and 1200
        // is 20:00. x and width are points on a track of 72. They are qreal columns, so the values
        // need a decimal point: a plain 6 would be an int and not match.
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("width");

        // 08:00-20:00 is 720 minutes over 72 points: 0.1 point a minute.
        QTest::newRow("inside") << TimeEntry(Make("a", at(1, 9), at(1, 10, 30))) << 480 << 1200 << 6.0 << 9.0;
        QTest::newRow("entirely before: 2 at the leading edge")
            << TimeEntry(Make("a", at(1, 5), at(1, 6))) << 480 << 1200 << 0.0 << 2.0;
        // The block starts at 72, the end of the track, so its 2 points lie beyond it. Whatever
        // draws the ribbon has to allow for that.
        QTest::newRow("entirely after: 2 at the trailing end")
            << TimeEntry(Make("a", at(1, 21), at(1, 22))) << 480 << 1200 << 72.0 << 2.0;
        QTest::newRow("clamped at both ends")
            << TimeEntry(Make("a", at(1, 7), at(1, 21))) << 480 << 1200 << 0.0 << 72.0;
        QTest::newRow("past midnight: to the window's end")
            << TimeEntry(Make("a", at(1, 19), at(2, 1))) << 480 << 1200 << 66.0 << 6.0;
        // 1440 minutes over 72 points make 0.05 a minute: 23:00 is minute 1380, at 69, and the
        // last hour before midnight takes 3.
        QTest::newRow("past midnight in a full day: to 1440")
            << TimeEntry(Make("a", at(1, 23), at(2, 1))) << 0 << 1440 << 69.0 << 3.0;
        QTest::newRow("running: to now") << TimeEntry(Make("a", at(6, 13), std::nullopt)) << 480 << 1200 << 30.0 << 6.0;
        // Started at 18:00 the day before, so x is (1080 - 480) * 0.1 = 60. The block gets the
        // least width of 2; it does not run on to the window's end, which would be 12.
        QTest::newRow("running since an earlier day: at least 2")
            << TimeEntry(Make("a", at(5, 18), std::nullopt)) << 480 << 1200 << 60.0 << 2.0;
        // Narrower than an hour: drawn as an hour, empty track at the end.
        QTest::newRow("a window under an hour")
            << TimeEntry(Make("a", at(1, 9), at(1, 9, 30))) << 540 << 570 << 0.0 << 36.0;
    }
    void ribbon()
    {
        QFETCH(TimeEntry, entry);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(qreal, x);
        QFETCH(qreal, width);
        const qint64 now = at(6, 14); // Sunday 14:00
        const std::vector<DayRibbon::Block> blocks = DayRibbon::blocks({entry}, {low, high}, 72, now, utc());
        // An entry outside the window still gives one block, so it is not lost from the ribbon.
        // The size has to be checked before blocks[0] is read.
        QCOMPARE(blocks.size(), size_t(1));
        QCOMPARE(blocks[0].x, x);
        QCOMPARE(blocks[0].width, width);
        QCOMPARE(blocks[0].id, entry.id);
    }

    void ribbonScale()
    {
        // 720 minutes on 44 points: an hour is about 3.7; on 42, 3.5.
        const TimeEntry hour = Make("a", at(1, 9), at(1, 10)).billable();
        // The window spans 12 hours, so one hour is a twelfth of the track: 44 / 12, or 42 / 12 =
        // 3.5. The fraction is kept and not rounded to whole points. The entry has an end, so the
        // 0 passed as now plays no part.
        QCOMPARE(DayRibbon::blocks({hour}, {480, 1200}, 44, 0, utc())[0].width, 44.0 / 12);
        QCOMPARE(DayRibbon::blocks({hour}, {480, 1200}, 42, 0, utc())[0].width, 3.5);
        QVERIFY(DayRibbon::blocks({hour}, {480, 1200}, 42, 0, utc())[0].billable);
    }

    void weekTitles_data()
    {
        QTest::addColumn<QString>("weekStart");
        // The day on which weeks begin: 0 is Sunday and 1 is Monday.
        QTest::addColumn<int>("firstWeekday");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QString>("title");
        // Wednesday 2024-03-06.
        QTest::newRow("this week") << "2024-03-04" << 1 << at(2, 12) << "This week";
        QTest::newRow("last week") << "2024-02-26" << 1 << at(2, 12) << "Last week";
        // Only this week and last week have names of their own; a coming week is titled by its
        // first day, like the older ones.
        QTest::newRow("next week") << "2024-03-11" << 1 << at(2, 12) << "Week of Mar 11";
        QTest::newRow("two weeks back") << "2024-02-19" << 1 << at(2, 12) << "Week of Feb 19";
        // 2024-03-03 is a Sunday. With weeks starting on Sunday, the one that holds Wednesday the
        // 6th begins there and not on the 4th.
        QTest::newRow("weeks start on Sunday") << "2024-03-03" << 0 << at(2, 12) << "This week";
        // Monday weeks, today a Sunday: the week began six days ago.
        QTest::newRow("Sunday in a Monday week") << "2024-03-04" << 1 << at(6, 12) << "This week";
    }
    void weekTitles()
    {
        QFETCH(QString, weekStart);
        QFETCH(int, firstWeekday);
        QFETCH(qint64, now);
        QFETCH(QString, title);
        QCOMPARE(WeekHeaderLook::title(weekStart, now, firstWeekday, utc()), title);
    }

    void shares()
    {
        using WeekHeaderLook::Share;
        // Shares are per project, not per row: the task row's 1 hour and the project row's 2 hours
        // add up to 3 for p-web, and one billed entry marks the whole share as billed. The last
        // key adds a row without entries, which yields no share.
        const Timesheet sheet = Timesheet::build(weekDates(),
            {
                Make("a", at(0, 9), at(0, 10)).project("p-web", "t-design"), // unbilled task row
                Make("b", at(1, 9), at(1, 11)).project("p-web").billable(), // billed row of the same project
                Make("c", at(2, 9), at(2, 12)).project("p-int"), // only unbilled
                Make("d", at(3, 9), at(3, 9, 30)), // no project
                Make("e", at(4, 9), at(4, 9)).project("p-mob"), // no time: left out
            },
            {QStringLiteral("p-orphan|")}, at(6, 23), false, {});
        // Equal times keep the sheet's order (here by key: the label rule is left out).
        const std::vector<Share> shares = WeekHeaderLook::shares(sheet);
        QCOMPARE(
            shares, (std::vector<Share> {{"p-int", 3 * 3600, false}, {"p-web", 3 * 3600, true}, {"", 1800, false}}));
        QCOMPARE(WeekHeaderLook::shares(Timesheet {}), std::vector<Share> {});

        // The figures split by entry, unlike the shares. The unbilled hour on p-web counts as not
        // billed: 1:00 + 3:00 + 0:30 = 4:30, against 2:00 billed. That billed time has no rate, so
        // the money is zero.
        const auto stats = WeekHeaderLook::stats(sheet, "USD");
        QCOMPARE(stats.size(), size_t(3));
        QCOMPARE(stats[0].value, QStringLiteral("2:00"));
        QCOMPARE(stats[1].value, QStringLiteral("4:30"));
        QCOMPARE(stats[2].value, QStringLiteral("$0.00"));
        QVERIFY(stats[2].money && !stats[0].money);
    }

    void segmentWidths_data()
    {
        using WeekHeaderLook::Share;
        QTest::addColumn<std::vector<Share>>("shares");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<std::vector<qreal>>("widths");
        QTest::newRow("none") << std::vector<Share> {} << 100.0 << std::vector<qreal> {};
        // 106 less 2 a segment leaves 100 to split.
        QTest::newRow("three to one") << std::vector<Share> {{"a", 300, true}, {"b", 100, true}} << 104.0
                                      << std::vector<qreal> {75, 25};
        // 102 less 2 for each of two segments leaves 98. The small share would get about 0.001 and
        // is raised to 2, while the large one keeps its 97.999. The raise is not taken from the
        // others, so the segments together can exceed the space.
        QTest::newRow("a tiny share is still 2")
            << std::vector<Share> {{"a", 100000, true}, {"b", 1, true}} << 102.0 << std::vector<qreal> {97.999, 2};
        // The shares add up to zero, so there is no proportion to split by; the segment still gets
        // the least width of 2.
        QTest::newRow("no time at all") << std::vector<Share> {{"a", 0, true}} << 50.0 << std::vector<qreal> {2};
    }
    void segmentWidths()
    {
        using WeekHeaderLook::Share;
        QFETCH(std::vector<Share>, shares);
        QFETCH(qreal, width);
        QFETCH(std::vector<qreal>, widths);
        const std::vector<qreal> got = WeekHeaderLook::segmentWidths(shares, width);
        // QCOMPARE leaves the function when it fails, so the loop below can index widths by the
        // size of got without running past its end.
        QCOMPARE(got.size(), widths.size());
        // The tolerance is needed because the expected values are rounded: 98 * 100000 / 100001 is
        // about 97.99902, written as 97.999 in the table.
        for (size_t i = 0; i < got.size(); ++i)
            QVERIFY2(qAbs(got[i] - widths[i]) < 0.001, qPrintable(QString::number(got[i])));
    }

    void addRowPicks_data()
    {
        QTest::addColumn<std::optional<QString>>("project");
        QTest::addColumn<AddRowRules::Pick>("pick");
        // In each row of this table a Pick has exactly one of its two values set: the key of a row
        // to add at once, or the project whose tasks are to be offered next.
        const std::optional<QString> none;
        QTest::newRow("no project: added at once") << none << AddRowRules::Pick {"|", none};
        QTest::newRow("a project without tasks")
            << std::optional<QString>("p-mob") << AddRowRules::Pick {"p-mob|", none};
        QTest::newRow("a project whose tasks are done")
            << std::optional<QString>("p-orphan") << AddRowRules::Pick {"p-orphan|", none};
        // Design is still open in p-web, so nothing is added yet and the pick names the project
        // instead of a row key. The done task Build does not change that.
        QTest::newRow("a project with open tasks")
            << std::optional<QString>("p-web") << AddRowRules::Pick {none, QStringLiteral("p-web")};
    }
    void addRowPicks()
    {
        QFETCH(std::optional<QString>, project);
        QFETCH(AddRowRules::Pick, pick);
        QCOMPARE(AddRowRules::pick(project, catalog()), pick);
    }

    void addRowTaskPage()
    {
        using AddRowRules::TaskRow;
        const Catalog c = catalog();
        // The first page's direct adds ignore what is on the sheet; the task page marks it.
        QCOMPARE(AddRowRules::pick(std::nullopt, c).add, std::optional<QString>("|"));
        // The last argument holds the keys already on the sheet. A line is marked when its full
        // key matches, so having the Design row leaves "No task" unmarked, and the other way round
        // below. Build is done and therefore not listed.
        QCOMPARE(AddRowRules::taskRows("p-web", c, {QStringLiteral("p-web|t-design")}),
            (std::vector<TaskRow> {{"No task", "p-web|", false}, {"Design", "p-web|t-design", true}}));
        QCOMPARE(AddRowRules::taskRows("p-web", c, {QStringLiteral("p-web|")}),
            (std::vector<TaskRow> {{"No task", "p-web|", true}, {"Design", "p-web|t-design", false}}));
        // A project that left the catalog: "Project" and only "No task".
        QCOMPARE(AddRowRules::projectHeading("p-web", c), QStringLiteral("Website"));
        // p-gone has no project in the catalog, though the task Stray still points to it.
        // p-vanished, used next, has neither project nor tasks, which leaves "No task" as the
        // single choice.
        QCOMPARE(AddRowRules::projectHeading("p-gone", c), QStringLiteral("Project"));
        QCOMPARE(
            AddRowRules::taskRows("p-vanished", c, {}), (std::vector<TaskRow> {{"No task", "p-vanished|", false}}));
    }
};

// Runs the tests under a QCoreApplication, so they need no display. The .moc include after it is
// required because a class with Q_OBJECT is defined in this .cpp rather than in a header.
QTEST_GUILESS_MAIN(SheetLookTest)
#include "tst_sheet_look.moc"
