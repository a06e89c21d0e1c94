/*
 * Paints a clickable title or symbol straight onto the widget, with the size hint and the painting
 * both choosing between the two by whether a glyph is set.
 */
#include "controls/PlainButton.h"

#include "controls/PlainText.h"

#include <QPainter>

#include <cmath>

PlainButton::PlainButton(const QString &title, const QFont &font, const DynColor &color, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    // Not setText alone, which would leave an "&" in the title acting as a shortcut.
    setButtonText(this, title);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PlainButton::PlainButton(
    Glyph glyph, qreal symbolSize, QFont::Weight weight, const DynColor &color, int side, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_symbolSize(symbolSize)
    , m_weight(weight)
    , m_side(side)
    , m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlainButton::setColor(const DynColor &color)
{
    m_color = color;
    // A repaint is enough, as the colour has no part in the size.
    update();
}

QSize PlainButton::sizeHint() const
{
    if (m_glyph)
        return {m_side, m_side};
    // Fractional widths are rounded up so that the title is not clipped.
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
}

void PlainButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Resolved at each paint, not when the colour is set.
    QColor color = colorOf(m_color);
    if (isDown() || !isEnabled())
        color = withOpacity(color, 0.5);
    if (m_glyph) {
        paintGlyph(p, *m_glyph, rect(), color, m_symbolSize, m_weight);
    } else {
        p.setFont(font());
        p.setPen(color);
        // Without the mnemonic flag, drawText shows "&" as it stands.
        p.drawText(rect(), Qt::AlignCenter, text());
    }
}
