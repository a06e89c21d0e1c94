#include "calendar/CanvasDamage.h"

#include <QHash>

#include <algorithm>

namespace CanvasDamage {

namespace {

QRectF gapBand(const BlockDrag::Grid &grid, int col, const DayTimeline::Gap &gap)
{
    const QRectF column = BlockDrag::blockArea(grid, col, 0).adjusted(-grid.inset, 0, grid.inset, 0);
    const double top = (double(gap.start - grid.days[size_t(col)].start) / 60 - grid.firstMinute) * grid.pxPerMinute;
    const double bottom = (double(gap.end - grid.days[size_t(col)].start) / 60 - grid.firstMinute) * grid.pxPerMinute;
    return QRectF(column.left(), top, column.width(), std::max(bottom - top, grid.gapMinHeight));
}

bool sameColumns(const BlockDrag::Grid &a, const BlockDrag::Grid &b)
{
    if (a.days.size() != b.days.size() || a.width != b.width || a.pxPerMinute != b.pxPerMinute
        || a.firstMinute != b.firstMinute || a.inset != b.inset || a.laneSpacing != b.laneSpacing
        || a.gapMinHeight != b.gapMinHeight)
        return false;
    for (size_t i = 0; i < a.days.size(); ++i) {
        if (a.days[i].start != b.days[i].start || a.days[i].length != b.days[i].length)
            return false;
    }
    return true;
}

} // namespace

std::optional<std::vector<QRectF>> changes(const BlockDrag::Grid &before, const BlockDrag::Grid &after, double margin)
{
    if (!sameColumns(before, after))
        return std::nullopt;
    std::vector<QRectF> rects;
    const auto add = [&](const QRectF &r) { rects.push_back(r.adjusted(-margin, -margin, margin, margin)); };
    for (size_t c = 0; c < before.days.size(); ++c) {
        const int col = int(c);
        const BlockDrag::Grid::Day &was = before.days[c];
        const BlockDrag::Grid::Day &now = after.days[c];
        if (was.segments != now.segments) {
            QHash<QString, const CalendarMath::Segment *> earlier;
            for (const CalendarMath::Segment &s : was.segments)
                earlier.insert(s.entry.id, &s);
            for (const CalendarMath::Segment &s : now.segments) {
                const CalendarMath::Segment *old = earlier.take(s.entry.id);
                if (old && *old == s)
                    continue;
                add(BlockDrag::blockRect(after, col, s));
                if (old)
                    add(BlockDrag::blockRect(before, col, *old));
            }
            for (const CalendarMath::Segment *gone : std::as_const(earlier))
                add(BlockDrag::blockRect(before, col, *gone));
        }
        if (was.gaps != now.gaps) {
            for (const DayTimeline::Gap &g : was.gaps) {
                if (std::find(now.gaps.begin(), now.gaps.end(), g) == now.gaps.end())
                    add(gapBand(before, col, g));
            }
            for (const DayTimeline::Gap &g : now.gaps) {
                if (std::find(was.gaps.begin(), was.gaps.end(), g) == was.gaps.end())
                    add(gapBand(after, col, g));
            }
        }
    }
    return rects;
}

} // namespace CanvasDamage
