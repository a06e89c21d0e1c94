#pragma once

// The rounded card the day timeline and the week calendar sit on, and the
// clipping of a scrolling child to the card's rounded corners.

#include <QRectF>

class QPainter;
class QScrollArea;
class QWidget;
struct DynColor;

// Fills the card with `fill` at `opacity` and draws its half-point wash7
// hairline inside the edge; only where it meets `exposed`.
void paintCalendarCard(
    QPainter &painter, const QRectF &rect, double radius, const DynColor &fill, double opacity, const QRectF &exposed);

// Cuts `widget` (a child at the card's bottom, `inset` from its edges) to
// the card's rounded corners: the bottom ones, and the top ones too when
// `topCorners`.
void clipToCard(QWidget *widget, double radius, double inset, bool topCorners);

// The vertical scroll area a canvas scrolls in, see-through to the card: no
// frame, no horizontal bar, and no keyboard focus of its own (a click on the
// canvas leaves the keyboard where it was). Its thin bar keeps clear of the
// corners of a card rounded with `cardRadius`.
QScrollArea *canvasScrollArea(QWidget *canvas, QWidget *parent, double cardRadius);
