// Blocks of many sizes painted in one pass: the painter's caches of rounded
// ends and laid-out texts grow and are cleared while a block is being drawn,
// and nothing drawn may depend on what an earlier lookup handed out. Run
// under AddressSanitizer this is where a reference into a cache shows.
#include "calendar/BlockPainter.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// Tuesday 2024-03-05 00:00 UTC.
constexpr qint64 day = 1709596800;

const Days utc {QTimeZone::utc()};

Catalog catalog()
{
    Catalog c;
    Project p;
    p.id = QStringLiteral("p");
    p.name = QStringLiteral("Website relaunch");
    c.projects.insert(p.id, p);
    return c;
}

CalendarMath::Segment segment(int size, bool billable, bool running)
{
    CalendarMath::Segment s;
    s.entry.id = QStringLiteral("e%1").arg(size);
    s.entry.description = QStringLiteral("Design review with the whole team, number %1").arg(size);
    s.entry.projectId = QStringLiteral("p");
    s.entry.billable = billable;
    s.entry.startAt = day + 9 * 3600;
    if (!running)
        s.entry.endAt = day + 9 * 3600 + 60 * (size + 1);
    s.start = 540;
    s.end = 540 + size + 1;
    s.hasStart = size % 3 != 0;
    s.hasEnd = size % 4 != 0;
    return s;
}

} // namespace

class BlockPaintSizesTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        BlockPainter::forgetBlockImages();
    }

    // Every block of a pass is painted where it stands, in its colour,
    // whatever the caches did between its parts.
    void blocksOfManySizesInOnePass()
    {
        const Catalog names = catalog();
        const QColor color(0x2f, 0x6f, 0xd6);
        QImage image(1200, 700, QImage::Format_ARGB32_Premultiplied);
        // Twice: blocks seen once are drawn straight away, seen again they
        // are kept as images.
        for (int pass = 0; pass < 2; ++pass) {
            image.fill(Qt::transparent);
            QPainter p(&image);
            int painted = 0;
            for (const BlockHost host : {BlockHost::Calendar, BlockHost::Timeline}) {
                for (int size = 0; size < 100; ++size) {
                    const bool selected = size % 2 == 0;
                    const bool billable = size % 5 != 0;
                    const bool running = size % 7 == 0;
                    // Sizes and places that all differ: fractional widths,
                    // heights from one point to most of a day.
                    const double width = 4 + size * 1.37;
                    const double height = 1 + size * size * 0.065;
                    const QRectF rect(3 + (painted % 8) * 148.25, 3 + (painted / 8 % 4) * 0.5, width, height);
                    BlockPainter::BlockState state;
                    state.selected = selected;
                    state.hovered = size % 11 == 0;
                    CalendarMath::Grips grips;
                    grips.top = grips.bottom = true;
                    grips.depth = 4;
                    BlockPainter::paintBlock(p, rect, segment(size, billable, running), grips, host, state,
                        color, names, day + 12 * 3600, utc);
                    // The border and the shape alone, at the same sizes and
                    // at widths past half the block.
                    const BlockLook::Shape shape {double(size % 9), double(size % 6)};
                    BlockPainter::fillBorder(p, rect.translated(0, 350), shape, 0.5 + size % 4, color);
                    BlockPainter::fillShape(p, rect.translated(0, 350), shape, color, rect.translated(0, 350));
                    ++painted;
                }
            }
            p.end();
            // The widest blocks show their colour inside: bar at the left,
            // border down the right.
            const int x = int(3 + 7 * 148.25 + 2);
            QVERIFY2(qAlpha(image.pixel(x, 300)) > 0, "the last block's colour bar is painted");
        }
    }
};

QTEST_MAIN(BlockPaintSizesTest)
#include "tst_block_paint_sizes.moc"
