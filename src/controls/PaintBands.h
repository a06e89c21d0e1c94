#pragma once

// Qt's raster engine hands every fill of more than about a hundred spans to
// a thread pool: a hundred lines of a plain shape, a third of that when its
// antialiased edges split each line in three. For the shapes of a window
// (cards, rows, fields, the tall shapes of a calendar) starting and waking
// those threads costs more than the fill itself, and far more on a busy or
// virtual machine. These paint a shape band by band instead, each band
// clipped to itself at whole rows, which leaves every pixel as it was.

#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;

// Calls `paint` once a band of `area`, clipped to it; bands outside
// `visible` (when given) are left out.
void paintInBands(QPainter &painter, const QRectF &area, const std::function<void()> &paint, const QRectF &visible = {});
// A plain fill of a tall rectangle, a few bands at a time.
void fillTall(QPainter &painter, const QRectF &rect, const QColor &color);
