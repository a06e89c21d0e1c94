/*
 * Checks the arithmetic behind a calendar's day column, from stored entries to what can be drawn
 * and dragged. Entries are cut to one day as segments, measured in minutes from the day's start,
 * and overlapping ones are spread over lanes. From segments come the grip zones for resizing and
 * the hour to scroll to; dragged minutes become snapped ranges, and a change becomes a one-line
 * summary. "Now" and the time zone are passed in, so the results do not hang on the machine's
 * clock. Lanes are worked out in whole seconds, while segments and drags use fractional minutes.
 */
#include "domain/CalendarMath.h"

#include <QDateTime>
#include <QTest>

using namespace CalendarMath;

class CalendarMathTest : public QObject {
    Q_OBJECT

    const Days utc {QTimeZone("UTC")};
    // This zone has days of 23 and 25 hours; UTC serves the tests that want plain 24-hour days.
    const Days newYork {QTimeZone("America/New_York")};
    static constexpr auto day = "2025-03-04";

    // Seconds of 2025-03-04 in UTC from a clock reading.
    qint64 at(int hour, int minute, int second = 0) const
    {
        // Adding hours to the day's start is right only because UTC has no clock changes.
        return utc.startOfDay(day) + hour * 3600 + minute * 60 + second;
    }

    static TimeEntry entry(const QString &id, qint64 start, std::optional<qint64> end)
    {
        TimeEntry e;
        e.id = id;
        e.startAt = start;
        e.endAt = end;
        return e;
    }

    // Builds a segment straight from minutes. The entry's instants 0 and 1 are fillers unrelated
    // to start and end; what matters is that an end exists, since a running entry gets no grips.
    // Both edges are marked as lying on this day.
    static Segment block(const QString &id, double start, double end)
    {
        Segment s;
        s.entry = entry(id, 0, 1);
        s.start = start;
        s.end = end;
        s.hasStart = true;
        s.hasEnd = true;
        return s;
    }

    // Writes "id:lane/lanes" in the order given, so a comparison checks the order of segments as
    // well as their lanes.
    static QString layout(const std::vector<Segment> &segments)
    {
        QStringList parts;
        for (const Segment &s : segments)
            parts << QStringLiteral("%1:%2/%3").arg(s.entry.id).arg(s.lane).arg(s.lanes);
        return parts.join(u' ');
    }

private slots:
    void segmentParts()
    {
        const qint64 now = at(10, 30);
        const std::vector<TimeEntry> entries {
            entry("a", at(0, 0) - 1800, at(1, 0)), // from the day before
            entry("b", at(23, 0), at(23, 0) + 3 * 3600), // into the next day
            entry("c", at(9, 0), std::nullopt), // running
        };
        // Entries go in as a, b, c and come out by start: a at 0, c at 540, b at 1380.
        const auto segments = CalendarMath::segments(entries, day, utc, now);
        QCOMPARE(segments.size(), size_t(3));
        const Segment &a = segments[0];
        QCOMPARE(a.start, 0.0);
        QCOMPARE(a.end, 60.0);
        // The entry began the day before, so its start is cut to 0 and marked as not lying here.
        // The segment's top is then not a real start that could be dragged.
        QVERIFY(!a.hasStart);
        QVERIFY(a.hasEnd);
        const Segment &c = segments[1];
        QCOMPARE(c.entry.id, QStringLiteral("c"));
        QCOMPARE(c.start, 540.0);
        // A running entry reaches to "now", 10:30, which is minute 630, and counts as having its
        // end on this day.
        QCOMPARE(c.end, 630.0);
        QVERIFY(c.hasStart && c.hasEnd);
        const Segment &b = segments[2];
        QCOMPARE(b.start, 1380.0);
        QCOMPARE(b.end, 1440.0);
        QVERIFY(b.hasStart);
        // 23:00 plus three hours runs past midnight: the end is cut to 1440 and is not this day's.
        QVERIFY(!b.hasEnd);
    }

