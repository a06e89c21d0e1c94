#pragma once

// The application's one date picker: a month of days in the theme's
// colours, starting on the week's first day (the account's, or the one
// chosen in the settings), without week numbers. The go-to-date popover and
// the entry's date chip both show it.

#include <QCalendarWidget>

class DatePicker : public QCalendarWidget {
    Q_OBJECT

public:
    explicit DatePicker(QWidget *parent = nullptr);

    // 0 = Sunday … 6 = Saturday, as AppModel::weekStart() gives it.
    void setWeekStart(int weekday);

    // The weekday of 0 = Sunday … 6 = Saturday; anything else is Monday.
    static Qt::DayOfWeek dayOfWeek(int weekday);

private:
    // Colours, fonts and the navigation symbols of the current scheme.
    void applyLook();
};
