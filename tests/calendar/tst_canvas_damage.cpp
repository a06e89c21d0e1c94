// What a canvas repaints when its drawing changes by itself (the clock's
// tick, a sync): only the blocks and gaps drawn differently, each where it
// was and where it is; everything when the columns themselves changed.
#include "calendar/CanvasDamage.h"

#include <QTest>

#include <tuple>

namespace {

constexpr qint64 day = 1709596800; // 2024-03-05 00:00 UTC

CalendarMath::Segment segment(const QString &id, double start, double end, int lane = 0, int lanes = 1)
{
    CalendarMath::Segment s;
    s.entry.id = id;
    s.entry.startAt = day + qint64(start * 60);
    s.entry.endAt = day + qint64(end * 60);
    s.start = start;
    s.end = end;
    s.hasStart = s.hasEnd = true;
    s.lane = lane;
    s.lanes = lanes;
    return s;
}

// Two columns of 100 points at 46 points an hour, as the calendar draws them.
BlockDrag::Grid grid(std::vector<CalendarMath::Segment> first, std::vector<DayTimeline::Gap> gaps = {})
{
    BlockDrag::Grid g;
    g.days = {{day, 1440, std::move(first), std::move(gaps)}, {day + 86400, 1440, {segment("other", 600, 660)}, {}}};
    g.width = 200;
    g.pxPerMinute = 46.0 / 60;
    g.inset = 2;
    g.laneSpacing = 2;
    g.gapMinHeight = 14;
    return g;
}

} // namespace

Q_DECLARE_METATYPE(BlockDrag::Grid)

class CanvasDamageTest : public QObject {
    Q_OBJECT

private slots:
    void changes_data()
    {
        QTest::addColumn<BlockDrag::Grid>("before");
        QTest::addColumn<BlockDrag::Grid>("after");
        QTest::addColumn<QList<QRectF>>("rects");

        const auto a = segment("a", 540, 600); // 9:00-10:00: y 414 to 460
        QTest::newRow("nothing changed") << grid({a}) << grid({a}) << QList<QRectF> {};
        // A running block grew by a minute: where it was and where it is.
        QTest::newRow("a block grew") << grid({a}) << grid({segment("a", 540, 601)})
                                      << QList<QRectF> {QRectF(2, 414, 96, 46 + 46.0 / 60), QRectF(2, 414, 96, 46)};
        QTest::newRow("a block came") << grid({}) << grid({a}) << QList<QRectF> {QRectF(2, 414, 96, 46)};
        QTest::newRow("a block went") << grid({a}) << grid({}) << QList<QRectF> {QRectF(2, 414, 96, 46)};
        // A new overlap puts both blocks into lanes: both are drawn again.
        const auto b = segment("b", 570, 630, 1, 2);
        QTest::newRow("lanes changed") << grid({a}) << grid({segment("a", 540, 600, 0, 2), b})
                                       << QList<QRectF> {
                                              QRectF(2, 414, 47, 46), QRectF(2, 414, 96, 46), QRectF(51, 437, 47, 46)};
        // A trailing gap grew: the whole width of its column, at least 14 tall.
        QTest::newRow("a gap grew") << grid({a}, {{day + 36000, day + 36300}})
                                    << grid({a}, {{day + 36000, day + 36360}})
                                    << QList<QRectF> {QRectF(0, 460, 100, 14), QRectF(0, 460, 100, 14)};
    }

    void changes()
    {
        QFETCH(BlockDrag::Grid, before);
        QFETCH(BlockDrag::Grid, after);
        QFETCH(QList<QRectF>, rects);
        const std::optional<std::vector<QRectF>> damage = CanvasDamage::changes(before, after, 0);
        QVERIFY(damage);
        QList<QRectF> got(damage->begin(), damage->end());
        const auto order = [](const QRectF &l, const QRectF &r) {
            return std::make_tuple(l.x(), l.y(), l.width(), l.height())
                < std::make_tuple(r.x(), r.y(), r.width(), r.height());
        };
        std::sort(got.begin(), got.end(), order);
        std::sort(rects.begin(), rects.end(), order);
        QCOMPARE(got.size(), rects.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            QVERIFY2(std::abs(got[i].x() - rects[i].x()) < 0.01 && std::abs(got[i].y() - rects[i].y()) < 0.01
                    && std::abs(got[i].width() - rects[i].width()) < 0.01
                    && std::abs(got[i].height() - rects[i].height()) < 0.01,
                qPrintable(QStringLiteral("rect %1").arg(i)));
        }
    }

    void aMarginWidensEveryRect()
    {
        const std::optional<std::vector<QRectF>> damage
            = CanvasDamage::changes(grid({}), grid({segment("a", 540, 600)}), 16);
        QVERIFY(damage);
        QCOMPARE(damage->size(), size_t(1));
        QCOMPARE(damage->front(), QRectF(2 - 16, 414 - 16, 96 + 32, 46 + 32));
    }

    void otherColumnsRepaintEverything()
    {
        BlockDrag::Grid wider = grid({});
        wider.width = 300;
        QVERIFY(!CanvasDamage::changes(grid({}), wider, 0));
        BlockDrag::Grid nextWeek = grid({});
        nextWeek.days[0].start += 7 * 86400;
        QVERIFY(!CanvasDamage::changes(grid({}), nextWeek, 0));
        BlockDrag::Grid oneDay = grid({});
        oneDay.days.pop_back();
        QVERIFY(!CanvasDamage::changes(grid({}), oneDay, 0));
    }
};

QTEST_MAIN(CanvasDamageTest)
#include "tst_canvas_damage.moc"