    void segmentEdges()
    {
        // The day is half open: it includes its own first second and leaves out the next day's.
        const qint64 nextDay = utc.startOfDay("2025-03-05");
        TimeEntry deleted = entry("d", at(8, 0), at(9, 0));
        // Having a deletion time is enough to drop the entry.
        deleted.deletedAt = 1;
        const std::vector<TimeEntry> entries {
            entry("young", at(12, 0), std::nullopt), // 20 seconds old: drawn a minute long
            entry("edge", at(22, 0), nextDay), // ends exactly at the next day's start
            entry("tomorrow", nextDay, nextDay + 600), // starts there: not this day
            entry("yesterday", at(0, 0) - 600, at(0, 0)), // ends exactly at this day's start
            entry("zero", at(13, 0), at(13, 0)), // no length: a minute all the same
            deleted,
        };
        const auto segments = CalendarMath::segments(entries, day, utc, at(12, 0, 20));
        QStringList ids;
        for (const Segment &s : segments)
            ids << s.entry.id;
        // Sorted by start: 12:00, 13:00, 22:00. The other three are dropped: one starts at the
        // next day's start, one ends at this day's start, one is deleted.
        QCOMPARE(ids, QStringList({"young", "zero", "edge"}));
        QCOMPARE(segments[0].end - segments[0].start, 1.0);
        QVERIFY(segments[0].hasEnd);
        QCOMPARE(segments[1].end - segments[1].start, 1.0);
        // An end exactly at midnight still belongs to this day, at 1440, unlike an end that was
        // cut off there.
        QVERIFY(segments[2].hasEnd);
        QCOMPARE(segments[2].end, 1440.0);
    }

    void segmentOrderAndLanes()
    {
        const std::vector<TimeEntry> entries {
            entry("z", at(9, 0), at(10, 0)), entry("b", at(9, 0), at(9, 30)), entry("a", at(9, 30), at(10, 30))};
        // Same start: by id; lanes from the layout (the longer one takes lane 0).
        QCOMPARE(layout(CalendarMath::segments(entries, day, utc, 0)), QStringLiteral("b:1/2 z:0/2 a:1/2"));
    }

    void touchingAtOddSeconds()
    {
        // 123 / 60 * 60 is 122.99... in floating point: a layout that went
        // through minutes would see 61 seconds of overlap here, not 60.
        const std::vector<TimeEntry> entries {entry("a", at(0, 0), at(0, 3, 3)), entry("b", at(0, 2, 3), at(0, 9))};
        // The overlap is 183 - 123 = 60 seconds, which is still allowed, so both entries keep lane
        // 0 at full width.
        QCOMPARE(layout(CalendarMath::segments(entries, day, utc, 0)), QStringLiteral("a:0/1 b:0/1"));
    }

    void clockChangeDays()
    {
        const QString spring = QStringLiteral("2025-03-09");
        const qint64 springEnd = newYork.startOfDay("2025-03-10");
        // Clocks go forward on this date, so the day has 23 hours: 23 * 3600 = 82800 seconds.
        QCOMPARE(springEnd - newYork.startOfDay(spring), qint64(82800));
        const auto segments
            = CalendarMath::segments({entry("x", springEnd - 3600, springEnd)}, spring, newYork, springEnd);
        QCOMPARE(segments.size(), size_t(1));
        // Minutes are time elapsed since the day's start, not clock readings, so this day ends at
        // 1380 and an entry ending there still has its end.
        QCOMPARE(segments[0].end, 1380.0);
        QVERIFY(segments[0].hasEnd);

        QCOMPARE(dayLength(day, utc), 1440);
        QCOMPARE(dayLength(spring, newYork), 1380);
        // Clocks go back on this date: 25 hours, or 1500 minutes.
        QCOMPARE(dayLength("2025-11-02", newYork), 1500);
    }

