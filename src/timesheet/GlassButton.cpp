/*
 * Draws a capsule of glass with the title and an optional glyph, and fixes its size to exactly
 * that content. The title is the button's own text, so sizeHint and paintEvent read the same
 * string, font and constants and have to change together. Hover, focus, press and disabling show
 * only in the paint.
 */
#include "timesheet/GlassButton.h"

#include "controls/Fonts.h"
#include "controls/Glass.h"
#include "controls/PlainText.h"
#include "controls/Theme.h"
#include "timesheet/SheetPaint.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int buttonHeight = 24;
constexpr int padding = 10;
constexpr int symbolSize = 11;
constexpr int symbolGap = 5;

} // namespace

GlassButton::GlassButton(const QString &title, std::optional<Glyph> glyph, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
{
    setButtonText(this, title);
    setFont(uiFont(12, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GlassButton::sizeHint() const
{
    const int textWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    // With a symbol and text 40.2 wide the button is 20 + 16 + 41 = 77 wide; without the symbol it
    // is 61.
    const int symbol = m_glyph ? symbolSize + symbolGap : 0;
    return {padding * 2 + symbol + textWidth, buttonHeight};
}

void GlassButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    paintGlass(p, r, radius);
    if (underMouse() && isEnabled())
        sheetPaint::fillRounded(p, r, radius, colorOf(palette::wash4));
    if (hasFocus())
        sheetPaint::strokeInside(p, r, radius, withOpacity(colorOf(palette::blue), 0.75), 1.5);
    QColor color = colorOf(palette::textPrimary);
    if (isDown() || !isEnabled())
        color = withOpacity(color, 0.5);
    qreal x = padding;
    if (m_glyph) {
        paintGlyph(p, *m_glyph, QRectF(x, 0, symbolSize, buttonHeight), color, symbolSize, QFont::Medium);
        x += symbolSize + symbolGap;
    }
    // At 77 wide, x is 26 here and the text gets 42, one more than sizeHint counted.
    sheetPaint::text(p, QRectF(x, 0, width() - x - padding + 1, buttonHeight), Qt::AlignLeft | Qt::AlignVCenter, font(),
        color, text());
}
