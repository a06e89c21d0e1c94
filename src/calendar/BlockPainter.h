#pragma once

// The painting of blocks, gaps, grip handles and the drag ghost on the
// canvases of the week calendar and the day timeline. What is drawn comes
// from BlockLook and DragVisuals; these only put it on the canvas, in the
// current scheme's colours. Texts are drawn as they are, never as markup.

#include "calendar/BlockDrag.h"
#include "calendar/BlockLook.h"
#include "calendar/DragVisuals.h"
#include "controls/PaintBands.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <functional>
#include <optional>

class QPainter;

namespace BlockPainter {

struct BlockState {
    bool selected = false;
    bool ghosted = false; // the block being dragged: faded, without handles
    bool hovered = false; // the pointer is over the block or one of its grip zones
    std::optional<CalendarMath::Grip> hoveredGrip; // the grip zone under the pointer
};

// A rounded rectangle whose top and bottom corners have radii of their own.
QPainterPath blockShape(const QRectF &rect, const BlockLook::Shape &shape);
// Fills such a shape, or its part inside `part`: the straight middle as
// rectangles, only the rounded ends as a path, so that a tall shape is
// cheap to fill.
void fillShape(
    QPainter &painter, const QRectF &rect, const BlockLook::Shape &shape, const QColor &color, const QRectF &part);
// Its border inside the edge, `width` wide.
void fillBorder(
    QPainter &painter, const QRectF &rect, const BlockLook::Shape &shape, double width, const QColor &color);

// One block: fill, border, colour bar, the labels its height allows, the
// running bar and, under the pointer, the grip handles. Kept as an image
// while nothing it shows changes.
void paintBlock(QPainter &painter, const QRectF &rect, const CalendarMath::Segment &segment,
    const CalendarMath::Grips &grips, BlockHost host, const BlockState &state, const QColor &color,
    const Catalog &catalog, qint64 now, const Days &days);

// Drops the kept images of blocks (they are made again as they are drawn).
void forgetBlockImages();

// The calendar's gap: a dashed outline with "1:30 untracked" from 22 points.
void paintCalendarGap(QPainter &painter, const QRectF &rect, const DayTimeline::Gap &gap);
// The timeline's gap: tinted under the pointer, with a "Fill" button from 22
// points or a small row with a "Fill" label from 13.
void paintTimelineGap(QPainter &painter, const QRectF &rect, const DayTimeline::Gap &gap, bool hovered);
// Where a timeline gap's "Fill" button stands (gaps of 22 points and more).
QRectF fillButtonRect(const QRectF &gapRect);
QString fillButtonTooltip();

// The 22 × 5 (or 30 × 5) capsule of a grip.
void paintGripHandle(QPainter &painter, const QRectF &rect, const QColor &color);

// The ghost of a drag preview across `area`'s width, from `top`.
void paintGhost(
    QPainter &painter, const QRectF &area, double top, const DragVisuals::Ghost &ghost, const QColor &color);

} // namespace BlockPainter
