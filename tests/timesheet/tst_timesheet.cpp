// The week model: rows and cells from a week of entries, their order, the
// rows added without entries, rates, running cells and the totals.
#include "SheetTesting.h"

#include "timesheet/Timesheet.h"

#include <QHash>
#include <QTest>

namespace {

// Labels as the week screen makes them: client, project and task names.
const QHash<QString, QString> names {
    {QStringLiteral("p-beta"), QStringLiteral("~ Beta ")},
    {QStringLiteral("p-alpha"), QStringLiteral("~ alpha ")},
    {QStringLiteral("p-9"), QStringLiteral("~ Project 9 ")},
    {QStringLiteral("p-10"), QStringLiteral("~ Project 10 ")},
    {QStringLiteral("p-same-b"), QStringLiteral("~ Same ")},
    {QStringLiteral("p-same-a"), QStringLiteral("~ SAME ")},
};

QString label(const QString &projectId, const std::optional<QString> &taskId)
{
    // A project missing from the table is labelled by its id, and the task id follows with no
    // separator of its own: "p-alpha" with "Eta" gives "~ alpha Eta", while "p-web" with "t1"
    // gives "p-webt1".
    return names.value(projectId, projectId) + taskId.value_or(QString());
}

Timesheet build(const std::vector<TimeEntry> &entries, const QStringList &added = {}, qint64 now = at(1, 12))
{
    // The sixth argument, false, selects rounding half up. Tests that need rounding down call
    // Timesheet::build directly.
    return Timesheet::build(weekDates(), entries, added, now, false, label);
}

QStringList keys(const Timesheet &sheet)
{
    QStringList out;
    for (const Timesheet::Row &row : sheet.rows)
        out << row.key;
    return out;
}

std::vector<qint64> cellSeconds(const Timesheet::Row &row)
{
    std::vector<qint64> out;
    for (const Timesheet::Cell &cell : row.cells)
        out.push_back(cell.seconds);
    return out;
}

Amounts usd(qint64 cents)
{
    Amounts a;
    // Zero leaves the map empty instead of storing USD with 0, so usd(0) equals an amount to which
    // no money was ever added.
    if (cents != 0)
        a.cents.insert(QStringLiteral("USD"), cents);
    return a;
}

} // namespace

