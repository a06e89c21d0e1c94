/*
 * Dresses a scroll bar with a style sheet coloured from the palette. makeThin() marks the bar with
 * a dynamic property, which isThin() reads back, and builds the sheet again on each scheme change.
 */
#include "controls/ThinScrollBar.h"

#include "controls/Theme.h"

#include <QScrollBar>

namespace {

constexpr const char *thinProperty = "kestrelmoorThin";

void applyLook(QScrollBar *bar, int endInset)
{
    const QColor handle = colorOf(palette::separator);
    bar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 10px; background: transparent; margin: %2px 2px %2px 0; }"
        "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; margin: 0 1px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                           .arg(handle.name(QColor::HexArgb))
                           .arg(endInset));
}

} // namespace

void makeThin(QScrollBar *bar, int endInset)
{
    bar->setProperty(thinProperty, true);
    applyLook(bar, endInset);
    // The colour is fixed in the sheet's text, so a new scheme needs a new sheet. With the bar as
    // context, Qt drops the connection when the bar is destroyed.
    QObject::connect(&Theme::instance(), &Theme::schemeChanged, bar, [bar, endInset] { applyLook(bar, endInset); });
}

bool isThin(const QScrollBar *bar)
{
    return bar && bar->property(thinProperty).toBool();
}
