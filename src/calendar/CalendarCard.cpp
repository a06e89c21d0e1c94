#include "calendar/CalendarCard.h"

#include "calendar/BlockPainter.h"
#include "controls/Theme.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

void paintCalendarCard(QPainter &p, const QRectF &rect, double radius, const DynColor &fill, double opacity)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    p.fillPath(shape, withOpacity(colorOf(fill), opacity));
    p.setClipPath(shape);
    p.strokePath(shape, QPen(colorOf(palette::wash7), 1.0));
    p.restore();
}

void clipToCard(QWidget *widget, double radius, double inset, bool topCorners)
{
    const double r = std::max(0.0, radius - inset);
    const QRectF area(QPointF(0, 0), QSizeF(widget->size()));
    const QPainterPath shape = BlockPainter::blockShape(area, {topCorners ? r : 0.0, r});
    widget->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
