#include "calendar/DayText.h"

#include "controls/Fonts.h"
#include "controls/PlainText.h"

void tintText(QWidget *widget, const DynColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colorOf(color));
    p.setColor(QPalette::Text, colorOf(color));
    widget->setPalette(p);
}

PlainLabel *dayLabel(const QString &text, qreal size, QFont::Weight weight, const DynColor &color, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setFont(uiFont(size, weight));
    tintText(label, color);
    return label;
}
