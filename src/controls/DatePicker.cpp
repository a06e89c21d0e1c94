/*
 * Builds a QCalendarWidget without grid or week numbers and recolours Qt's own child widgets so
 * the calendar blends into the card behind it. The constructor sets the fixed options once and
 * then runs applyLook(), which resolves the theme's colours and writes them into text formats,
 * palettes and icons. Those are copies, so each scheme change runs applyLook() again, and it must
 * stay repeatable. The week's first day is separate state: Monday until a host calls
 * setWeekStart().
 */
#include "controls/DatePicker.h"

#include "controls/Fonts.h"
#include "controls/Icons.h"
#include "controls/Theme.h"

#include <QAbstractItemView>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QToolButton>

DatePicker::DatePicker(QWidget *parent)
    : QCalendarWidget(parent)
{
    setGridVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setFirstDayOfWeek(Qt::Monday);
    setFont(uiFont(12));
    applyLook();
    connect(&Theme::instance(), &Theme::schemeChanged, this, &DatePicker::applyLook);
}

// Only Sunday needs moving: 0 becomes 7, while 1 to 6 already match Qt. An input of -1 or 7 gives
// Monday.
Qt::DayOfWeek DatePicker::dayOfWeek(int weekday)
{
    // Qt counts Monday = 1 … Sunday = 7.
    return weekday >= 0 && weekday <= 6 ? Qt::DayOfWeek(weekday == 0 ? 7 : weekday) : Qt::Monday;
}

void DatePicker::setWeekStart(int weekday)
{
    setFirstDayOfWeek(dayOfWeek(weekday));
}

void DatePicker::applyLook()
{
    const QColor primary = colorOf(palette::textPrimary);
    const QColor tertiary = colorOf(palette::textTertiary);

    // Every weekday alike: no red weekends.
    QTextCharFormat day;
    day.setForeground(primary);
    for (int d = Qt::Monday; d <= Qt::Sunday; ++d)
        setWeekdayTextFormat(Qt::DayOfWeek(d), day);
    QTextCharFormat header;
    header.setForeground(tertiary);
    header.setFont(uiFont(11, QFont::DemiBold));
    setHeaderTextFormat(header);

    // The stock navigation bar is a bar of the selection colour: here it
    // lies on the popover's card, its texts in the text colour.
    if (auto *bar = findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"))) {
        // The bar and the parts below are found by object names internal to QCalendarWidget; where
        // a lookup gives null, that part keeps its stock look.
        bar->setAutoFillBackground(false);
        QPalette p = bar->palette();
        for (QPalette::ColorRole role :
            {QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText, QPalette::Text})
            p.setColor(role, primary);
        bar->setPalette(p);
        for (QToolButton *button : bar->findChildren<QToolButton *>()) {
            button->setAutoRaise(true);
            button->setFont(uiFont(13, QFont::DemiBold));
            button->setPalette(p);
        }
    }
    // The colour is passed in when an icon is made, so a new scheme needs new icons.
    const QColor chevron = colorOf(palette::textSecondary);
    if (auto *previous = findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setIcon(glyphIcon(Glyph::chevronLeft, chevron, 12, QFont::DemiBold));
    if (auto *next = findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(glyphIcon(Glyph::chevronRight, chevron, 12, QFont::DemiBold));
    if (auto *year = findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit")))
        year->setFont(uiFont(13, QFont::DemiBold));

    // Nothing of it fills a background: the card shows through.
    setAutoFillBackground(false);
    for (QWidget *child : findChildren<QWidget *>()) {
        // The search is recursive. Child windows such as the month menu, and the year's spin box,
        // keep their own background.
        if (!child->isWindow() && !qobject_cast<QSpinBox *>(child))
            child->setAutoFillBackground(false);
    }

    // The days lie on the card too; the picked one in the accent colour.
    if (auto *view = findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"))) {
        QPalette p = view->palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::AlternateBase, Qt::transparent);
        p.setColor(QPalette::Window, Qt::transparent);
        p.setColor(QPalette::Text, primary);
        // Must follow the line above: setColor without a group writes all groups and would
        // overwrite this one. It dims the days of neighbouring months.
        p.setColor(QPalette::Disabled, QPalette::Text, tertiary);
        p.setColor(QPalette::Highlight, colorOf(palette::blue));
        p.setColor(QPalette::HighlightedText, Qt::white);
        view->setPalette(p);
        view->viewport()->setAutoFillBackground(false);
    }
}
