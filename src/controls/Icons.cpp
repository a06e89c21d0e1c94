/*
 * Draws each symbol as vector strokes and fills in a fixed 16 by 16 coordinate system and lets the
 * painter's transform bring it to the wanted size and place. paintGlyph sets up that transform and
 * one round pen, then a switch draws the shape; cases that need a fill, a thinner line or dashes
 * change pen and brush for themselves. glyphIcon runs the same painting into one transparent
 * pixmap per screen scale and collects them in a QIcon. No state is kept between calls, so an icon
 * holds the colour it was made with.
 */
#include "controls/Icons.h"

#include "controls/Fonts.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Each glyph is drawn on a 16 × 16 grid, scaled to the symbol size.
constexpr qreal grid = 16;

// Gives the pen width in grid units, so it grows with the symbol: 1.5 at size 32 becomes 3 pixels.
// The heavier test must come first, since a bold weight also passes the DemiBold one. Weights
// between Light and DemiBold, such as Medium, get 1.5.
qreal strokeFor(QFont::Weight weight)
{
    if (weight >= QFont::Bold)
        return 2.0;
    if (weight >= QFont::DemiBold)
        return 1.75;
    if (weight <= QFont::Light)
        return 1.2;
    return 1.5;
}

QPainterPath arrowArc(qreal startDegrees, qreal spanDegrees)
{
    // A circular arc of radius 5.5 round the centre with an arrowhead at its end.
    const QRectF circle(2.5, 2.5, 11, 11);
    QPainterPath path;
    path.arcMoveTo(circle, startDegrees);
    path.arcTo(circle, startDegrees, spanDegrees);
    // The arc's end is read back from the path, so the arrowhead meets it exactly.
    const QPointF tip = path.currentPosition();
    const qreal end = qDegreesToRadians(startDegrees + spanDegrees);
    // The tangent at the end, pointing along the direction of travel (y grows downwards).
    const qreal sign = spanDegrees > 0 ? 1 : -1;
    // Qt counts angles counterclockwise while y grows downwards, so the point at angle a is (cos
    // a, -sin a) and its derivative is (-sin a, -cos a). A negative span travels the other way and
    // flips it. For start 200 and span -130 the end is 70 degrees and the direction about (0.94,
    // 0.34), right and slightly down.
    const QPointF along(-std::sin(end) * sign, -std::cos(end) * sign);
    const QPointF across(along.y(), -along.x());
    // The two barbs start 2.6 units behind the tip and 2.2 to either side, joined through the tip
    // in one stroke so the corner gets the pen's round join.
    path.moveTo(tip - along * 2.6 + across * 2.2);
    path.lineTo(tip);
    path.lineTo(tip - along * 2.6 - across * 2.2);
    return path;
}

} // namespace