    void laneLayout_data()
    {
        QTest::addColumn<QString>("intervals"); // "id start end; ..." in minutes
        QTest::addColumn<QString>("expected"); // "id:lane/lanes ..." sorted by id
        QTest::newRow("touching") << "a 540 600; b 600 660"
                                  << "a:0/1 b:0/1";
        // 30 seconds is within the 60 allowed, so both stay in one lane; the next row goes just
        // over it and needs two.
        QTest::newRow("30 seconds of overlap") << "a 540 600; b 599.5 660"
                                               << "a:0/1 b:0/1";
        QTest::newRow("61 seconds of overlap") << "a 540 600; b 598.95 660"
                                               << "a:0/2 b:1/2";
        QTest::newRow("overlapping") << "a 540 600; b 570 630"
                                     << "a:0/2 b:1/2";
        // b takes lane 1 beside a. It is over by 630, so c uses lane 1 again and the group needs
        // two lanes, not three.
        QTest::newRow("nested pair shares a lane") << "a 540 720; b 570 600; c 630 660"
                                                   << "a:0/2 b:1/2 c:1/2";
        // d overlaps nothing, so it starts a new group and gets the full width, whatever the
        // earlier group needed.
        QTest::newRow("three at once") << "a 540 600; b 550 600; c 560 600; d 700 760"
                                       << "a:0/3 b:1/3 c:2/3 d:0/1";
        QTest::newRow("longer first on equal starts") << "s 540 570; l 540 600"
                                                      << "l:0/2 s:1/2";
        // With equal start and equal end the id decides, so the layout does not depend on input
        // order.
        QTest::newRow("id order on full ties") << "b 540 600; a 540 600"
                                               << "a:0/2 b:1/2";
        // A lane takes the later interval's end even when that is earlier.
        QTest::newRow("lane end moves back") << "a 540 720; b 545 700; c 560 570; d 575 600"
                                             << "a:0/3 b:1/3 c:2/3 d:2/3";
        // At most two overlap at a time, but b links a to c, so the three form one group with the
        // same lane count. c starts at 640, after a's end at 600, and takes lane 0 again.
        QTest::newRow("chain keeps one group") << "a 540 600; b 590 650; c 640 700"
                                               << "a:0/2 b:1/2 c:0/2";
    }

    void laneLayout()
    {
        QFETCH(QString, intervals);
        QFETCH(QString, expected);
        std::vector<Interval> input;
        for (const QString &part : intervals.split(u';')) {
            const QStringList f = part.trimmed().split(u' ');
            // Minutes become whole seconds, the unit lanes() works in: 599.5 becomes 35970.
            input.push_back({f[0], qint64(f[1].toDouble() * 60), qint64(f[2].toDouble() * 60)});
        }
        // 60 is the overlap in seconds that still counts as touching.
        const auto result = lanes(input, 60);
        // Sorting the ids keeps the text independent of the order in which the result holds its
        // keys.
        QStringList ids = result.keys();
        ids.sort();
        QStringList out;
        for (const QString &id : ids)
            out << QStringLiteral("%1:%2/%3").arg(id).arg(result[id].lane).arg(result[id].lanes);
        QCOMPARE(out.join(u' '), expected);
    }

    void gripZones()
    {
        // One point per minute unless said otherwise.
        Segment s = block("s", 600, 660);
        // The last three numbers are the depth inside the block and the reach above and below it.
        // The arguments after the segments are the block's height and the points per minute.
        QCOMPARE(grips(s, {s}, 60, 1), (Grips {true, true, 8, 4, 4}));
        // Depth is a quarter of the height, at most 8: 16 gives 4, 20 gives 5, and 40 gives 8
        // instead of 10. At height 12 it is 0, not 3, so a low block keeps no grip inside.
        QCOMPARE(grips(s, {s}, 12, 1).depth, 0.0);
        QCOMPARE(grips(s, {s}, 20, 1).depth, 5.0);
        QCOMPARE(grips(s, {s}, 16, 1).depth, 4.0);
        QCOMPARE(grips(s, {s}, 40, 1).depth, 8.0);
        // A scale of zero points per minute yields no grips at all.
        QCOMPARE(grips(s, {s}, 60, 0), Grips {});

        // An edge that lies on another day cannot be dragged here, so it loses its grip and its
        // reach; the other edge keeps both.
        Segment earlier = s;
        earlier.hasStart = false;
        QCOMPARE(grips(earlier, {earlier}, 60, 1), (Grips {false, true, 8, 0, 4}));
        Segment later = s;
        later.hasEnd = false;
        QCOMPARE(grips(later, {later}, 60, 1), (Grips {true, false, 8, 4, 0}));

        // A running, invoiced or locked entry gets no grips, whatever its size.
        Segment running = s;
        running.entry.endAt.reset();
        Segment invoiced = s;
        invoiced.entry.invoiceId = "inv";
        Segment locked = s;
        locked.entry.lockedAt = 5;
        for (const Segment &frozen : {running, invoiced, locked})
            QCOMPARE(grips(frozen, {frozen}, 60, 1), Grips {});
    }

