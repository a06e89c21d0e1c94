#pragma once

// The geometry and texts around a drag, shared by the week calendar and the
// day timeline: the resize zones and handles of a block, the ghost drawn
// where a dragged or new block would land, and the record of the last
// context click of a canvas. The painting itself is the canvas's.

#include "calendar/BlockDrag.h"
#include "domain/Days.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace DragVisuals {

// The band in which a press grabs a grip: `reach` points outside the edge
// and `depth` inside it; absent when the block offers no grip there.
std::optional<QRectF> gripZone(const QRectF &block, const CalendarMath::Grips &grips, CalendarMath::Grip edge);

// Handles show while the pointer is over the block or one of its zones,
// never on the block being dragged, and only where a zone has any size.
bool handleShown(const CalendarMath::Grips &grips, CalendarMath::Grip edge, bool hovered, bool ghosted);

// The 22 × 5 capsule (30 wide when active), centred on the edge when the
// block has a grab depth, else in the middle of the band outside it.
QRectF gripHandle(const QRectF &block, const CalendarMath::Grips &grips, CalendarMath::Grip edge, bool active);

// The ghost of a preview: where and how it is drawn.
struct Ghost {
    double height = 0; // at least 10
    bool dashed = false; // creating: dashed outline in blue
    double fillOpacity = 0.3;
    double labelTopInset = 3;
    QString label; // "9:00 AM – 10:00 AM · 1:00"
    // The edge being resized carries a handle of its own.
    std::optional<CalendarMath::Grip> handleEdge;
};
Ghost ghost(const BlockDrag::Preview &preview, qint64 dayStart, double pxPerMinute, const Days &days);

} // namespace DragVisuals

// Where the last right click (or Control-click) of a canvas happened, for its
// "Add Time" item; a plain left press forgets it. Linux opens context menus
// on the right button only, but a Control-click is still recorded.
class ContextClick {
public:
    // Every press in the canvas, in canvas coordinates; `inside` tells whether
    // the point lies in the canvas's visible part.
    void record(QPointF point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool inside);
    const std::optional<QPointF> &point() const { return m_point; }

private:
    std::optional<QPointF> m_point;
};
