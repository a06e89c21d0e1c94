#include "controls/Background.h"

#include "controls/Theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

GlowRadii glowRadii(qreal width)
{
    const qreal base = std::max<qreal>(700, width);
    return {base * 0.5, base * 0.55, base * 0.38};
}

namespace {

// Qt's raster engine hands a fill of more than about 96 rows to its thread
// pool, starting its threads for a window's first frame; a fill is made in
// bands of fewer rows (even at twice the pixel density) so it stays on this
// thread. Each pixel is the same either way.
constexpr int bandRows = 32;

// The glows are drawn at a quarter of the window's size and scaled up where
// painted: gradients this soft look the same (no pixel is more than a step
// or two of a colour channel apart), for a sixteenth of the gradient work and
// no window-sized copy kept, also at every new size while an edge is dragged.
constexpr int glowScale = 4;

template <class Fill> void inBands(const QRect &area, Fill fill)
{
    for (int y = area.top(); y <= area.bottom(); y += bandRows)
        fill(QRect(area.left(), y, area.width(), std::min(bandRows, area.bottom() + 1 - y)));
}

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
    const QRect whole = area.toAlignedRect();
    if (QRectF(whole) != area) {
        p.fillRect(area, gradient);
        return;
    }
    const QBrush brush(gradient);
    inBands(whole, [&](const QRect &band) { p.fillRect(band, brush); });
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

void QuorvaneBackground::paintEvent(QPaintEvent *event)
{
    // The glows cost a gradient per pixel: they are drawn once for the size
    // and scheme, small, and a repaint of a small area (a moving bar, a
    // current-time line on the background) scales up its part.
    const ColorScheme scheme = currentScheme();
    const QSize small((width() + glowScale - 1) / glowScale, (height() + glowScale - 1) / glowScale);
    if (m_drawn.size() != small || m_drawnScheme != scheme || m_drawnFor != size()) {
        m_drawn = QImage(small, QImage::Format_RGB32);
        m_drawnScheme = scheme;
        m_drawnFor = size();
        QPainter drawn(&m_drawn);
        drawn.scale(qreal(small.width()) / width(), qreal(small.height()) / height());
        paintQuorvaneBackground(drawn, rect(), scheme);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole image scaled, clipped to each band: a part of the image as
    // the source would be copied out of it first.
    const QRectF whole(rect());
    for (const QRect &area : event->region()) {
        inBands(area, [&](const QRect &band) {
            p.setClipRect(band);
            p.drawImage(whole, m_drawn);
        });
    }
}
