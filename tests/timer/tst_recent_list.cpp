// The recent lists' rules without widgets: shortcut numbers in display
// order, day titles, the height rule, the start-again rows, entry lines and
// project lines.
#include "TimerEntries.h"
#include "domain/Catalog.h"
#include "domain/Days.h"
#include "timer/EntryLineLook.h"
#include "timer/RecentList.h"
#include "timer/StartAgainRows.h"

#include <QTest>
#include <QTimeZone>

using namespace timerTest;

namespace {

// Holds the cases the project lines depend on: a project with a client and a task, and one with
// neither. Items are stored under their own ids and refer to each other by id, so an id that was
// never inserted, such as p-gone or t-gone, stands for something removed.
Catalog catalog()
{
    Catalog c;
    Client globex;
    globex.id = QStringLiteral("c1");
    globex.name = QStringLiteral("Globex");
    c.clients.insert(globex.id, globex);
    Project web;
    web.id = QStringLiteral("p-web");
    web.name = QStringLiteral("Website");
    web.clientId = globex.id;
    c.projects.insert(web.id, web);
    Project internal;
    internal.id = QStringLiteral("p-int");
    internal.name = QStringLiteral("Internal");
    c.projects.insert(internal.id, internal);
    ProjectTask design;
    design.id = QStringLiteral("t-design");
    design.projectId = web.id;
    design.name = QStringLiteral("Design");
    c.tasks.insert(design.id, design);
    return c;
}

} // namespace

