// What calendar and timeline blocks and gaps show, decided without painting:
// labels by height, titles, tooltips, shapes and colours; the entry menus
// with their enablement; and the day timeline's hours, positions and scroll.
#include "calendar/BlockLook.h"
#include "calendar/DayTimelineLayout.h"
#include "calendar/EntryActions.h"

#include <QTest>

// The slots here call functions that turn an entry, a size or a time into plain values, and
// compare the whole value with a literal. The builders below supply one known entry, its segment
// and a small catalog, and a slot changes only the field it is about. A slot ending in _data fills
// a table, and Qt Test then runs the slot of the same name once for each row; the label types are
// declared as metatypes so that they can be columns. The slots share no state except the default
// locale, which initTestCase() sets before the first of them runs.
Q_DECLARE_METATYPE(BlockLook::CalendarLabels)
Q_DECLARE_METATYPE(BlockLook::TimelineLabels)

namespace {

// Tuesday 2024-03-05 00:00 UTC.
constexpr qint64 day = 1709596800;
// Hours are not limited to one day, and the tests rely on that: t(10, 30) is day + 37800, t(-2) is
// 22:00 on Monday and t(40) is 16:00 on Wednesday.
constexpr qint64 t(int hour, int minute = 0)
{
    return day + hour * 3600 + minute * 60;
}

// Passed wherever a clock time or a calendar day is worked out, so that results do not depend on
// the time zone of the machine running the tests.
const Days utc {QTimeZone::utc()};

// One project linked to one client, each stored under its own id. Tests use the id "gone" for a
// project that is missing here, which is a different case from an entry with no project.
Catalog catalog()
{
    Catalog c;
    Client client;
    client.id = QStringLiteral("c");
    client.name = QStringLiteral("Globex");
    c.clients.insert(client.id, client);
    Project p;
    p.id = QStringLiteral("p");
    p.name = QStringLiteral("Website");
    p.clientId = client.id;
    c.projects.insert(p.id, p);
    return c;
}

// Defaults to a finished entry in project "p" from 9:00 to 10:30, hence the 1:30 in the expected
// texts. Passing nullopt as the project means no project, and nullopt as the end means the timer
// is still running.
TimeEntry entry(const QString &description, std::optional<QString> project = QStringLiteral("p"),
    std::optional<qint64> end = t(10, 30))
{
    TimeEntry e;
    e.id = QStringLiteral("e");
    e.description = description;
    e.projectId = project;
    e.startAt = t(9);
    e.endAt = end;
    return e;
}

// Start and end are minutes from midnight: 540 is 9 * 60 and 630 is 10 * 60 + 30, matching
// entry()'s default times. They stay fixed whatever e holds, so a running entry also gets 630
// here. With hasStart and hasEnd both set, neither end of the block is cut off.
CalendarMath::Segment segment(const TimeEntry &e, int lanes = 1)
{
    CalendarMath::Segment s;
    s.entry = e;
    s.start = 540;
    s.end = 630;
    s.hasStart = true;
    s.hasEnd = true;
    s.lanes = lanes;
    return s;
}

} // namespace

class BlockLookTest : public QObject {
    Q_OBJECT

private slots:
    // The expected strings contain AM and PM, English weekdays and month names, so the locale has
    // to be fixed before any of them is formatted.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // The heights step through the points where another part appears. 15 and 16 stand on either
    // side of the first one; 44 appears with one and with two lanes because a neighbour changes
    // the result at the same height.
    void calendarLabelsByHeight_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<QString>("description");
        QTest::addColumn<BlockLook::CalendarLabels>("labels");

