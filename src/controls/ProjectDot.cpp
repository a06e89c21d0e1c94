/*
 * Draws a project's dot and wraps that drawing in a fixed-size widget that lets mouse events
 * through to what lies under it. The widget holds only colour, fill and size; its setters return
 * early on an unchanged value, so repeated calls cost no repaint.
 */
#include "controls/ProjectDot.h"

#include <QPainter>

#include <cmath>

void paintProjectDot(QPainter &p, const QRectF &frame, const QColor &color, bool filled, qreal size)
{
    const QRectF circle(frame.center().x() - size / 2, frame.center().y() - size / 2, size, size);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(circle);
    } else {
        constexpr qreal ring = 1.5;
        p.setPen(QPen(color, ring));
        p.setBrush(Qt::NoBrush);
        // A stroke lies half on each side of its path, so the path moves in by 0.75: at size 8 the
        // ellipse is 6.5 across and the ring's outer edge is 8 again.
        p.drawEllipse(circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    }
    p.restore();
}

ProjectDot::ProjectDot(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ProjectDot::ProjectDot(const QColor &color, bool filled, qreal size, QWidget *parent)
    : ProjectDot(parent)
{
    m_color = color;
    m_filled = filled;
    m_size = size;
}

void ProjectDot::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ProjectDot::setFilled(bool filled)
{
    if (filled == m_filled)
        return;
    m_filled = filled;
    update();
}

void ProjectDot::setDotSize(qreal size)
{
    if (size == m_size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

QSize ProjectDot::sizeHint() const
{
    // Rounded up so that a fractional size is not cut off: 8.5 asks for 9.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void ProjectDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintProjectDot(p, rect(), m_color, m_filled, m_size);
}
