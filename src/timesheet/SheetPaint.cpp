/*
 * Paints rounded shapes, shadows and single lines of text for widgets to build their picture from.
 * Each painting function saves the painter before changing it and restores it at the end, so a
 * caller's pen, brush, font and clip survive the call. Line adds a memory: draw() compares what it
 * is given with what it last drew, drops the layout on a difference, and otherwise moves from
 * never to once and then to laidOut or plainly. The sizes layOut() stores count only while
 * m_layout is set.
 */
#include "timesheet/SheetPaint.h"

#include "controls/Fonts.h"
#include "domain/ShownText.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace sheetPaint {

QFont font(qreal size, QFont::Weight weight, bool monoDigits)
{
    static QHash<quint64, QFont> fonts;
    // Hundredths of the size sit from bit 16 up, the weight from bit 1, the digits in bit 0: 11.5
    // at weight 400 without mono digits gives 1150 << 16 | 800. Sizes less than a hundredth apart
    // can share an entry.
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
    // A pen is centred on its path, so the path moves in by half the width to keep the stroke
    // inside. With width 1 and radius 2 the inset is 0.5 and the radius 1.5; the floor of 0 serves
    // strokes wider than twice the radius.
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
    const QString shown = QFontMetricsF(font).elidedText(shownText::bounded(text), Qt::ElideRight, rect.width());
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
    // Widest and faintest first. Radius 4 gives four shapes grown by 4, 3, 2 and 1, at 0.125,
    // 0.25, 0.375 and 0.5 of the colour's alpha. Each is filled, also under rect itself, so the
    // bubble is to be painted after its shadow.
    for (int i = steps; i >= 1; --i) {
        const qreal grow = radius * qreal(i) / steps;
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * 2.0 / steps * (1.0 - qreal(i - 1) / steps)));
        painter.setBrush(c);
        painter.drawRoundedRect(rect.adjusted(-grow, -grow, grow, grow), cornerRadius + grow, cornerRadius + grow);
    }
    painter.restore();
}

Line::Line(Fit fit)
    : m_fit(fit)
{
}

Line::~Line() = default;

void Line::draw(
    QPainter &painter, const QRectF &rect, int flags, const QFont &font, const QColor &color, const QString &text)
{
    // Colour, flags and position are not compared: they do not change the shaping and are applied
    // at each draw.
    if (text != m_text || font != m_font || rect.width() != m_width) {
        m_shown = m_fit == Fit::whole
            ? text
            : QFontMetricsF(font).elidedText(shownText::bounded(text), Qt::ElideRight, rect.width());
        m_text = text;
        m_font = font;
        m_width = rect.width();
        m_layout.reset();
        m_drawn = Drawn::never;
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    const Qt::LayoutDirection direction = painter.layoutDirection();
    // The font is read back because setFont() fits it to the device. Glyphs shaped for another
    // resolution or direction would not match, so the count of like draws starts over.
    if (painter.font() != m_paintFont || dpi != m_dpi || direction != m_direction) {
        m_paintFont = painter.font();
        m_dpi = dpi;
        m_direction = direction;
        m_layout.reset();
        m_drawn = Drawn::never;
    }
    // Laid out when drawn alike a second time: a line drawn only once, as
    // every line of a new grid is, costs no more than drawText().
    if (m_drawn == Drawn::once && direction != Qt::RightToLeft)
        m_drawn = layOut(m_shown, m_paintFont, direction) ? Drawn::laidOut : Drawn::plainly;
    // A refused text stays at plainly until one of the checks above resets it, so layOut() is not
    // tried again at each paint.
    if (!m_layout) {
        painter.drawText(rect, m_fit == Fit::whole ? flags : flags | Qt::TextSingleLine, m_shown);
        if (m_drawn == Drawn::never)
            m_drawn = Drawn::once;
        painter.restore();
        return;
    }
    // Placed in the rectangle, and held inside it, as drawText() places a line.
    const qreal y = flags & Qt::AlignBottom ? rect.height() - m_height
        : flags & Qt::AlignVCenter          ? (rect.height() - m_height) / 2
                                            : 0;
    // boundsX places the natural width and serves only the clip test below; x places the advance
    // and is where the glyphs start.
    const qreal boundsX = flags & Qt::AlignRight ? rect.width() - m_naturalWidth
        : flags & Qt::AlignHCenter               ? (rect.width() - m_naturalWidth) / 2
                                                 : 0;
    const qreal x = flags & Qt::AlignRight ? rect.width() - m_advance
        : flags & Qt::AlignHCenter         ? (rect.width() - m_advance) / 2
                                           : 0;
    // Clipped only when the line spills over. Intersecting keeps a clip the painter already has.
    if (!rect.contains(QRectF(rect.x() + boundsX, rect.y() + y, m_naturalWidth, m_height)))
        painter.setClipRect(rect, Qt::IntersectClip);
    m_layout->lineAt(0).draw(&painter, QPointF(rect.x() + x, rect.y() + y));
    painter.restore();
}

bool Line::layOut(const QString &text, const QFont &font, Qt::LayoutDirection direction)
{
    m_layout.reset();
    // The empty test has to come first, as front() and back() need a character. On false m_layout
    // stays empty and draw() falls back to drawText().
    if (text.isEmpty() || font.underline() || font.strikeOut() || font.overline() || text.front().isSpace()
        || text.back().isSpace() || std::any_of(text.begin(), text.end(), [](QChar c) {
               return c == u'\t' || c == u'\n' || c == u'\r' || c == u'\x9c' || c == QChar::LineSeparator
                   || c == QChar::ParagraphSeparator;
           }))
        return false;
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    // Left in every case, since draw() adds the alignment offset itself.
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    // Without the cache endLayout() would free the shaped glyphs, and each draw would shape them
    // again.
    layout->setCacheEnabled(true);
    const qreal leading = QFontMetricsF(font).leading();
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (!line.isValid()) {
        layout->endLayout();
        return false;
    }
    // The sums drawText() makes: the leading taken off and put back, the
    // line set on a whole pixel, and a width no line reaches.
    line.setLineWidth(0x01000000);
    qreal height = -leading;
    height += leading;
    height = qCeil(height);
    line.setPosition(QPointF(0, height));
    m_height = height + line.ascent() + line.descent();
    m_naturalWidth = line.naturalTextWidth();
    layout->endLayout();
    // A line that took only part of the text would lose the rest, so the layout is given up before
    // m_layout takes it.
    if (line.textLength() != text.size())
        return false;
    m_advance = layout->lineAt(0).horizontalAdvance();
    m_layout = std::move(layout);
    return true;
}

} // namespace sheetPaint
