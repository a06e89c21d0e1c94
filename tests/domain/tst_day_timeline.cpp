/*
 * Checks how DayTimeline::gaps turns a day's time entries into the stretches between them that no
 * entry covers. Each data row gives entries, a value for now and a flag for the trailing gap, and
 * the result must match a list of start and end instants exactly, in order. The helpers build
 * instants on one fixed day, so the rows don't depend on the real clock. A separate test passes
 * its own length limits instead of the defaults.
 */
#include "domain/DayTimeline.h"

#include <QTest>

namespace {

using Gap = DayTimeline::Gap;
using Gaps = std::vector<Gap>;

// 2025-06-02 at the given clock time, in UTC for simplicity.
constexpr qint64 at(int hour, int minute = 0, int second = 0)
{
    return 1'748'822'400 + hour * 3600 + minute * 60 + second;
}

// An empty end stands for an entry that is still running. For a deleted one only the presence of
// deletedAt is of interest here, so 1 serves as its value.
TimeEntry span(qint64 start, std::optional<qint64> end, bool deleted = false)
{
    TimeEntry e;
    e.startAt = start;
    e.endAt = end;
    if (deleted)
        e.deletedAt = 1;
    return e;
}

} // namespace

namespace QTest {
// QCOMPARE calls this to print both lists when they differ. Qt Test releases the returned text
// with delete[], which is why it is copied with qstrdup.
template <> char *toString(const Gaps &gaps)
{
    QByteArray text;
    for (const Gap &g : gaps)
        text += QByteArray::number(g.start) + "-" + QByteArray::number(g.end) + " ";
    return qstrdup(text.constData());
}
} // namespace QTest

class DayTimelineTest : public QObject {
    Q_OBJECT

private slots:
    void gaps_data()
    {
        QTest::addColumn<std::vector<TimeEntry>>("entries");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<Gaps>("expected");
        const qint64 evening = at(20);

        QTest::newRow("four minutes is too short")
            << std::vector {span(at(9), at(10)), span(at(10, 4), at(11))} << evening << false << Gaps {};
        // The shortest gap is inclusive: 10:00 to 10:05 is 300 seconds and counts. The entries are
        // also given latest first, so the result can't depend on their order.
        QTest::newRow("five minutes counts") << std::vector {span(at(10, 5), at(11)), span(at(9), at(10))} << evening
                                             << false << Gaps {{at(10), at(10, 5)}};
        // The 10:00 to 11:00 entry lies inside the first one. Its end must not pull the covered
        // time back from 12:00 to 11:00, or the gap would start an hour early.
        QTest::newRow("nested entry keeps the cursor") << std::vector {span(at(9), at(12)), span(at(10), at(11)),
            span(at(13), at(14))} << evening << false << Gaps {{at(12), at(13)}};
        QTest::newRow("overlapping and touching")
            << std::vector {span(at(9), at(10)), span(at(9, 30), at(11)), span(at(11), at(12))} << evening << false
            << Gaps {};
        QTest::newRow("running entry ends now")
            << std::vector {span(at(9), std::nullopt), span(at(11), at(12))} << at(11, 30) << false << Gaps {};
        QTest::newRow("nothing before the first entry")
            << std::vector {span(at(9), at(10))} << evening << false << Gaps {};
        QTest::newRow("trailing 40 minutes") << std::vector {span(at(9), at(10)), span(at(11), at(12))} << at(12, 40)
                                             << true << Gaps {{at(10), at(11)}, {at(12), at(12, 40)}};
        QTest::newRow("trailing 4 minutes") << std::vector {span(at(9), at(12))} << at(12, 4) << true << Gaps {};
        QTest::newRow("trailing exactly 3 hours")
            << std::vector {span(at(9), at(12))} << at(15) << true << Gaps {{at(12), at(15)}};
        // The upper limit on the trailing gap is inclusive too: 10800 seconds pass in the row
        // above, 10801 drop the gap entirely instead of shortening it.
        QTest::newRow("trailing a second over 3 hours")
            << std::vector {span(at(9), at(12))} << at(15, 0, 1) << true << Gaps {};
        // The entry running since 8:00 covers everything up to now, so the 40 minutes after 10:00
        // are not free.
        QTest::newRow("trailing with a running entry")
            << std::vector {span(at(9), at(10)), span(at(8), std::nullopt)} << at(10, 40) << true << Gaps {};
        QTest::newRow("past day: no trailing gap")
            << std::vector {span(at(9), at(12))} << at(12, 40) << false << Gaps {};
        // The deleted hour from 10:00 doesn't split the gap that ends at 12:00, and the deleted
        // running entry doesn't cover the time after 13:00.
        QTest::newRow("deleted entries neither open nor close")
            << std::vector {span(at(9), at(10)), span(at(10), at(11), true), span(at(12), at(13)),
                   span(at(13), std::nullopt, true)}
            << at(13, 30) << true << Gaps {{at(10), at(12)}, {at(13), at(13, 30)}};
        QTest::newRow("only deleted") << std::vector {span(at(9), at(10), true)} << at(10, 30) << true << Gaps {};
        QTest::newRow("no entries") << std::vector<TimeEntry> {} << at(10) << true << Gaps {};
        // The distance between these two entries doesn't fit in a signed 64-bit number, yet the
        // gap must still be reported.
        QTest::newRow("absurd instants")
            << std::vector {span(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min() + 1),
                   span(std::numeric_limits<qint64>::max() - 1, std::numeric_limits<qint64>::max())}
            << std::numeric_limits<qint64>::max() << true
            << Gaps {{std::numeric_limits<qint64>::min() + 1, std::numeric_limits<qint64>::max() - 1}};
    }
    void gaps()
    {
        QFETCH(std::vector<TimeEntry>, entries);
        QFETCH(qint64, now);
        QFETCH(bool, trailing);
        QFETCH(Gaps, expected);
        QCOMPARE(DayTimeline::gaps(entries, now, trailing), expected);
    }

    // The last two arguments replace the default limits: the shortest gap that counts, then the
    // longest trailing gap. With 60 and 60, the trailing 120 seconds at 11:02 are dropped and the
    // 60 at 11:01 are kept; a minimum of 61 drops both one-minute gaps.
    void limitsAreTheCallers()
    {
        const std::vector entries {span(at(9), at(10)), span(at(10, 1), at(11))};
        QCOMPARE(DayTimeline::gaps(entries, at(11, 2), true, 60, 60), (Gaps {{at(10), at(10, 1)}}));
        QCOMPARE(
            DayTimeline::gaps(entries, at(11, 1), true, 60, 60), (Gaps {{at(10), at(10, 1)}, {at(11), at(11, 1)}}));
        QCOMPARE(DayTimeline::gaps(entries, at(11, 1), true, 61, 3600), Gaps {});
    }
};

QTEST_APPLESS_MAIN(DayTimelineTest)
#include "tst_day_timeline.moc"
