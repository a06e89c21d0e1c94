/*
 * Turns a block's rectangle and grips into its resize zones and handles, turns a drag preview into
 * the look and text of its ghost, and remembers where a context click fell. The functions of the
 * namespace keep nothing between calls, so a zone and its handle match as long as both get the
 * same rectangle and grips. Only ContextClick has state, and each recorded press replaces or
 * clears it.
 */
#include "calendar/DragVisuals.h"

#include "domain/ClockTexts.h"
#include "domain/Durations.h"

#include <algorithm>

namespace DragVisuals {

namespace {

constexpr double handleHeight = 5;

// Anything but Top reads the bottom reach, so this alone does not tell whether the edge has a
// grip; offers() does.
double reachOf(const CalendarMath::Grips &grips, CalendarMath::Grip edge)
{
    return edge == CalendarMath::Grip::Top ? grips.reachTop : grips.reachBottom;
}

// Move is neither edge and gives false, so gripZone() and handleShown() accept any grip.
bool offers(const CalendarMath::Grips &grips, CalendarMath::Grip edge)
{
    return edge == CalendarMath::Grip::Top ? grips.top : edge == CalendarMath::Grip::Bottom && grips.bottom;
}

} // namespace

std::optional<QRectF> gripZone(const QRectF &block, const CalendarMath::Grips &grips, CalendarMath::Grip edge)
{
    if (!offers(grips, edge))
        return std::nullopt;
    const double reach = reachOf(grips, edge);
    const double height = grips.depth + reach;
    // With the top at 100, a reach of 4 and a depth of 6, the band runs from 96 to 106.
    if (edge == CalendarMath::Grip::Top)
        return QRectF(block.left(), block.top() - reach, block.width(), height);
    return QRectF(block.left(), block.bottom() - grips.depth, block.width(), height);
}

bool handleShown(const CalendarMath::Grips &grips, CalendarMath::Grip edge, bool hovered, bool ghosted)
{
    return offers(grips, edge) && grips.depth + reachOf(grips, edge) > 0 && hovered && !ghosted;
}

QRectF gripHandle(const QRectF &block, const CalendarMath::Grips &grips, CalendarMath::Grip edge, bool active)
{
    const double width = active ? 30 : 22;
    const double reach = reachOf(grips, edge);
    // The distance from the band's outer end to the handle's centre. With a depth, c equals the
    // reach and the centre falls on the edge; with none and a reach of 8, it lies 4 outside.
    const double c = grips.depth > 0 ? reach : reach / 2;
    const double left = block.center().x() - width / 2;
    if (edge == CalendarMath::Grip::Top)
        return QRectF(left, block.top() - reach + c - handleHeight / 2, width, handleHeight);
    return QRectF(left, block.bottom() + reach - c + handleHeight / 2 - handleHeight, width, handleHeight);
}

Ghost ghost(const BlockDrag::Preview &preview, qint64 dayStart, double pxPerMinute, const Days &days)
{
    Ghost g;
    const bool creating = preview.kind == BlockDrag::Kind::Create;
    // A floor for short spans: 5 minutes at 1 pixel each would be 5 high and become 10. The label
    // still tells the real times.
    g.height = std::max((preview.end - preview.start) * pxPerMinute, 10.0);
    g.dashed = creating;
    g.fillOpacity = creating ? 0.16 : 0.3;
    g.labelTopInset = preview.kind == BlockDrag::Kind::ResizeStart ? 6 : 3;
    // Preview minutes count from dayStart, so minute 90 is 5400 seconds after it; the zone then
    // turns that moment into a clock time.
    const qint64 start = dayStart + qint64(preview.start) * 60;
    const qint64 end = dayStart + qint64(preview.end) * 60;
    g.label = clockTime(start, days.timeZone()) + QStringLiteral(" \u2013 ") + clockTime(end, days.timeZone())
        + QStringLiteral(" \u00b7 ") + formatDuration(end - start);
    if (preview.kind == BlockDrag::Kind::ResizeStart)
        g.handleEdge = CalendarMath::Grip::Top;
    else if (preview.kind == BlockDrag::Kind::ResizeEnd)
        g.handleEdge = CalendarMath::Grip::Bottom;
    return g;
}

} // namespace DragVisuals

void ContextClick::record(QPointF point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool inside)
{
    const bool contextPress = button == Qt::RightButton || modifiers.testFlag(Qt::ControlModifier);
    // A context press outside the visible part clears the point too, so an older one is not kept.
    if (contextPress && inside)
        m_point = point;
    else
        m_point.reset();
}
