#include "timesheet/SheetPaint.h"

#include "controls/Fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace sheetPaint {

const QFont &font(qreal size, QFont::Weight weight, bool monoDigits)
{
    static QHash<quint64, QFont> fonts;
    const quint64 key = (quint64(size * 100) << 16) | (quint64(weight) << 1) | quint64(monoDigits);
    auto it = fonts.find(key);
    if (it == fonts.end())
        it = fonts.insert(key, uiFont(size, weight, monoDigits));
    return *it;
}

void fillRounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    const qreal half = width / 2;
    const qreal r = std::max<qreal>(0, radius - half);
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), r, r);
    painter.restore();
}

void text(QPainter &painter, const QRectF &rect, int flags, const QFont &font, const QColor &color, const QString &text)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, flags | Qt::TextSingleLine, shown);
    painter.restore();
}

void softShadow(QPainter &painter, const QRectF &rect, qreal cornerRadius, qreal radius, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Rings of falling strength: the sum near the edge comes close to the colour's own alpha.
    const int steps = std::max(1, int(radius));
    for (int i = steps; i >= 1; --i) {
        const qreal grow = radius * qreal(i) / steps;
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * 2.0 / steps * (1.0 - qreal(i - 1) / steps)));
        painter.setBrush(c);
        painter.drawRoundedRect(rect.adjusted(-grow, -grow, grow, grow), cornerRadius + grow, cornerRadius + grow);
    }
    painter.restore();
}

} // namespace sheetPaint