class TimesheetTest : public QObject {
    Q_OBJECT

private slots:
    // Fixes the default locale, so that results depending on it do not vary with the machine that
    // runs the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void rowsCellsAndTotals()
    {
        const qint64 now = at(1, 12);
        // Five entries make three rows: a, b and c share project and task, e has the project
        // alone, and d has neither. They are listed out of time order on purpose, b starting
        // before a.
        const Timesheet sheet = build(
            {
                Make("a", at(0, 9), at(0, 10)).project("p-web", QStringLiteral("t1")).billable(10000),
                Make("b", at(0, 8), at(0, 8, 30)).project("p-web", QStringLiteral("t1")),
                Make("c", at(1, 11), std::nullopt).project("p-web", QStringLiteral("t1")).billable(),
                Make("d", at(2, 9), at(2, 9, 45)),
                Make("e", at(4, 10), at(4, 9)).project("p-web"), // ends before it starts
            },
            {}, now);

        // The parentheses around the braced list are needed: the preprocessor would otherwise
        // split it at its commas into extra macro arguments.
        QCOMPARE(keys(sheet), (QStringList {"p-web|", "p-web|t1", "|"}));
        const Timesheet::Row &web = sheet.rows[1];
        QCOMPARE(web.projectId, std::optional<QString>("p-web"));
        QCOMPARE(web.taskId, std::optional<QString>("t1"));
        // Monday is 3600 from a plus 1800 from b. Tuesday is the running c, from 11:00 to the
        // given noon.
        QCOMPARE(cellSeconds(web), (std::vector<qint64> {5400, 3600, 0, 0, 0, 0, 0}));
        // Earliest first within the cell, whatever the input order.
        QCOMPARE(web.cells[0].entries.front().id, QStringLiteral("b"));
        QCOMPARE(web.cells[0].date, QStringLiteral("2024-03-04"));
        QVERIFY(!web.cells[0].running);
        QVERIFY(web.cells[1].running); // counts up to now
        // One hour at 10000 cents an hour. The half hour of b is not billable and adds nothing.
        QCOMPARE(web.cells[0].amount, usd(10000));
        QCOMPARE(web.seconds, qint64(9000));
        QVERIFY(!web.allNotBilled);

        // An entry that ends before it starts counts as zero, not as -3600, yet it stays listed in
        // Friday's cell and still gives its project a row.
        QCOMPARE(cellSeconds(sheet.rows[0]), (std::vector<qint64> {0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(sheet.rows[0].cells[4].entries.size(), size_t(1));
        QVERIFY(sheet.rows[0].allNotBilled);
        QVERIFY(!sheet.rows[2].projectId && !sheet.rows[2].taskId);

        QCOMPARE(sheet.days.size(), size_t(7));
        QCOMPARE(sheet.days[0].seconds, qint64(5400));
        QCOMPARE(sheet.days[1].seconds, qint64(3600));
        QCOMPARE(sheet.days[2].seconds, qint64(2700));
        // The running billable entry has no rate: billable time, but no money.
        QCOMPARE(sheet.days[0].billableSeconds, qint64(3600));
        QCOMPARE(sheet.days[1].billableSeconds, qint64(3600));
        QCOMPARE(sheet.days[1].amount, usd(0));
        // 5400 + 3600 + 2700, the three days with time. The billable part is one hour from a and
        // one from c.
        QCOMPARE(sheet.seconds, qint64(11700));
        QCOMPARE(sheet.billableSeconds, qint64(7200));
        QCOMPARE(sheet.amount, usd(10000));
    }

    // Moving a built sheet to a later instant gives what a new build gives.
    void advancingEqualsBuildingAnew()
    {
        // Two entries run at once, one of them in the column of an earlier day, so advancing has
        // to update more than today's cell.
        const std::vector<TimeEntry> entries {
            Make("a", at(0, 9), at(0, 10)).project("p-web").billable(10000),
            Make("r", at(1, 11), std::nullopt).project("p-web").billable(12550),
            Make("s", at(0, 22), std::nullopt).project("p-int"), // running since the day before
            Make("d", at(2, 9), at(2, 9, 45)),
        };
        for (const bool roundDown : {false, true}) {
            // The added row without entries has to survive each advance as well.
            Timesheet sheet = Timesheet::build(weekDates(), entries, {"p-new|"}, at(1, 12), roundDown, label);
            QVERIFY(sheet.hasRunning());
            // The odd seconds make rounding matter: r has then run 3667 seconds, worth 12783.57
            // cents at 12550 an hour, so half up gives 12784 and down gives 12783. The last
            // instant lies days after both starts. One sheet takes all three steps, so an error in
            // one step would carry into the next.
            for (const qint64 now : {at(1, 12, 1) + 7, at(1, 13), at(3, 0)}) {
                sheet.advance(now, roundDown);
                QCOMPARE(sheet, Timesheet::build(weekDates(), entries, {"p-new|"}, now, roundDown, label));
            }
        }
        // Without a running entry nothing moves.
        Timesheet stopped = build({entries[0], entries[3]});
        QVERIFY(!stopped.hasRunning());
        // A full copy taken before the advance, so the comparison covers everything that
        // Timesheet's equality looks at.
        const Timesheet before = stopped;
        stopped.advance(at(5, 0), false);
        QCOMPARE(stopped, before);
    }

    void rowOrder_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("order");

        // By character code the capital B of "Beta" would come before the small a of "alpha".
        QTest::newRow("labels lower-cased")
            << QStringList {"p-beta|", "p-alpha|"} << QStringList {"p-alpha|", "p-beta|"};
        // Compared character by character, "10" would come before "9", because 1 is less than 9.
        QTest::newRow("digit runs by value") << QStringList {"p-10|", "p-9|"} << QStringList {"p-9|", "p-10|"};
        QTest::newRow("no project last, though its key sorts first")
            << QStringList {"|", "|t1", "p-beta|"} << QStringList {"p-beta|", "|", "|t1"};
        // "~ Same " and "~ SAME " are equal once lower-cased, so the key has to decide; without
        // that, the order would depend on the input.
        QTest::newRow("equal labels by key")
            << QStringList {"p-same-b|", "p-same-a|"} << QStringList {"p-same-a|", "p-same-b|"};
        QTest::newRow("task names after the project") << QStringList {"p-alpha|zeta", "p-alpha|", "p-alpha|Eta"}
                                                      << QStringList {"p-alpha|", "p-alpha|Eta", "p-alpha|zeta"};
    }

    void rowOrder()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, order);
        QCOMPARE(keys(build({}, given)), order);
        // The same rows given the other way round.
        QStringList reversed(given.rbegin(), given.rend());
        // Both input orders must give the same result, which rules out a sort that merely leaves
        // ties as they came.
        QCOMPARE(keys(build({}, reversed)), order);
    }

