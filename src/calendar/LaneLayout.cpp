/*
 * Turns a segment's minutes and lane into a LaneFrame, and that frame into a rectangle within
 * given bounds.
 */
#include "calendar/LaneLayout.h"

#include <algorithm>

double laneWidth(int lanes, double boundsWidth, double spacing)
{
    const int n = std::max(1, lanes);
    // Two lanes in 100 points with spacing 2 get (100 - 2) / 2 = 49 each, so laneRect puts lane 1
    // at 49 + 2 = 51. Zero lanes would divide by zero without the clamp above.
    return std::max(4.0, (boundsWidth - (n - 1) * spacing) / n);
}

QRectF laneRect(const LaneFrame &frame, const QRectF &bounds, double spacing)
{
    const double width = laneWidth(frame.lanes, bounds.width(), spacing);
    return QRectF(bounds.left() + (spacing + width) * frame.lane, bounds.top() + frame.top, width, frame.height);
}

LaneFrame laneFrame(const CalendarMath::Segment &segment, double pxPerMinute, double firstMinute, double minHeight)
{
    return {(segment.start - firstMinute) * pxPerMinute,
        std::max((segment.end - segment.start) * pxPerMinute, minHeight), segment.lane, segment.lanes};
}

double laneLayoutHeight(const std::vector<LaneFrame> &frames)
{
    double height = 0;
    for (const LaneFrame &frame : frames)
        height = std::max(height, frame.top + frame.height);
    return height;
}
