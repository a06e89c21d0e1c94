/*
 * Draws the shell's symbols as strokes on a 16 by 16 grid, so one set of coordinates serves each
 * size. paintShellGlyph() maps that grid onto the caller's box, sets the pen and picks the drawing
 * helper; the tray icon and both widgets go through it. The helpers rely on that pen and transform
 * being in place. The widgets look up their colour at each paint, so a repaint is enough to take
 * on a new one.
 */
#include "shell/ShellGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

constexpr qreal grid = 16;

void stopwatch(QPainter &p, bool filled, const QColor &color)
{
    const QRectF face(2.5, 3.5, 11, 11);
    p.drawLine(QPointF(6.5, 1.2), QPointF(9.5, 1.2)); // the crown
    p.drawLine(QPointF(8, 1.2), QPointF(8, 3.5));
    p.drawLine(QPointF(12.6, 3.9), QPointF(13.6, 4.9)); // the side button
    if (filled) {
        p.save();
        p.setBrush(color);
        p.drawEllipse(face);
        p.restore();
        // The hand cut out of the filled face.
        p.save();
        // Clear mode turns the pixels under the stroke transparent, whatever the pen's colour.
        // This needs a target with an alpha channel, such as trayIcon()'s pixmaps.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawLine(QPointF(8, 9), QPointF(8, 5.8));
        p.restore();
        return;
    }
    p.drawEllipse(face);
    p.drawLine(QPointF(8, 9), QPointF(8, 5.8));
}

void window(QPainter &p)
{
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
    p.drawLine(QPointF(1.5, 5.5), QPointF(14.5, 5.5));
    // The pen's round cap makes each point a dot as wide as the stroke.
    for (qreal x : {3.6, 5.4, 7.2})
        p.drawPoint(QPointF(x, 4));
}

void gear(QPainter &p)
{
    QPainterPath teeth;
    const int count = 8;
    // Sixteen corners, 22.5 degrees apart, alternate between radius 6.6 and 5.0: i = 0 gives
    // (14.6, 8), i = 4 gives (8, 14.6).
    for (int i = 0; i < count * 2; ++i) {
        const qreal a = M_PI * i / count;
        const qreal r = i % 2 == 0 ? 6.6 : 5.0;
        const QPointF at(8 + r * std::cos(a), 8 + r * std::sin(a));
        if (i == 0)
            teeth.moveTo(at);
        else
            teeth.lineTo(at);
    }
    teeth.closeSubpath();
    p.drawPath(teeth);
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
}

void power(QPainter &p)
{
    // A ring open at the top, where the bar goes through.
    const QRectF circle(2.5, 3, 11, 11);
    QPainterPath arc;
    // Angles run counter-clockwise from three o'clock: the arc goes from 125 to 415, which is 55,
    // and leaves a gap of 70 degrees centred on the top at 90.
    arc.arcMoveTo(circle, 125);
    arc.arcTo(circle, 125, 290);
    p.drawPath(arc);
    p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
}

} // namespace

void paintShellGlyph(QPainter &p, ShellGlyph glyph, const QRectF &box, const QColor &color, qreal size, qreal stroke)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Points pass through these calls from the last to the first: the grid's centre (8, 8) moves
    // to the origin, is scaled, then lands on the box's centre. The pen scales as well: in the 32
    // pixel tray icon the factor is 28.8 / 16 = 1.8, so a stroke of 1.6 comes out 2.88 pixels
    // wide.
    p.translate(box.center());
    p.scale(size / grid, size / grid);
    p.translate(-grid / 2, -grid / 2);
    p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case ShellGlyph::stopwatch:
        stopwatch(p, false, color);
        break;
    case ShellGlyph::stopwatchFill:
        stopwatch(p, true, color);
        break;
    case ShellGlyph::window:
        window(p);
        break;
    case ShellGlyph::gear:
        gear(p);
        break;
    case ShellGlyph::power:
        power(p);
        break;
    }
    p.restore();
}

QIcon trayIcon(bool running, const QColor &color)
{
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paintShellGlyph(p, running ? ShellGlyph::stopwatchFill : ShellGlyph::stopwatch, QRectF(0, 0, side, side), color,
            side * 0.9, 1.6);
        // The painter has to let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

ShellGlyphButton::ShellGlyphButton(ShellGlyph glyph, qreal symbolSize, const DynColor &color, int side, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_symbolSize(symbolSize)
    , m_color(color)
    , m_side(side)
{
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, and Tab passes the button by.
    setFocusPolicy(Qt::NoFocus);
}

void ShellGlyphButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor color = colorOf(m_color);
    if (isDown() || !isEnabled())
        color = withOpacity(color, 0.45);
    paintShellGlyph(p, m_glyph, rect(), color, m_symbolSize);
}

ShellGlyphView::ShellGlyphView(ShellGlyph glyph, qreal symbolSize, qreal stroke, const DynColor &color, QWidget *parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_symbolSize(symbolSize)
    , m_stroke(stroke)
    , m_color(color)
{
}

QSize ShellGlyphView::sizeHint() const
{
    // Leaves 15 percent of room around the symbol, rounded up: a size of 16 gives 18.4, so 19.
    const int side = int(std::ceil(m_symbolSize * 1.15));
    return {side, side};
}

void ShellGlyphView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintShellGlyph(p, m_glyph, rect(), colorOf(m_color), m_symbolSize, m_stroke);
}
