/*
 * Gives widgets a colour from the theme and applies it again whenever the theme reports a changed
 * scheme.
 */
#include "shell/ShellLabels.h"

void followPaletteColor(QWidget *widget, QPalette::ColorRole role, const DynColor &color)
{
    const auto paint = [widget, role, color] {
        QPalette p = widget->palette();
        p.setColor(role, colorOf(color));
        widget->setPalette(p);
    };
    paint();
    // With the widget as context the connection ends when the widget is destroyed, so the captured
    // pointer is not used after that.
    QObject::connect(&Theme::instance(), &Theme::schemeChanged, widget, paint);
}

PlainLabel *paletteLabel(const QString &text, const QFont &font, const DynColor &color)
{
    auto *label = new PlainLabel(text);
    label->setFont(font);
    followPaletteColor(label, QPalette::WindowText, color);
    return label;
}
