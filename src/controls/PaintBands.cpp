/*
 * Splits tall painting into horizontal strips, either by repeating a caller's paint callback under
 * a moving clip or by filling a plain rectangle piece by piece.
 */
#include "controls/PaintBands.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Few enough lines that no band of a shape reaches a hundred spans.
constexpr double bandHeight = 20;

} // namespace

void paintInBands(QPainter &p, const QRectF &area, const std::function<void()> &paint, const QRectF &visible)
{
    if (area.height() <= bandHeight) {
        paint();
        return;
    }
    // Starting on a whole row keeps the band borders between pixels: a top of 3.4 gives bands from
    // 3, 23, 43. The callback runs once per band, so it must draw the same thing each time.
    for (double y = std::floor(area.top()); y < area.bottom(); y += bandHeight) {
        if (visible.isValid() && (y + bandHeight < visible.top() || y > visible.bottom()))
            continue;
        p.save();
        // Intersecting keeps the caller's own clip in force.
        p.setClipRect(QRectF(area.left() - 1, y, area.width() + 2, bandHeight), Qt::IntersectClip);
        paint();
        p.restore();
    }
}

void fillTall(QPainter &p, const QRectF &rect, const QColor &color)
{
    // A height of 130 is filled as 60, 60 and 10.
    for (double y = rect.top(); y < rect.bottom(); y += 3 * bandHeight)
        p.fillRect(QRectF(rect.left(), y, rect.width(), std::min(3 * bandHeight, rect.bottom() - y)), color);
}
