/*
 * Paints the rounded card behind a scrolling canvas, cuts a child to its corners and builds a
 * scroll area that lets the card show through. The functions share no state, so their curves line
 * up only when given the same radius.
 */
#include "calendar/CalendarCard.h"

#include "calendar/BlockPainter.h"
#include "controls/Theme.h"
#include "controls/ThinScrollBar.h"

#include <QPainter>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <cmath>

void paintCalendarCard(
    QPainter &p, const QRectF &rect, double radius, const DynColor &fill, double opacity, const QRectF &exposed)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // An empty or null `exposed` means the whole card, not nothing.
    const QRectF part = exposed.isValid() ? rect & exposed : rect;
    BlockPainter::fillShape(p, rect, {radius, radius}, withOpacity(colorOf(fill), opacity), part);
    // fillBorder takes no part of its own, so this clip confines it.
    p.setClipRect(part, Qt::IntersectClip);
    // The half-point hairline inside the edge.
    BlockPainter::fillBorder(p, rect, {radius, radius}, 0.5, colorOf(palette::wash7));
    p.restore();
}

void clipToCard(QWidget *widget, double radius, double inset, bool topCorners)
{
    // Keeps the inner curve parallel to the card's: radius 12 with inset 2 gives 10. An inset
    // beyond the radius gives square corners.
    const double r = std::max(0.0, radius - inset);
    const QRectF area(QPointF(0, 0), QSizeF(widget->size()));
    const QPainterPath shape = BlockPainter::blockShape(area, {topCorners ? r : 0.0, r});
    // The mask fits only the widget's present size, so a resize needs another call.
    widget->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

QScrollArea *canvasScrollArea(QWidget *canvas, QWidget *parent, double cardRadius)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeThin(scroll->verticalScrollBar(), int(std::ceil(cardRadius)));
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(canvas);
    // setWidget turns the canvas's background on; the card shows through instead.
    canvas->setAutoFillBackground(false);
    return scroll;
}
