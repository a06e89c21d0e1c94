#pragma once

// What a canvas of day columns repaints when its drawing changes without a
// person touching it (the clock's tick, a sync): only the blocks and gaps
// drawn differently, not the whole week.

#include "calendar/BlockDrag.h"

#include <QRectF>

#include <optional>
#include <vector>

namespace CanvasDamage {

// Where two drawings of the same columns differ, in the grid's space: every
// block or gap that changed, came or went, as its rectangle in both drawings
// (a gap as the full width of its column), widened by `margin` for borders
// and grip handles. None when the columns themselves differ (their number,
// width, days or scale): then everything is drawn again.
std::optional<std::vector<QRectF>> changes(const BlockDrag::Grid &before, const BlockDrag::Grid &after, double margin);

} // namespace CanvasDamage
