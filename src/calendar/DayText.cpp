/*
 * Colours text through a widget's own palette, and builds labels that get their font and colour in
 * one call.
 */
#include "calendar/DayText.h"

#include "controls/Fonts.h"
#include "controls/PlainText.h"

void tintText(QWidget *widget, const DynColor &color)
{
    QPalette p = widget->palette();
    const QColor shown = colorOf(color);
    // Disabled (a locked entry's card) reads dimmed, as the standard widgets do.
    const QColor dimmed = withOpacity(shown, 0.5);
    // Labels draw with WindowText while edit and item widgets draw with Text, so setting both lets
    // one helper serve either kind.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) {
        p.setColor(QPalette::Active, role, shown);
        p.setColor(QPalette::Inactive, role, shown);
        p.setColor(QPalette::Disabled, role, dimmed);
    }
    widget->setPalette(p);
}

PlainLabel *dayLabel(const QString &text, qreal size, QFont::Weight weight, const DynColor &color, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setFont(uiFont(size, weight));
    tintText(label, color);
    return label;
}