// Checks texts and numbers computed from plain entries, a catalog, an instant and a time zone.
// Most expected values are display strings, so the locale set in initTestCase() has to be in place
// before the other tests run.
class RecentListTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. Titles such as "Sun, Mar 3" and times such as
    // "10:30 AM" would otherwise follow the language of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void shortcutsFollowTheDisplayOrder()
    {
        // Twelve groups over three days: 5, 4 and 3.
        std::vector<TimeEntry> entries;
        // Within a day, group g starts g * 600 seconds before noon, so g is also its place in the
        // display order. The descriptions repeat from day to day, giving equal keys on different
        // days; the numbers are therefore looked up by group id, which includes the date.
        for (int d = 0; d < 3; ++d) {
            for (int g = 0; g < 5 - d; ++g)
                entries.push_back(entry(QStringLiteral("%1-%2").arg(d).arg(g), noon - d * day - g * 600,
                    noon - d * day - g * 600 + 60, QStringLiteral("work %1").arg(g)));
        }
        const std::vector<RecentDays::Day> days = RecentDays::days(entries, noon, false, RecentList::shownDays);
        const QHash<QString, int> numbers = RecentList::shortcutNumbers(days, true);
        QCOMPARE(numbers.size(), 9);
        // The count runs on across day borders: today's groups take 1 to 5, yesterday's 6 to 9,
        // and the three groups of the oldest day get no number.
        int expected = 1;
        for (const RecentDays::Day &d : days) {
            for (const RecentDays::Group &g : d.groups) {
                if (expected <= 9)
                    QCOMPARE(numbers.value(g.id()), expected);
                else
                    QVERIFY(!numbers.contains(g.id()));
                ++expected;
            }
        }
        QCOMPARE(numbers.value(days.front().groups.front().id()), 1);
        // With the flag off the result is empty, rather than holding zeros.
        QVERIFY(RecentList::shortcutNumbers(days, false).isEmpty());
    }

    // Yesterday must be found by calendar date, not by going back 86400 seconds. In the New York
    // row, now is 04:30 UTC on 11 March; 24 hours earlier the zone was still at UTC-5, so the
    // local time was 23:30 on 9 March, one date too far back.
    void dayTitles_data()
    {
        QTest::addColumn<QString>("zone");
        // The type has to match what is streamed into the rows and fetched later, which is why the
        // literal instant in one row is cast to qint64.
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");

        QTest::newRow("today") << "UTC" << noon << "2024-03-05"
                               << "Today";
        QTest::newRow("yesterday") << "UTC" << noon << "2024-03-04"
                                   << "Yesterday";
        QTest::newRow("two days back") << "UTC" << noon << "2024-03-03"
                                       << "Sun, Mar 3";
        // A date after today gets no word of its own. The Auckland row has the same instant and
        // key but is titled Today, since noon UTC is already 01:00 on 6 March there.
        QTest::newRow("a tomorrow is a date") << "UTC" << noon << "2024-03-06"
                                              << "Wed, Mar 6";
        // 00:30 on the Monday after clocks went forward in New York.
        QTest::newRow("after a short night") << "America/New_York" << qint64(1710131400) << "2024-03-10"
                                             << "Yesterday";
        QTest::newRow("the zone's own day") << "Pacific/Auckland" << noon << "2024-03-06"
                                            << "Today";
    }

    void dayTitles()
    {
        QFETCH(QString, zone);
        QFETCH(qint64, now);
        QFETCH(QString, key);
        QFETCH(QString, title);
        QCOMPARE(DayHeaderTexts::titleOf(key, now, Days(QTimeZone(zone.toUtf8()))), title);
    }

    // The height follows the content between a minimum of 40 and the maximum passed in, here 380.
    // An unmeasured content height of 0 still gives 40, so the list does not collapse.
    void theHeightRule_data()
    {
        QTest::addColumn<qreal>("content");
        QTest::addColumn<qreal>("height");
        QTest::newRow("nothing measured yet") << 0.0 << 40.0;
        QTest::newRow("short") << 22.0 << 40.0;
        QTest::newRow("fits") << 212.5 << 212.5;
        QTest::newRow("long: scrolls") << 900.0 << 380.0;
    }

    void theHeightRule()
    {
        QFETCH(qreal, content);
        QFETCH(qreal, height);
        QCOMPARE(RecentList::height(content, 380), height);
    }

    void startAgainRows()
    {
        const Catalog c = catalog();
        // This entry and the earlier one differ in case and a trailing space, so they belong to
        // one group. Just the earlier one is billable, which lets the test tell the row's flag
        // from that of its own entry.
        TimeEntry running = entry("run", noon - 600, std::nullopt, "Review", "p-web");
        TimeEntry earlier = entry("earlier", noon - 7200, noon - 3600, "review ", "p-web");
        earlier.billable = true;
        const TimeEntry old = entry("old", noon - 20 * day, noon - 20 * day + 900, "", "p-int");
        // The end lies 60 seconds before the start, so its row must show 0 rather than a negative
        // time.
        const TimeEntry backwards = entry("back", noon - 20 * day, noon - 20 * day - 60, "Oops");
        // With the nine entries added below there are twelve recents for a limit of 11, so the
        // last is cut off. Those nine share a description yet keep separate rows: recents are not
        // merged here.
        std::vector<TimeEntry> recents {running, old, backwards};
        for (int i = 0; i < 9; ++i)
            recents.push_back(entry(QStringLiteral("r%1").arg(i), noon - 9000 - i * 60, noon - 9000, "x"));

        const std::vector<StartAgainRow> rows
            = StartAgainRow::rows(recents, {earlier, running}, noon, false, 11, true, c);
        QCOMPARE(rows.size(), size_t(11));
        // The running group: its own time and the earlier entry's, billable through it.
        QCOMPARE(rows[0].seconds, 600 + 3600);
        QVERIFY(rows[0].running);
        QVERIFY(rows[0].billable);
        QVERIFY(!rows[0].entry.billable);
        QCOMPARE(rows[0].accessibleName, QStringLiteral("Start again: Review, Website \u00B7 Globex, 1:10"));
        QCOMPARE(rows[0].shortcutText, QStringLiteral("Ctrl+1"));
        // Outside the 14 days: the entry's own time.
        QCOMPARE(rows[1].seconds, 900);
        QCOMPARE(rows[1].title, QStringLiteral("(no description)"));
        QVERIFY(rows[1].untitled);
        // The placeholder is for the title alone; the accessible name leaves the description
        // empty, hence the comma right after the colon.
        QCOMPARE(rows[1].accessibleName, QStringLiteral("Start again: , Internal, 0:15"));
        QCOMPARE(rows[2].seconds, 0);
        // Index 8 is the ninth row and the last with a shortcut, as the numbers go from 1 to 9.
        // Rows after it still appear, with an empty shortcut text.
        QCOMPARE(rows[8].shortcutText, QStringLiteral("Ctrl+9"));
        QVERIFY(rows[8].shortcut);
        QVERIFY(!rows[9].shortcut);
        QCOMPARE(rows[9].shortcutText, QString());

        // Before the range loads every row shows its own time.
        const std::vector<StartAgainRow> unloaded = StartAgainRow::rows(recents, {}, noon, false, 8, false, c);
        QCOMPARE(unloaded.size(), size_t(8));
        QCOMPARE(unloaded[0].seconds, 600);
        QVERIFY(!unloaded[0].billable);
        QVERIFY(!unloaded[0].shortcut);
        QVERIFY(StartAgainRow::rows({}, {}, noon, false, 8, true, c).empty());
        // A negative limit gives no rows, like a list without recents.
        QVERIFY(StartAgainRow::rows(recents, {}, noon, false, -3, true, c).empty());
    }

    void entryLines()
    {
        // The zone is passed in, so the printed times do not depend on where the test runs.
        const QTimeZone utc = QTimeZone::utc();
        const EntryLineLook stopped = EntryLineLook::of(entry("a", noon - 5400, noon, "x"), noon, utc);
        QCOMPARE(stopped.times, QStringLiteral("10:30 AM \u2013 12:00 PM"));
        QCOMPARE(stopped.duration, QStringLiteral("1:30"));
        QVERIFY(stopped.durationEditable);
        QVERIFY(stopped.deletable);

        // 150 seconds is two and a half minutes, shown as 0:02: durations are cut to whole
        // minutes, not rounded. The start, 11:57:30, loses its seconds as well. A running entry
        // can have its duration edited but cannot be deleted.
        const EntryLineLook running = EntryLineLook::of(entry("r", noon - 150, std::nullopt, "x"), noon, utc);
        QCOMPARE(running.times, QStringLiteral("11:57 AM \u2013 now"));
        QCOMPARE(running.duration, QStringLiteral("0:02"));
        QVERIFY(running.durationEditable);
        QVERIFY(!running.deletable);

        TimeEntry invoiced = entry("i", noon - 60, noon, "x");
        // Having an invoice id is what locks the entry; apart from that it is an ordinary finished
        // one, which would allow both actions.
        invoiced.invoiceId = QStringLiteral("inv-1");
        const EntryLineLook locked = EntryLineLook::of(invoiced, noon, utc);
        QVERIFY(!locked.durationEditable);
        QVERIFY(!locked.deletable);
    }

    // The title is the project and then the task; the full text adds the client at the end. A task
    // missing from the catalog is left out without a trace, whereas a missing project is named as
    // deleted and still counts as filled, unlike an entry with no project.
    void projectLines_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("full");
        QTest::addColumn<bool>("filled");
        QTest::newRow("no project") << ""
                                    << ""
                                    << "No project"
                                    << "No project" << false;
        QTest::newRow("without client") << "p-int"
                                        << ""
                                        << "Internal"
                                        << "Internal" << true;
        QTest::newRow("with client and task") << "p-web"
                                              << "t-design"
                                              << "Website \u00B7 Design"
                                              << "Website \u00B7 Design \u00B7 Globex" << true;
        QTest::newRow("a task not in the catalog") << "p-web"
                                                   << "t-gone"
                                                   << "Website"
                                                   << "Website \u00B7 Globex" << true;
        QTest::newRow("removed project") << "p-gone"
                                         << ""
                                         << "Deleted project"
                                         << "Deleted project" << true;
    }

    void projectLines()
    {
        QFETCH(QString, project);
        QFETCH(QString, task);
        QFETCH(QString, title);
        QFETCH(QString, full);
        QFETCH(bool, filled);
        TimeEntry e = entry("a", noon - 60, noon, "x");
        // Empty columns leave the field as entry() made it, so the first row tests an entry
        // without a project rather than one with an empty id.
        if (!project.isEmpty())
            e.projectId = project;
        if (!task.isEmpty())
            e.taskId = task;
        const ProjectLineText text = ProjectLineText::of(e, catalog());
        QCOMPARE(text.title, title);
        QCOMPARE(text.full(), full);
        // The help text carries the client too, so it tells more than the title whenever the
        // project has one.
        QCOMPARE(text.help, full);
        QCOMPARE(text.filled, filled);
    }
};

// Unlike the guiless variant, this creates a GUI application object when the test is linked with
// the GUI or widgets module.
QTEST_MAIN(RecentListTest)
#include "tst_recent_list.moc"
