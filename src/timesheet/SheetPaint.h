#pragma once

// Small painting steps the week screen's widgets share: rounded shapes
// filled or outlined inside their edge, one line of text in a palette
// colour, and the soft shadow of a floating bubble.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace sheetPaint {

// uiFont(), made once per size, weight and digits for the screen's painting.
const QFont &font(qreal size, QFont::Weight weight = QFont::Normal, bool monoDigits = false);

void fillRounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color);
// A border `width` wide drawn inside the rounded rectangle's edge.
void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal width);
// One line, elided at the end when it does not fit.
void text(
    QPainter &painter, const QRectF &rect, int flags, const QFont &font, const QColor &color, const QString &text);
// A shadow of `color` spreading `radius` around the rounded rectangle.
void softShadow(QPainter &painter, const QRectF &rect, qreal cornerRadius, qreal radius, const QColor &color);

} // namespace sheetPaint
