#include "controls/Background.h"

#include "controls/Theme.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

GlowRadii glowRadii(qreal width)
{
    const qreal base = std::max<qreal>(700, width);
    return {base * 0.5, base * 0.55, base * 0.38};
}

namespace {

void paintGlow(QPainter &p, const QRectF &area, QPointF unit, qreal radius, const QColor &color)
{
    if (radius <= 0)
        return;
    const QPointF centre(area.left() + unit.x() * area.width(), area.top() + unit.y() * area.height());
    QRadialGradient gradient(centre, radius);
    // Fading to the same colour at alpha 0; fading to transparent black would leave a grey fringe.
    QColor clear = color;
    clear.setAlpha(0);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, clear);
    p.fillRect(area, gradient);
}

} // namespace

void paintQuorvaneBackground(QPainter &p, const QRectF &area, ColorScheme scheme)
{
    p.fillRect(area, colorOf(palette::canvas, scheme));
    const GlowRadii radii = glowRadii(area.width());
    paintGlow(p, area, {0.06, 0}, radii.blue, colorOf(palette::glowBlue, scheme));
    paintGlow(p, area, {1, 1}, radii.teal, colorOf(palette::glowTeal, scheme));
    paintGlow(p, area, {0.78, 0}, radii.amber, colorOf(palette::glowAmber, scheme));
}

QuorvaneBackground::QuorvaneBackground(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QuorvaneBackground::paintEvent(QPaintEvent *)
{
    // The glows cost a gradient per pixel: they are drawn once for the size
    // and scheme, and a repaint of a small area (a moving bar, a current-time
    // line on the background) copies its part.
    const ColorScheme scheme = currentScheme();
    const qreal ratio = devicePixelRatioF();
    if (m_drawn.size() != size() * ratio || m_drawnScheme != scheme || m_drawn.devicePixelRatio() != ratio) {
        m_drawn = QPixmap(size() * ratio);
        m_drawn.setDevicePixelRatio(ratio);
        m_drawnScheme = scheme;
        QPainter drawn(&m_drawn);
        paintQuorvaneBackground(drawn, rect(), scheme);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_drawn);
}