    void gripNeighbours()
    {
        const Segment upper = block("u", 540, 600);
        const Segment lower = block("l", 600, 660);
        // These two touch at 600. Neither may reach over the shared edge, or its grip would cover
        // the neighbour.
        QCOMPARE(grips(upper, {upper, lower}, 60, 1).reachBottom, 0.0);
        QCOMPARE(grips(lower, {upper, lower}, 60, 1).reachTop, 0.0);
        // More than 4 points apart: both reach out.
        const Segment apart = block("l", 604.5, 660);
        QCOMPARE(grips(upper, {upper, apart}, 60, 1).reachBottom, 4.0);
        QCOMPARE(grips(apart, {upper, apart}, 59.5, 1).reachTop, 4.0);
        // 2 points per minute: 4 points are 2 minutes.
        const Segment near = block("l", 601.5, 660);
        // The gap is 1.5 minutes, or 3 points at this scale: less than the 4 that the grip would
        // need.
        QCOMPARE(grips(upper, {upper, near}, 120, 2).reachBottom, 0.0);
        // A 2-minute neighbour counts as 6 points tall.
        const Segment tiny = block("t", 591, 593);
        // Drawn 6 points tall from 591, the neighbour ends at 597, only 3 points above 600. The
        // one below starts at 589 and ends at 595, which leaves 5 points and room for the full
        // reach.
        QCOMPARE(grips(lower, {lower, tiny}, 60, 1).reachTop, 0.0);
        QCOMPARE(grips(lower, {lower, block("t", 589, 591)}, 60, 1).reachTop, 4.0);
        // The segment's own copy is not a neighbour.
        QCOMPARE(grips(upper, {upper, upper}, 60, 1).reachBottom, 4.0);
    }

