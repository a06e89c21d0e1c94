#pragma once

// The application's small symbols, painted: no icon theme can be relied on
// (there is none under Xvfb, and desktops differ), and the glyphs must take
// the palette's colours in both schemes.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>

class QPainter;

enum class Glyph {
    magnifier,
    check,
    xmark,
    plus,
    trash,
    lock,
    ellipsis,
    calendar,
    number, // "#"
    dollar, // "$"
    dashedCircle,
    hourglass,
    warning, // a triangle with "!"
    syncArrows,
    checklist,
    chevronLeft,
    chevronRight,
    dayTimeline, // a page with the day's blocks along its left edge
    tableCells,
};

// Paints `glyph` centred in `box` as a symbol of `size` logical pixels (a
// symbol at that font size), in `color`. A heavier weight draws thicker
// strokes, as a bold symbol does.
void paintGlyph(QPainter &painter, Glyph glyph, const QRectF &box, const QColor &color, qreal size,
    QFont::Weight weight = QFont::Normal);

// The glyph as an icon for buttons and actions, `size` pixels square,
// sharp at each screen's scale. Made again when the scheme changes (the
// colour is part of it).
QIcon glyphIcon(Glyph glyph, const QColor &color, qreal size, QFont::Weight weight = QFont::Normal);
