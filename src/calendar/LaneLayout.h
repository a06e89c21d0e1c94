#pragma once

// Where a day's blocks stand side by side. A block's lane and the lane count
// of its overlap group come from CalendarMath::segments; this only turns them
// into a rectangle. Painting and the drag hit test both use laneRect, so a
// press lands on the block drawn under it.

#include "domain/CalendarMath.h"

#include <QRectF>

#include <vector>

struct LaneFrame {
    double top = 0; // within the layout's bounds
    double height = 0;
    int lane = 0; // 0 = leading
    int lanes = 1; // of the block's overlap group; 0 counts as 1

    friend bool operator==(const LaneFrame &, const LaneFrame &) = default;
};

// The lane's width: (bounds − (lanes − 1) × spacing) ÷ lanes, at least 4.
double laneWidth(int lanes, double boundsWidth, double spacing);

// The block's rectangle inside `bounds`. At the 4-point floor the later lanes
// lie past the trailing edge: the painter clips each column.
QRectF laneRect(const LaneFrame &frame, const QRectF &bounds, double spacing);

// A segment's frame on a canvas whose y = 0 is `firstMinute`, drawn at least
// `minHeight` tall.
LaneFrame laneFrame(const CalendarMath::Segment &segment, double pxPerMinute, double firstMinute, double minHeight);

// The height a layout of these frames needs: the largest top + height, 0 for none.
double laneLayoutHeight(const std::vector<LaneFrame> &frames);