    void createRanges_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("anchor");
        QTest::addColumn<double>("current");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // Both ends snap to the nearest five minutes: 542 to 540 and 598 to 600.
        QTest::newRow("drag down") << 1440 << 542.0 << 598.0 << 540 << 600;
        QTest::newRow("halves away from zero") << 1440 << 597.4 << 598.6 << 595 << 600;
        // Both ends snap to 600; a range is at least five minutes long, so the end moves to 605.
        QTest::newRow("click") << 1440 << 601.0 << 601.0 << 600 << 605;
        QTest::newRow("half rounds up") << 1440 << 602.5 << 602.5 << 605 << 610;
        // Both ends snap to 1440, the day's last minute. There is no room after it, so the start
        // moves back instead.
        QTest::newRow("end of day") << 1440 << 1439.0 << 1439.5 << 1435 << 1440;
        // Dragging upwards puts the anchor at the end; the range still runs from the earlier to
        // the later minute.
        QTest::newRow("drag up") << 1440 << 1300.0 << 1200.0 << 1200 << 1300;
        QTest::newRow("negative") << 1440 << -30.0 << -10.0 << 0 << 5;
        // The limit is the length passed in, here that of a 23-hour day, not a fixed 1440.
        QTest::newRow("past the end") << 1380 << 1370.0 << 1500.0 << 1370 << 1380;
        // Such values must be limited before they become int, because converting a double outside
        // int's range is undefined in C++.
        QTest::newRow("huge") << 1440 << -1e300 << 1e300 << 0 << 1440;
        // NaN fails every ordering comparison, so a plain clamp may let it through. The expected
        // range is the day's first five minutes, not 0 to 30.
        QTest::newRow("not a number") << 1440 << qQNaN() << 30.0 << 0 << 5;
    }

    void createRanges()
    {
        QFETCH(int, length);
        QFETCH(double, anchor);
        QFETCH(double, current);
        QFETCH(int, start);
        QFETCH(int, end);
        QCOMPARE(createRange(length, anchor, current), (MinuteRange {start, end}));
    }

    void timeRanges_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("expected");
        QTest::newRow("24-hour") << "10:00"
                                 << "11:30"
                                 << "10:00\u201311:30";
        // Both texts end in "0", and that must stay: only a shared AM or PM may be dropped from
        // the first time.
        QTest::newRow("padded") << "09:00"
                                << "10:30"
                                << "09:00\u201310:30";
        QTest::newRow("same period") << "9:00 AM"
                                     << "9:30 AM"
                                     << "9:00\u20139:30 AM";
        QTest::newRow("periods differ") << "11:30 AM"
                                        << "12:15 PM"
                                        << "11:30 AM\u201312:15 PM";
        // The narrow no-break space before AM goes together with it, so no gap is left before the
        // dash.
        QTest::newRow("narrow space") << "9:00\u202fAM"
                                      << "10:30\u202fAM"
                                      << "9:00\u201310:30\u202fAM";
        // Here the period stands in front of the time, and both times keep it.
        QTest::newRow("period first") << "\u4e0a\u53489:00"
                                      << "\u4e0a\u534810:00"
                                      << "\u4e0a\u53489:00\u2013\u4e0a\u534810:00";
    }

    void timeRanges()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, expected);
        QCOMPARE(timeRange(start, end), expected);
    }

    void changeSummaries()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // The clock and the day label are passed to changeSummary as functions, so the expected
        // texts do not depend on the machine's zone or on real day names.
        const auto clock = [](qint64 instant) {
            return QLocale(QStringLiteral("en_US"))
                .toString(QDateTime::fromSecsSinceEpoch(instant, QTimeZone::utc()).time(), QStringLiteral("h:mm AP"));
        };
        const auto label = [this](const QString &key) {
            // 2025-03-04 is a Tuesday, weekday 2. Other days show their key, which makes it plain
            // which day was asked for.
            return QStringLiteral("Day %1").arg(utc.weekday(key) == 2 ? QStringLiteral("Tue") : key);
        };
        const auto summary = [&](Change change, const std::optional<TimeEntry> &before, const TimeEntry &after,
                                 bool roundDown = false) {
            return changeSummary(change, before, after, at(12, 0), roundDown, utc, clock, label);
        };
        const auto billed = [](TimeEntry e, qint64 rate) {
            e.billable = true;
            e.rateCents = rate;
            e.currency = QStringLiteral("USD");
            return e;
        };

        // An hour and a half at 6000 cents an hour is 9000 cents, the +$90.00 below.
        const TimeEntry added = billed(entry("a", at(9, 0), at(10, 30)), 6000);
        QCOMPARE(summary(Change::Added, std::nullopt, added),
            QStringLiteral("Added \u00b7 Day Tue 9:00\u201310:30 AM \u00b7 1:30 \u00b7 +$90.00"));

        // Same length, same day: no money part, no day label.
        const TimeEntry before = billed(entry("a", at(9, 0), at(10, 0)), 6000);
        const TimeEntry moved = billed(entry("a", at(11, 0), at(12, 0)), 6000);
        QCOMPARE(summary(Change::Moved, before, moved),
            QStringLiteral("Moved \u00b7 9:00\u201310:00 AM \u2192 11:00 AM\u201312:00 PM"));
        // With no earlier state there is no arrow: the new time stands alone with its day, and its
        // whole worth counts as gained.
        QCOMPARE(summary(Change::Moved, std::nullopt, moved),
            QStringLiteral("Moved \u00b7 Day Tue 11:00 AM\u201312:00 PM \u00b7 +$60.00"));

        // Another day: both sides carry their day labels.
        TimeEntry tomorrow = before;
        tomorrow.startAt += 86400;
        tomorrow.endAt = *tomorrow.endAt + 86400;
        QCOMPARE(summary(Change::Moved, before, tomorrow),
            QStringLiteral("Moved \u00b7 Day Tue 9:00\u201310:00 AM \u2192 Day 2025-03-05 9:00\u201310:00 AM"));

        const TimeEntry longer = billed(entry("a", at(9, 0), at(10, 30)), 6000);
        QCOMPARE(summary(Change::Resized, before, longer),
            QStringLiteral("Resized \u00b7 9:00\u201310:00 AM \u2192 9:00\u201310:30 AM \u00b7 1:00 \u2192 1:30 "
                           "\u00b7 +$30.00"));
        // 60 - 90 dollars. The minus here is the sign U+2212, not the hyphen that formatMoney
        // writes.
        QCOMPARE(summary(Change::Resized, longer, before),
            QStringLiteral("Resized \u00b7 9:00\u201310:30 AM \u2192 9:00\u201310:00 AM \u00b7 1:30 \u2192 1:00 "
                           "\u00b7 \u2212$30.00"));
        TimeEntry unbilled = longer;
        unbilled.billable = false;
        // When the new state is not billable the money part is left out altogether; it does not
        // read as a loss of $60.00.
        QCOMPARE(summary(Change::Resized, before, unbilled),
            QStringLiteral("Resized \u00b7 9:00\u201310:00 AM \u2192 9:00\u201310:30 AM \u00b7 1:00 \u2192 1:30"));
        // A before that was not billed counts as nothing.
        TimeEntry wasFree = before;
        wasFree.rateCents.reset();
        QVERIFY(summary(Change::Resized, wasFree, longer).endsWith(QStringLiteral(" \u00b7 +$90.00")));

        // Rounding down per entry: 59 seconds at 100 cents an hour is 1 cent, not 2.
        const TimeEntry cent = billed(entry("c", at(9, 0), at(9, 0, 59)), 100);
        // 59 * 100 / 3600 is 1.64 cents.
        QVERIFY(summary(Change::Added, std::nullopt, cent).endsWith(QStringLiteral("+$0.02")));
        QVERIFY(summary(Change::Added, std::nullopt, cent, true).endsWith(QStringLiteral("+$0.01")));

        // A running entry ends "now" and counts up to now (12:00).
        const TimeEntry running = billed(entry("r", at(11, 0), std::nullopt), 6000);
        QCOMPARE(summary(Change::Moved, std::nullopt, running),
            QStringLiteral("Moved \u00b7 Day Tue 11:00 AM\u2013now \u00b7 +$60.00"));

        // Instants far outside real dates give the longest duration, not an overflow.
        const TimeEntry absurd
            = entry("x", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
        // The largest qint64 in seconds, divided by 3600, is 2562047788015215 hours and 30
        // minutes. End minus start would not fit that type, so the length has to stop at its
        // limit.
        QVERIFY(summary(Change::Added, std::nullopt, absurd).endsWith(QStringLiteral(" \u00b7 2562047788015215:30")));
    }

    void scrollHours_data()
    {
        QTest::addColumn<QString>("blocks"); // "start end, ..." in minutes
        QTest::addColumn<int>("hour");
        QTest::newRow("nothing") << "" << 7;
        // The block runs from 6:30 to 7:30, so it is still in view when the day opens at seven.
        QTest::newRow("across seven") << "390 450" << 7;
        // The earliest block decides, not the first in the list. 345 to 375 is over before seven,
        // so the view starts at its hour: 345 / 60 is 5.
        QTest::newRow("early and late") << "1200 1260, 345 375" << 5;
        QTest::newRow("from seven in the evening") << "1140 1200" << 19;
        // Ending exactly at 420 leaves nothing to see from seven on, so the view moves up to six.
        QTest::newRow("ends at seven") << "360 420" << 6;
        QTest::newRow("just after midnight") << "0 30" << 0;
    }

    void scrollHours()
    {
        QFETCH(QString, blocks);
        QFETCH(int, hour);
        std::vector<Segment> segments;
        // Skipping empty parts makes an empty text mean no blocks; otherwise the one empty part
        // would have no second field to read.
        for (const QString &part : blocks.split(u',', Qt::SkipEmptyParts)) {
            const QStringList f = part.trimmed().split(u' ');
            segments.push_back(block("x", f[0].toDouble(), f[1].toDouble()));
        }
        QCOMPARE(scrollHour(segments), hour);
    }
};

QTEST_GUILESS_MAIN(CalendarMathTest)
#include "tst_calendar_math.moc"