        // For a finished entry the time line holds the start and the length, not the end: 9:00 to
        // 10:30 gives 1:30.
        const QString time = QStringLiteral("9:00 AM \u00b7 1:30");
        const QString work = QStringLiteral("Work");
        using L = BlockLook::CalendarLabels;
        QTest::newRow("15: nothing") << 15.0 << 1 << work << L {};
        // The values follow the row names: title shown, inset, title lines, and at the end the
        // project line and the time line. An empty {} in the last place means there is no time
        // line.
        QTest::newRow("16: title, inset 1") << 16.0 << 1 << work << L {true, 1, 1, false, {}, {}};
        QTest::newRow("24: inset 4") << 24.0 << 1 << work << L {true, 4, 1, false, {}, {}};
        QTest::newRow("32: time line") << 32.0 << 1 << work << L {true, 4, 1, false, {}, time};
        QTest::newRow("44: two lines alone") << 44.0 << 1 << work << L {true, 4, 2, false, {}, time};
        QTest::newRow("44: one line in two lanes") << 44.0 << 2 << work << L {true, 4, 1, false, {}, time};
        QTest::newRow("46: project line")
            << 46.0 << 1 << work << L {true, 4, 2, false, QStringLiteral("Website"), time};
        // Without a description the calendar's title is already the project name, as titles()
        // shows, so a project line would say "Website" twice.
        QTest::newRow("46: no project line without a description")
            << 46.0 << 1 << QString() << L {true, 4, 2, false, {}, time};
    }

    void calendarLabelsByHeight()
    {
        QFETCH(double, height);
        QFETCH(int, lanes);
        QFETCH(QString, description);
        QFETCH(BlockLook::CalendarLabels, labels);
        // Now is 12:00, well after the entry's end. The expected length stays 1:30 rather than
        // 3:00, so a finished entry is measured to its own end.
        QCOMPARE(BlockLook::calendarLabels(height, segment(entry(description), lanes), catalog(), t(12), utc), labels);
    }

    void calendarMarksOfRunningAndLockedEntries()
    {
        TimeEntry running = entry(QStringLiteral("Work"), QStringLiteral("p"), std::nullopt);
        // A height of 40 lies between the rows for 32 and 44 above, where the time line is
        // present. With now at 9:20, the entry begun at 9:00 has run for 0:20.
        const BlockLook::CalendarLabels labels
            = BlockLook::calendarLabels(40, segment(running), catalog(), t(9, 20), utc);
        QCOMPARE(labels.timeLine, std::optional(QStringLiteral("9:00 AM \u2013 now \u00b7 0:20")));
        TimeEntry locked = entry(QStringLiteral("Work"));
        locked.invoiceId = QStringLiteral("inv");
        // The invoice id alone brings up the lock; lockedAt is not set here. At a height of 20
        // there is no room for a time line yet, but the lock is already reported.
        QVERIFY(BlockLook::calendarLabels(20, segment(locked), catalog(), t(12), utc).lock);
        QVERIFY(!BlockLook::calendarLabels(20, segment(entry(QStringLiteral("Work"))), catalog(), t(12), utc).lock);
    }

    // The lane count picks the layout: one lane gives the full one, two give the compact one,
    // which is the second value of each row. At 18 the full layout already shows the duration,
    // while the compact one shows it from the row for 34, below the title.
    void timelineLabelsByHeight_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<QString>("project");
        QTest::addColumn<BlockLook::TimelineLabels>("labels");
        using L = BlockLook::TimelineLabels;
        const QString known = QStringLiteral("p");
        QTest::newRow("17: nothing") << 17.0 << 1 << known << L {};
        QTest::newRow("18 full: title and duration") << 18.0 << 1 << known << L {true, false, 2, 1, true, {}};
        QTest::newRow("18 compact: title") << 18.0 << 2 << known << L {true, true, 2, 1, false, {}};
        QTest::newRow("26: inset 5") << 26.0 << 2 << known << L {true, true, 5, 1, false, {}};
        QTest::newRow("33 compact") << 33.0 << 2 << known << L {true, true, 5, 1, false, {}};
        QTest::newRow("34 compact: duration below") << 34.0 << 2 << known << L {true, true, 5, 1, true, {}};
        QTest::newRow("34 full: project line")
            << 34.0 << 1 << known << L {true, false, 5, 1, true, QStringLiteral("Website")};
        // A project id that the catalog lacks leaves an empty project line instead of removing the
        // line, hence QString() where the compact rows have {}.
        QTest::newRow("34 full: unknown project, empty line")
            << 34.0 << 1 << QStringLiteral("gone") << L {true, false, 5, 1, true, QString()};
        QTest::newRow("46: two lines in both layouts") << 46.0 << 2 << known << L {true, true, 5, 2, true, {}};
    }

    void timelineLabelsByHeight()
    {
        QFETCH(double, height);
        QFETCH(int, lanes);
        QFETCH(QString, project);
        QFETCH(BlockLook::TimelineLabels, labels);
        // Unlike the calendar's call, this one takes neither now nor a zone: the labels say
        // whether a duration is shown but do not contain its text.
        QCOMPARE(BlockLook::timelineLabels(height, segment(entry(QStringLiteral("Work"), project), lanes), catalog()),
            labels);
    }

    // The title falls back from the description to the project and then to a placeholder; the
    // second value marks the placeholder. The calendar says "No description" both for no project
    // and for an unknown one, while the timeline tells them apart and adds the client to a known
    // project's name.
    void titles()
    {
        const Catalog c = catalog();
        using BlockLook::title;
        // The parentheses around the expected value are needed: without them the preprocessor
        // would split the macro's arguments at the comma inside the braces.
        QCOMPARE(title(entry(QStringLiteral("Work")), c, BlockHost::Calendar), (BlockLook::Title {"Work", false}));
        QCOMPARE(title(entry(QString()), c, BlockHost::Calendar), (BlockLook::Title {"Website", false}));
        QCOMPARE(
            title(entry(QString(), std::nullopt), c, BlockHost::Calendar), (BlockLook::Title {"No description", true}));
        QCOMPARE(title(entry(QString(), QStringLiteral("gone")), c, BlockHost::Calendar),
            (BlockLook::Title {"No description", true}));
        QCOMPARE(title(entry(QString()), c, BlockHost::Timeline).text, QStringLiteral("Website \u00b7 Globex"));
        QCOMPARE(title(entry(QString(), std::nullopt), c, BlockHost::Timeline).text, QStringLiteral("No project"));
        QCOMPARE(title(entry(QString(), QStringLiteral("gone")), c, BlockHost::Timeline).text,
            QStringLiteral("Deleted project"));
    }

    void tooltipsAndAccessibility()
    {
        const Catalog c = catalog();
        // The description looks like markup on purpose. The expected texts contain it unchanged,
        // so these functions neither strip nor escape tags.
        const TimeEntry finished = entry(QStringLiteral("<b>Work</b>"));
        QCOMPARE(BlockLook::tooltip(finished, c, t(12), utc, BlockHost::Calendar),
            QStringLiteral("<b>Work</b>\n9:00 AM \u2013 10:30 AM \u00b7 1:30"));
        QCOMPARE(BlockLook::accessibilityLabel(finished, c, t(12), utc, BlockHost::Calendar),
            QStringLiteral("<b>Work</b>, 9:00 AM to 10:30 AM"));
        // The same entry is read out with its length on the timeline and with its clock times in
        // the calendar.
        QCOMPARE(BlockLook::accessibilityLabel(finished, c, t(12), utc, BlockHost::Timeline),
            QStringLiteral("<b>Work</b>, 1:30"));
        TimeEntry running = entry(QStringLiteral("Work"), QStringLiteral("p"), std::nullopt);
        // The lock adds a third line to the tooltip but nothing to the accessibility label checked
        // below. From 9:00 to now at 11:00 gives the 2:00.
        running.lockedAt = t(8);
        QCOMPARE(BlockLook::tooltip(running, c, t(11), utc, BlockHost::Timeline),
            QStringLiteral("Work\n9:00 AM \u2013 now \u00b7 2:00\nInvoiced or in a locked period"));
        QCOMPARE(BlockLook::accessibilityLabel(running, c, t(11), utc, BlockHost::Calendar),
            QStringLiteral("Work, 9:00 AM to now"));
    }

    void shapesAndColours()
    {
        CalendarMath::Segment s = segment(entry(QStringLiteral("Work")));
        // A block that continues past its column has its end cut off, and the corners there shrink
        // from 6 to 1. The first value belongs to the start and the second to the end, so swapping
        // the flags swaps the numbers. The timeline keeps 7 at both ends even for a cut segment.
        s.hasEnd = false;
        QCOMPARE(BlockLook::shape(s, BlockHost::Calendar), (BlockLook::Shape {6, 1}));
        s.hasStart = false;
        s.hasEnd = true;
        QCOMPARE(BlockLook::shape(s, BlockHost::Calendar), (BlockLook::Shape {1, 6}));
        QCOMPARE(BlockLook::shape(s, BlockHost::Timeline), (BlockLook::Shape {7, 7}));

        using P = BlockLook::Paint;
        QCOMPARE(BlockLook::paint(true, false, BlockHost::Calendar), (P {true, 0.24, 1, 0}));
        // Compared with the row above, the second flag changes only the last two values, from 1
        // and 0 to 1.5 and 1; the 0.24 stays as it is.
        QCOMPARE(BlockLook::paint(true, true, BlockHost::Calendar), (P {true, 0.24, 1.5, 1}));
        QCOMPARE(BlockLook::paint(false, false, BlockHost::Calendar), (P {false, 0, 1, 0.6}));
        QCOMPARE(BlockLook::paint(true, false, BlockHost::Timeline), (P {true, 0.22, 1, 0}));
        QCOMPARE(BlockLook::runningBarOpacity(BlockHost::Timeline), 0.9);
    }

    void gaps()
    {
        const DayTimeline::Gap gap {t(9), t(10, 30)};
        // These two heights bracket the limit: at 21 there is no caption, at 22 there is one. The
        // 90 minutes of the gap read as 1:30.
        QVERIFY(!BlockLook::calendarGapCaption(21, gap));
        QCOMPARE(BlockLook::calendarGapCaption(22, gap), std::optional(QStringLiteral("1:30 untracked")));
        QCOMPARE(BlockLook::timelineGapContent(10), BlockLook::TimelineGapContent::None);
        QCOMPARE(BlockLook::timelineGapContent(16), BlockLook::TimelineGapContent::SmallRow);
        QCOMPARE(BlockLook::timelineGapContent(22), BlockLook::TimelineGapContent::FillButton);
        QCOMPARE(BlockLook::timelineGapRadius(40), 7.0);
        // A low gap gets a smaller radius than the 7 of a tall one: at a height of 10 it is 5,
        // half the height, so that the two corners of a side just meet.
        QCOMPARE(BlockLook::timelineGapRadius(10), 5.0);
        QCOMPARE(BlockLook::timelineGapTooltip(gap), QStringLiteral("1:30 untracked: click to fill it with an entry"));
        QCOMPARE(BlockLook::gapFillHeader(gap, utc), QStringLiteral("9:00 AM \u2013 10:30 AM \u00b7 1:30"));
    }

    void entryMenus()
    {
        // Flattens a menu into one string, with "|" for a separator and " (off)" after a disabled
        // item. One comparison then covers the texts, their order, the separators and the
        // enablement together.
        const auto texts = [](const std::vector<EntryMenuItem> &items) {
            QStringList out;
            for (const EntryMenuItem &item : items)
                out << (item.action == EntryMenuItem::Action::Separator ? QStringLiteral("|")
                                                                        : item.text + (item.enabled ? "" : " (off)"));
            return out.join(QStringLiteral(", "));
        };
        const qint64 now = t(12);
        const TimeEntry today = entry(QStringLiteral("Work"));
        TimeEntry yesterday = today;
        // Taking 86400 seconds off moves the entry back exactly one day at the same clock times,
        // because UTC has no clock changes. Both ends have to move, or the entry would become a
        // day longer.
        yesterday.startAt -= 86400;
        yesterday.endAt = *yesterday.endAt - 86400;

        QCOMPARE(texts(EntryActions::blockMenu(today, true, now, utc)),
            QStringLiteral("Edit, Start Again, Duplicate, |, Move to Previous Day, Move to Next Day, |, Delete"));
        // Two things differ from the menu above. The flag is false, which brings in "Move in
        // Calendar", and the entry lies on another day than now, which brings in "Move to Today".
        QCOMPARE(texts(EntryActions::blockMenu(yesterday, false, now, utc)),
            QStringLiteral("Edit, Start Again, Duplicate, |, Move in Calendar, |, Move to Previous Day, "
                           "Move to Next Day, Move to Today, |, Delete"));
        QCOMPARE(texts(EntryActions::rowMoreMenu(today, now, utc)),
            QStringLiteral("Start Again, Duplicate, |, Move in Calendar, |, Move to Previous Day, Move to Next Day"));
        // A running entry keeps its move items but disabled, and "Duplicate" is left out
        // altogether. "Delete" stays enabled, unlike for the locked entry below.
        TimeEntry running = yesterday;
        running.endAt.reset();
        QCOMPARE(texts(EntryActions::rowContextMenu(running, now, utc)),
            QStringLiteral("Start Again, |, Move in Calendar, |, Move to Previous Day (off), Move to Next Day (off), "
                           "Move to Today (off), |, Delete"));
        // Locking switches off what would change the entry itself, moving and deleting. "Start
        // Again" and "Duplicate" stay enabled, and so does "Edit".
        TimeEntry locked = today;
        locked.lockedAt = now;
        QCOMPARE(texts(EntryActions::blockMenu(locked, true, now, utc)),
            QStringLiteral("Edit, Start Again, Duplicate, |, Move to Previous Day (off), Move to Next Day (off), |, "
                           "Delete (off)"));

        const std::vector<EntryMenuItem> moves = EntryActions::moveItems(yesterday, true, now, utc);
        // The previous and next day count from the entry's own day, 4 March, not from now. That
        // makes the next day and today the same date here, and both items are still listed.
        QCOMPARE(moves[0].day, std::optional(QStringLiteral("2024-03-03")));
        QCOMPARE(moves[1].day, std::optional(QStringLiteral("2024-03-05")));
        QCOMPARE(moves[2].day, std::optional(QStringLiteral("2024-03-05")));
    }

    void dateChip()
    {
        TimeEntry e = entry(QStringLiteral("Work"));
        QCOMPARE(EntryActions::chipLabel(e, utc), QStringLiteral("Tue, Mar 5"));
        QCOMPARE(EntryActions::chipAccessibilityLabel(e, utc), QStringLiteral("Day, Tuesday, March 5"));
        QCOMPARE(EntryActions::chipTooltip(e),
            QStringLiteral("Day: click to move the entry to another day at the same times"));
        QCOMPARE(EntryActions::chipAccessibilityHint(e), QStringLiteral("Moves the entry to another day"));
        QCOMPARE(EntryActions::chipDate(e, utc), QDate(2024, 3, 5));
        // Picking the day the entry is already on gives no value, and neither does an invalid
        // date, so there is nothing to move in either case.
        QVERIFY(!EntryActions::pickedDay(e, QDate(2024, 3, 5), utc));
        QCOMPARE(EntryActions::pickedDay(e, QDate(2024, 3, 9), utc), std::optional(QStringLiteral("2024-03-09")));
        QVERIFY(!EntryActions::pickedDay(e, QDate(), utc));
        e.endAt.reset();
        QCOMPARE(EntryActions::chipTooltip(e), QStringLiteral("Stop the timer to move it to another day"));
        QCOMPARE(EntryActions::chipAccessibilityHint(e), QString());
        // The entry is still running at this point, since its end was reset above. The lock's text
        // wins over the advice to stop the timer.
        e.lockedAt = t(1);
        QCOMPARE(EntryActions::chipTooltip(e), QStringLiteral("Invoiced or in a locked period"));

        // The entry's day is its start's in the account's zone, whatever its localDate says.
        const Days tokyo(QTimeZone("Asia/Tokyo"));
        TimeEntry late = entry(QStringLiteral("Late"));
        // 20:00 UTC on 5 March is 5:00 on 6 March in Tokyo, nine hours ahead. The localDate set
        // below disagrees on purpose, to show that it is not used.
        late.startAt = t(20);
        late.endAt = t(21);
        late.localDate = QStringLiteral("2024-03-05");
        QCOMPARE(EntryActions::chipDate(late, tokyo), QDate(2024, 3, 6));
        QCOMPARE(
            EntryActions::moveItems(late, true, t(20), tokyo).front().day, std::optional(QStringLiteral("2024-03-05")));
        // Now is 20:00 UTC as well, so in Tokyo the entry lies on today's date and "Move to Today"
        // is missing. Only the previous and the next day remain.
        QCOMPARE(EntryActions::moveItems(late, true, t(20), tokyo).size(), size_t(2));
    }

    // The range starts out as 8 to 18 and only widens, to whole hours: the start is rounded down
    // and the end up. The early entry at 6:40 gives 6, the late finish at 19:20 gives 20. Whatever
    // lies outside the day is cut to 0 and 24.
    void timelineHourRange_data()
    {
        QTest::addColumn<std::vector<TimeEntry>>("entries");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("today");
        QTest::addColumn<int>("startHour");
        QTest::addColumn<int>("endHour");
        const auto span = [](qint64 start, std::optional<qint64> end) {
            TimeEntry e;
            e.startAt = start;
            e.endAt = end;
            return std::vector {e};
        };
        // Now is on the following day and the flag is false, so it must not stretch the range. The
        // next row has the flag set, and 21:30 pushes the end to 22.
        QTest::newRow("empty other day") << std::vector<TimeEntry>() << t(40) << false << 8 << 18;
        QTest::newRow("empty today at 21:30") << std::vector<TimeEntry>() << t(21, 30) << true << 8 << 22;
        QTest::newRow("early entry") << span(t(6, 40), t(7, 10)) << t(40) << false << 6 << 18;
        // The entry has no end, so it reaches to now, 1:00 on the next day; the range stops at 24.
        QTest::newRow("running past midnight") << span(t(22), std::nullopt) << t(25) << false << 8 << 24;
        QTest::newRow("from the evening before") << span(t(-2), t(1)) << t(40) << false << 0 << 18;
        QTest::newRow("late finish") << span(t(18, 10), t(19, 20)) << t(40) << false << 8 << 20;
        QTest::newRow("just after midnight today") << std::vector<TimeEntry>() << t(0, 20) << true << 0 << 18;
    }

    void timelineHourRange()
    {
        QFETCH(std::vector<TimeEntry>, entries);
        QFETCH(qint64, now);
        QFETCH(bool, today);
        QFETCH(int, startHour);
        QFETCH(int, endHour);
        QCOMPARE(DayTimelineLayout::hourRange(entries, day, now, today),
            (DayTimelineLayout::HourRange {startHour, endHour}));
    }

    void timelinePositionsAndScroll()
    {
        using namespace DayTimelineLayout;
        // 9:30 is an hour and a half below the first hour, 8, and 1.5 * 54 is 81. minuteAt()
        // further down goes the other way, from 81 back to minute 570.
        QCOMPARE(yOf(t(9, 30), day, 8, 54), 81.0);
        QCOMPARE(nowY(t(9, 30), day, 8, 54, true), 81.0);
        QCOMPARE(nowY(t(9, 30), day, 8, 54, false), offCanvas);
        // At 9:05 the now line is at 58.5, only 4.5 below the label for 9 at 54, so that label
        // gives way. The label for 10 at 108 is far enough away to stay.
        QVERIFY(hourLabelHidden(9, 8, 54, nowY(t(9, 5), day, 8, 54, true)));
        QVERIFY(!hourLabelHidden(10, 8, 54, nowY(t(9, 5), day, 8, 54, true)));
        // The label for 8 sits at 0, so this shows that the offCanvas value lies clear even of the
        // topmost label.
        QVERIFY(!hourLabelHidden(8, 8, 54, offCanvas));
        QCOMPARE(minuteAt(81, 8, 54), 570.0);

        TimeEntry early;
        early.startAt = t(9, 40);
        TimeEntry later;
        later.startAt = t(11);
        // The entries are passed out of order on purpose: the earliest start, 9:40, decides and
        // gives hour 9. Although the day is today, now plays no part while there are entries.
        QCOMPARE(scrollTarget({later, early}, day, 8, t(12), true), std::optional(ScrollTarget {9, false}));
        TimeEntry overnight;
        // This one starts at 21:00 the evening before, so the target is held at the day's first
        // hour.
        overnight.startAt = t(-3);
        QCOMPARE(scrollTarget({overnight}, day, 0, t(12), false), std::optional(ScrollTarget {0, false}));
        // With no entries, now takes over, but only for today, and the second value tells the two
        // cases apart. On another day there is no target at all.
        QCOMPARE(scrollTarget({}, day, 8, t(21, 30), true), std::optional(ScrollTarget {21, true}));
        QVERIFY(!scrollTarget({}, day, 8, t(21, 30), false));

        // The last three arguments are the width, the height of an hour and the first hour. 54 /
        // 60 gives 0.9 for a minute and 8 * 60 gives 480 as the first minute.
        const BlockDrag::Grid g = grid(QStringLiteral("2024-03-05"), {}, t(12), utc, 200, 54, 8);
        QCOMPARE(g.days.size(), size_t(1));
        QCOMPARE(g.days[0].start, day);
        QCOMPARE(g.pxPerMinute, 0.9);
        QCOMPARE(g.firstMinute, 480.0);
        QCOMPARE(g.inset, 0.0);
        QCOMPARE(g.laneSpacing, 3.0);
        QCOMPARE(g.gapMinHeight, 0.0);
        QCOMPARE(headerDate(QStringLiteral("2024-03-05"), QStringLiteral("Today"), utc), QStringLiteral("Tue, Mar 5"));
        // When the title already names the weekday, the date leaves it out; under "Today" it is
        // kept.
        QCOMPARE(headerDate(QStringLiteral("2024-03-05"), QStringLiteral("Tuesday"), utc), QStringLiteral("Mar 5"));
    }
};

// Nothing is painted, so a core application without a display is enough. The include below has to
// stay, because the class with Q_OBJECT is declared in this source file and its generated code is
// compiled in from there.
QTEST_GUILESS_MAIN(BlockLookTest)
#include "tst_block_look.moc"
