#include "calendar/CalendarCard.h"

#include "calendar/BlockPainter.h"
#include "controls/Theme.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

void paintCalendarCard(
    QPainter &p, const QRectF &rect, double radius, const DynColor &fill, double opacity, const QRectF &exposed)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    const QColor color = withOpacity(colorOf(fill), opacity);
    // A one-pixel pen on the edge, of which the inner half shows: the hairline.
    QPainterPath inner;
    inner.addRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
    const QPen hairline(colorOf(palette::wash7), 0.5);
    BlockPainter::inBands(
        p, rect,
        [&] {
            p.fillPath(shape, color);
            p.strokePath(inner, hairline);
        },
        exposed);
    p.restore();
}

void clipToCard(QWidget *widget, double radius, double inset, bool topCorners)
{
    const double r = std::max(0.0, radius - inset);
    const QRectF area(QPointF(0, 0), QSizeF(widget->size()));
    const QPainterPath shape = BlockPainter::blockShape(area, {topCorners ? r : 0.0, r});
    widget->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
