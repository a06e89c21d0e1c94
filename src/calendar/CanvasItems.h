#pragma once

// What a screen reader finds on an entry canvas: every drawn block and gap as
// an item of its own, in reading order (column by column, within a column
// from the top), each under a key that stays the same while the item is
// drawn, so that an element a reader holds keeps meaning the same block or
// gap while the grid is rebuilt around it (each second while a timer runs).

#include "calendar/BlockDrag.h"

#include <QString>

#include <tuple>
#include <variant>
#include <vector>

namespace CanvasItems {

struct Key {
    enum class Kind { Block, Gap };

    Kind kind = Kind::Block;
    int col = 0;
    // A block: its entry (an entry has at most one segment per column).
    QString entryId;
    // A gap: its start, in epoch seconds. Not its end: today's last gap
    // ends at the current second, and gaps of a column never share a start.
    qint64 start = 0;

    friend bool operator==(const Key &, const Key &) = default;
    friend bool operator<(const Key &a, const Key &b)
    {
        return std::tie(a.col, a.kind, a.entryId, a.start) < std::tie(b.col, b.kind, b.entryId, b.start);
    }
};

struct Item {
    Key key;
    std::variant<CalendarMath::Segment, DayTimeline::Gap> drawn;

    const CalendarMath::Segment *block() const { return std::get_if<CalendarMath::Segment>(&drawn); }
    const DayTimeline::Gap *gap() const { return std::get_if<DayTimeline::Gap>(&drawn); }

    friend bool operator==(const Item &, const Item &) = default;
};

Key blockKey(int col, const CalendarMath::Segment &segment);
Key gapKey(int col, const DayTimeline::Gap &gap);

// The grid's blocks (one per segment) and gaps. Within a column by start; a
// gap before a block that starts with it, blocks that start together from
// the leftmost lane.
std::vector<Item> items(const BlockDrag::Grid &grid);

} // namespace CanvasItems
