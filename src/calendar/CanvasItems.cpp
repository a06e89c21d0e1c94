#include "calendar/CanvasItems.h"

#include <algorithm>

namespace CanvasItems {

Key blockKey(int col, const CalendarMath::Segment &segment)
{
    return Key {Key::Kind::Block, col, segment.entry.id, 0};
}

Key gapKey(int col, const DayTimeline::Gap &gap)
{
    return Key {Key::Kind::Gap, col, QString(), gap.start};
}

std::vector<Item> items(const BlockDrag::Grid &grid)
{
    std::vector<Item> all;
    for (size_t c = 0; c < grid.days.size(); ++c) {
        const BlockDrag::Grid::Day &day = grid.days[c];
        const int col = int(c);
        struct Placed {
            double minute = 0;
            int rank = 0; // gaps first, then blocks by lane
            Item item;
        };
        std::vector<Placed> column;
        column.reserve(day.gaps.size() + day.segments.size());
        for (const DayTimeline::Gap &gap : day.gaps)
            column.push_back({double(gap.start - day.start) / 60, -1, Item {gapKey(col, gap), gap}});
        for (const CalendarMath::Segment &segment : day.segments)
            column.push_back({segment.start, segment.lane, Item {blockKey(col, segment), segment}});
        std::stable_sort(column.begin(), column.end(),
            [](const Placed &a, const Placed &b) { return std::tie(a.minute, a.rank) < std::tie(b.minute, b.rank); });
        for (Placed &placed : column)
            all.push_back(std::move(placed.item));
    }
    return all;
}

} // namespace CanvasItems
