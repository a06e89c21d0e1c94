#include "controls/Fonts.h"

#include <QFontMetricsF>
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

void loadCommonUiFonts()
{
    struct Face {
        qreal size;
        QFont::Weight weight;
    };
    static const Face faces[] = {{13, QFont::Normal}, {12, QFont::Normal}, {11, QFont::Normal},
        {11.5, QFont::Normal}, {11, QFont::DemiBold}, {13, QFont::DemiBold}, {10.5, QFont::Normal},
        {12.5, QFont::Medium}, {13, QFont::Medium}, {14, QFont::DemiBold}, {28, QFont::Light}, {40, QFont::Light}};
    // Shaping a text makes the font's engine and its glyph advances.
    const QString sample = QStringLiteral("Day Week 0123456789:");
    for (const Face &face : faces)
        QFontMetricsF(uiFont(face.size, face.weight)).horizontalAdvance(sample);
}