    void addedRows()
    {
        const std::vector<TimeEntry> entries {Make("a", at(0, 9), at(0, 10)).project("p-alpha")};
        // Three keys give two rows: the repeated one counts once, and "p-alpha|" joins the row its
        // entry already made, whose 3600 seconds must remain.
        const Timesheet sheet = build(entries, {"p-beta|t2", "p-beta|t2", "p-alpha|"});
        QCOMPARE(keys(sheet), (QStringList {"p-alpha|", "p-beta|t2"}));
        QCOMPARE(sheet.rows[0].seconds, qint64(3600));

        const Timesheet::Row &empty = sheet.rows[1];
        // A row without entries still has seven dated cells, so code that indexes cells by day
        // needs no special case for it.
        QCOMPARE(empty.cells.size(), size_t(7));
        QCOMPARE(empty.cells[6].date, QStringLiteral("2024-03-10"));
        QCOMPARE(cellSeconds(empty), (std::vector<qint64> {0, 0, 0, 0, 0, 0, 0}));
        QVERIFY(empty.amount.isEmpty());
        // Being all not billed takes at least one entry. An empty row is not marked, unlike the
        // row in rowsCellsAndTotals whose single entry is not billable.
        QVERIFY(!empty.allNotBilled);
        QVERIFY(!empty.rate && !empty.rateCurrency);
    }

    void otherDaysAndDeletedEntriesAppearNowhere()
    {
        // Days -1 and 7 are the Sunday before and the Monday after, the nearest days outside the
        // week on either side. The deleted entry lies inside it and must not leave even an empty
        // row.
        const Timesheet sheet = build({
            Make("before", at(-1, 9), at(-1, 10)).project("p-alpha"),
            Make("after", at(7, 9), at(7, 10)).project("p-alpha"),
            Make("gone", at(1, 9), at(1, 10)).project("p-beta").deleted(),
        });
        QVERIFY(sheet.rows.empty());
        QCOMPARE(sheet.seconds, qint64(0));
        QCOMPARE(sheet.days.size(), size_t(7));
    }

    void rateOfTheLatestRatedEntry_data()
    {
        // The type named here must be exactly the one streamed into each row; the std::vector {…}
        // expressions below deduce std::vector<TimeEntry> to match.
        QTest::addColumn<std::vector<TimeEntry>>("entries");
        QTest::addColumn<std::optional<qint64>>("rate");
        QTest::addColumn<std::optional<QString>>("currency");

        const TimeEntry late = Make("late", at(0, 9), at(0, 10)).project("p").rated(5000, "EUR");
        const TimeEntry early = Make("early", at(0, 8), at(0, 8, 30)).project("p").rated(7000, "USD");
        // This starts later than the rated entries but has no rate, so it must not hide theirs.
        const TimeEntry unrated = Make("unrated", at(3, 9), at(3, 10)).project("p");
        // Starts together with "late" but ends earlier, so the expected 9000 shows that the end
        // time does not break the tie.
        const TimeEntry tie = Make("tie", at(0, 9), at(0, 9, 5)).project("p").rated(9000, "GBP");
        QTest::newRow("latest first") << std::vector {late, early} << std::optional<qint64>(5000)
                                      << std::optional<QString>("EUR");
        QTest::newRow("latest last") << std::vector {early, unrated, late} << std::optional<qint64>(5000)
                                     << std::optional<QString>("EUR");
        QTest::newRow("equal starts: the first met")
            << std::vector {tie, late} << std::optional<qint64>(9000) << std::optional<QString>("GBP");
        QTest::newRow("no rated entry") << std::vector {unrated} << std::optional<qint64>() << std::optional<QString>();
    }