void paintGlyph(QPainter &p, Glyph glyph, const QRectF &box, const QColor &color, qreal size, QFont::Weight weight)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Points pass through these three steps in reverse: the grid is moved so that (8, 8) is the
    // origin, scaled, then placed on the box's centre. At size 24 the factor is 1.5, and grid
    // corner (0, 0) lands 12 pixels left of and above the centre. The box only positions the
    // symbol; it neither scales nor clips it.
    p.translate(box.center());
    p.scale(size / grid, size / grid);
    p.translate(-grid / 2, -grid / 2);

    QPen pen(color, strokeFor(weight), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    switch (glyph) {
    case Glyph::magnifier:
        p.drawEllipse(QPointF(6.8, 6.8), 4.6, 4.6);
        p.drawLine(QPointF(10.2, 10.2), QPointF(14, 14));
        break;
    case Glyph::check:
        p.drawPolyline(QPolygonF({QPointF(3, 8.6), QPointF(6.4, 12), QPointF(13, 4.4)}));
        break;
    case Glyph::xmark:
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case Glyph::plus:
        p.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
        break;
    case Glyph::trash: {
        p.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
        p.drawPolyline(QPolygonF({QPointF(6, 4), QPointF(6, 2.2), QPointF(10, 2.2), QPointF(10, 4)}));
        QPainterPath body;
        body.moveTo(3.9, 4);
        body.lineTo(4.7, 14);
        body.lineTo(11.3, 14);
        body.lineTo(12.1, 4);
        p.drawPath(body);
        // The painter holds its own copy of the pen, so the changed width counts only after
        // setPen. The two inner lines become 1.2 units wide at normal weight.
        pen.setWidthF(pen.widthF() * 0.8);
        p.setPen(pen);
        p.drawLine(QPointF(6.6, 6.8), QPointF(6.8, 11.4));
        p.drawLine(QPointF(9.4, 6.8), QPointF(9.2, 11.4));
        break;
    }
    case Glyph::lock:
        // drawArc takes sixteenths of a degree, so this is the upper half of the ellipse, ending
        // at y 5.5. The two lines carry it down to 7.5, just inside the filled body, which starts
        // at 7 and is painted last to cover their ends.
        p.drawArc(QRectF(5, 2, 6, 7), 0, 180 * 16);
        p.drawLine(QPointF(5, 5.5), QPointF(5, 7.5));
        p.drawLine(QPointF(11, 5.5), QPointF(11, 7.5));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(3, 7, 10, 7.5), 1.6, 1.6);
        break;
    case Glyph::ellipsis:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (qreal x : {3.2, 8.0, 12.8})
            p.drawEllipse(QPointF(x, 8), 1.35, 1.35);
        break;
    case Glyph::calendar:
        p.drawRoundedRect(QRectF(2, 3, 12, 11), 2, 2);
        p.drawLine(QPointF(2, 6.5), QPointF(14, 6.5));
        p.drawLine(QPointF(5, 1.5), QPointF(5, 4));
        p.drawLine(QPointF(11, 1.5), QPointF(11, 4));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (qreal y : {9.0, 11.8}) {
            for (qreal x : {5.0, 8.0, 11.0})
                p.drawEllipse(QPointF(x, y), 0.8, 0.8);
        }
        break;
    case Glyph::number:
        p.drawLine(QPointF(6.4, 2.5), QPointF(5.2, 13.5));
        p.drawLine(QPointF(11, 2.5), QPointF(9.8, 13.5));
        p.drawLine(QPointF(3, 6), QPointF(13.5, 6));
        p.drawLine(QPointF(2.5, 10.2), QPointF(13, 10.2));
        break;
    case Glyph::dollar: {
        // The text is drawn under the same scale as the strokes, so 15 is a size on the grid and
        // not on the screen.
        p.setFont(uiFont(15, weight));
        p.drawText(QRectF(0, 0, grid, grid), Qt::AlignCenter, QStringLiteral("$"));
        break;
    }
    case Glyph::dashedCircle: {
        // Dash lengths are multiples of the pen width: at 1.5 each dash and each gap is 2.4 units
        // long. Flat caps keep the gaps open, as round ones would lengthen every dash by half a
        // pen width at both ends.
        pen.setDashPattern({1.6, 1.6});
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawEllipse(QPointF(8, 8), 6, 6);
        break;
    }
    case Glyph::hourglass:
        p.drawLine(QPointF(3.5, 2), QPointF(12.5, 2));
        p.drawLine(QPointF(3.5, 14), QPointF(12.5, 14));
        p.drawPolyline(
            QPolygonF({QPointF(4.5, 2), QPointF(4.5, 4), QPointF(8, 8), QPointF(4.5, 12), QPointF(4.5, 14)}));
        p.drawPolyline(
            QPolygonF({QPointF(11.5, 2), QPointF(11.5, 4), QPointF(8, 8), QPointF(11.5, 12), QPointF(11.5, 14)}));
        break;
    case Glyph::warning:
        p.drawPolygon(QPolygonF({QPointF(8, 1.8), QPointF(14.8, 14), QPointF(1.2, 14)}));
        p.drawLine(QPointF(8, 6.2), QPointF(8, 9.8));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(8, 12), 0.9, 0.9);
        break;
    case Glyph::syncArrows:
        // The start angles lie 180 degrees apart with equal spans, so the second arrow is the
        // first turned half round the centre.
        p.drawPath(arrowArc(200, -130));
        p.drawPath(arrowArc(20, -130));
        break;
    case Glyph::checklist:
        for (qreal y : {3.5, 8.0, 12.5}) {
            p.drawPolyline(QPolygonF({QPointF(1.5, y), QPointF(2.8, y + 1.3), QPointF(5, y - 1.3)}));
            p.drawLine(QPointF(7.5, y), QPointF(14.5, y));
        }
        break;
    case Glyph::chevronLeft:
        p.drawPolyline(QPolygonF({QPointF(10, 2.5), QPointF(4.5, 8), QPointF(10, 13.5)}));
        break;
    case Glyph::chevronRight:
        p.drawPolyline(QPolygonF({QPointF(6, 2.5), QPointF(11.5, 8), QPointF(6, 13.5)}));
        break;
    case Glyph::dayTimeline:
        p.drawRoundedRect(QRectF(2, 2, 12, 12), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(4.2, 4.2, 4.6, 2.6), 0.8, 0.8);
        p.drawRoundedRect(QRectF(4.2, 9.2, 6.6, 2.6), 0.8, 0.8);
        break;
    case Glyph::tableCells:
        p.drawRoundedRect(QRectF(2, 2.5, 12, 11), 2, 2);
        p.drawLine(QPointF(2, 6.2), QPointF(14, 6.2));
        p.drawLine(QPointF(2, 9.8), QPointF(14, 9.8));
        p.drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
        p.drawLine(QPointF(10, 2.5), QPointF(10, 13.5));
        break;
    }
    // Undoes the transform, pen, brush, font and render hint, so a caller can go on painting with
    // its own settings.
    p.restore();
}

QIcon glyphIcon(Glyph glyph, const QColor &color, qreal size, QFont::Weight weight)
{
    // Painted for the common scales and each screen's own: a window moved
    // to a screen of another scale picks the picture made for it instead
    // of a blurred one.
    std::vector<qreal> ratios {1.0, 1.5, 2.0, 3.0};
    for (const QScreen *screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        // Leaves out scales already listed: a screen at 2.0 adds nothing, one at 1.25 adds a fifth
        // pixmap.
        if (std::none_of(ratios.begin(), ratios.end(), [ratio](qreal r) { return qFuzzyCompare(r, ratio); }))
            ratios.push_back(ratio);
    }
    // A fractional size gets a whole-pixel square, with the symbol centred in it at its true size:
    // 12.5 is painted in a square of 13.
    const int side = int(std::ceil(size));
    QIcon icon;
    for (const qreal ratio : ratios) {
        QPixmap pixmap(QSize(side, side) * ratio);
        // Set before the painter opens, so that the painting below works in logical pixels at
        // every ratio.
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap's contents are undefined until filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintGlyph(painter, glyph, QRectF(0, 0, side, side), color, size, weight);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
