#pragma once

// Small painting steps the week screen's widgets share: rounded shapes
// filled or outlined inside their edge, one line of text in a palette
// colour, and the soft shadow of a floating bubble.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QTextLayout;

namespace sheetPaint {

// uiFont(), made once per size, weight and digits for the screen's painting;
// handed out as a (shared) copy, as a later call may grow the cache.
QFont font(qreal size, QFont::Weight weight = QFont::Normal, bool monoDigits = false);

void fillRounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color);
// A border `width` wide drawn inside the rounded rectangle's edge.
void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal width);
// One line, elided at the end when it does not fit.
void text(
    QPainter &painter, const QRectF &rect, int flags, const QFont &font, const QColor &color, const QString &text);
// A shadow of `color` spreading `radius` around the rounded rectangle.
void softShadow(QPainter &painter, const QRectF &rect, qreal cornerRadius, qreal radius, const QColor &color);

// One line drawn as text() draws it, kept laid out between paints: drawn
// again alike (the same text, font and width) it is neither elided nor
// shaped anew; it is laid out on its second draw. A text that needs more
// than one plain line (a tab or a line break to turn into a space, spaces
// at its ends, lines under or through it) or a right-to-left painter is
// drawn by text() every time. A line made `whole` is drawn as
// QPainter::drawText() draws it instead: never elided, and broken where its
// text breaks.
class Line {
public:
    enum class Fit { elided, whole };
    explicit Line(Fit fit = Fit::elided);
    ~Line();
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;

    void draw(
        QPainter &painter, const QRectF &rect, int flags, const QFont &font, const QColor &color, const QString &text);

private:
    bool layOut(const QString &text, const QFont &font, Qt::LayoutDirection direction);

    Fit m_fit;
    // The elided text, for the text, font and width it was elided from.
    QString m_text;
    QFont m_font;
    qreal m_width = -1;
    QString m_shown;
    // What the painter last drew it with.
    QFont m_paintFont;
    int m_dpi = 0;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    // How often it was drawn alike, and whether it was laid out then.
    enum class Drawn { never, once, laidOut, plainly };
    Drawn m_drawn = Drawn::never;
    // The shown text laid out with the painter's font, or nothing.
    std::unique_ptr<QTextLayout> m_layout;
    qreal m_naturalWidth = 0;
    qreal m_advance = 0;
    qreal m_height = 0;
};

} // namespace sheetPaint