    void rateOfTheLatestRatedEntry()
    {
        QFETCH(std::vector<TimeEntry>, entries);
        QFETCH(std::optional<qint64>, rate);
        QFETCH(std::optional<QString>, currency);
        const Timesheet sheet = build(entries);
        // Every entry has the same project and no task, so a single row must carry the chosen
        // rate.
        QCOMPARE(sheet.rows.size(), size_t(1));
        QCOMPARE(sheet.rows[0].rate, rate);
        QCOMPARE(sheet.rows[0].rateCurrency, currency);
    }

    void money()
    {
        // Per cell with the rounding rule, in each currency; billable time without a rate is worth nothing.
        const std::vector<TimeEntry> entries {
            Make("a", at(0, 9), at(0, 9, 0) + 1).project("p").billable(1800), // half a cent
            Make("b", at(0, 10), at(0, 11)).project("p").billable(6000, "EUR"),
            Make("c", at(1, 10), at(1, 11)).project("p").billable(),
            Make("d", at(1, 12), at(1, 13)).project("p").rated(6000), // not billable
        };
        // Entry a lasts one second at 1800 cents an hour, exactly 0.5 cent, which rounds up to 1
        // here.
        const Timesheet halfUp = Timesheet::build(weekDates(), entries, {}, at(2, 0), false, label);
        Amounts expected;
        expected.cents.insert(QStringLiteral("USD"), 1);
        expected.cents.insert(QStringLiteral("EUR"), 6000);
        QCOMPARE(halfUp.rows[0].cells[0].amount, expected);
        QCOMPARE(halfUp.rows[0].amount, expected);
        // Only c counts, since d has a rate but is not billable: the hour is billable and still
        // brings no money.
        QCOMPARE(halfUp.days[1].billableSeconds, qint64(3600));
        QVERIFY(halfUp.days[1].amount.isEmpty());
        QVERIFY(!halfUp.rows[0].allNotBilled);

        const Timesheet down = Timesheet::build(weekDates(), entries, {}, at(2, 0), true, label);
        // Rounded down, the half cent is 0, and the currency is then absent from the amount
        // instead of being present with 0.
        expected.cents.remove(QStringLiteral("USD"));
        QCOMPARE(down.amount, expected);
    }

    void splitKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<QString>>("project");
        QTest::addColumn<std::optional<QString>>("task");
        const std::optional<QString> none;
        QTest::newRow("bar alone") << "|" << none << none;
        // An empty piece comes back as no value, not as an empty string, so callers can test for a
        // missing project or task directly.
        QTest::newRow("empty") << "" << none << none;
        QTest::newRow("no bar") << "p1" << std::optional<QString>("p1") << none;
        QTest::newRow("project only") << "p1|" << std::optional<QString>("p1") << none;
        QTest::newRow("task only") << "|t2" << none << std::optional<QString>("t2");
        // Pieces after the second are dropped and do not become part of the task.
        QTest::newRow("more pieces") << "p1|t2|x" << std::optional<QString>("p1") << std::optional<QString>("t2");
    }

    void splitKey()
    {
        QFETCH(QString, key);
        QFETCH(std::optional<QString>, project);
        QFETCH(std::optional<QString>, task);
        const auto [p, t] = Timesheet::splitKey(key);
        QCOMPARE(p, project);
        QCOMPARE(t, task);
    }
};

// The week model needs no fonts or windows, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TimesheetTest)
#include "tst_timesheet.moc"
