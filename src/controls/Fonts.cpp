#include "controls/Fonts.h"

#include <QGuiApplication>
#include <QScreen>

QFont uiFont(qreal size, QFont::Weight weight, bool monoDigits)
{
    Q_UNUSED(monoDigits) // see the header: the family's own digits are tabular
    QFont font = QGuiApplication::font();
    // setPixelSize takes whole pixels only; a point size at the logical DPI
    // keeps sizes such as 11.5 and 13.5.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(size * 72.0 / (dpi > 0 ? dpi : 96.0));
    font.setWeight(weight);
    return font;
}
