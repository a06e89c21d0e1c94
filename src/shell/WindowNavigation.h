#pragma once

// Which day the signed-in window shows, and the texts and links that follow
// from it. The window follows today until the person moves to another day
// (the pin); any move that lands on today follows today again. At midnight a
// pin on the day that just ended is dropped; other pins stay.

#include "domain/Days.h"
#include "model/ModelTypes.h"
#include "server/Credentials.h"
#include "shell/MainSection.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class WindowNavigation {
public:
    std::optional<QString> pinnedDay;
    MainSection section = MainSection::Day;

    static QString todayKey(const Days &days, qint64 now) { return days.dayKey(now); }
    QString shownDay(const Days &days, qint64 now) const;
    // The last day on or before the shown day that starts a week (0 = Sunday).
    QString weekStartDay(const Days &days, qint64 now, int weekStart) const;

    void pin(const QString &day, const Days &days, qint64 now);
    // A day in the Day section, a week in the others, back (n < 0) or on.
    // Never past the calendar's ends: a step to a day without a title does
    // nothing.
    void step(int n, const Days &days, qint64 now);
    // Whether that step lands on a day (in the Day section) or on a week
    // whose days all have titles: from year 1 to year 9999. Beyond, day keys
    // no longer sort as dates and no date prints them.
    bool canStep(int n, const Days &days, qint64 now, int weekStart) const;
    // A day of years 1 to 9999.
    static bool hasTitle(const QString &day);
    // From the week or the calendar: that day in the Day section.
    void openDay(const QString &day, const Days &days, qint64 now);
    void goToToday() { pinnedDay.reset(); }
    // A request to show an entry: the calendar at the entry's day. The
    // request stays in the model for the calendar to act on.
    void reveal(const std::optional<CalendarReveal> &request, const Days &days, qint64 now);
    // Today's key moved on.
    void todayChanged(const QString &oldKey, const QString &newKey);

    bool todayEnabled() const { return pinnedDay.has_value() || section != MainSection::Day; }
};

namespace WindowTexts {

// "Mar 3 – 9", "Mar 31 – Apr 6": the week from `first` to six days later, without the year.
QString weekTitle(const QString &first, const Days &days);
// "Monday, March 3", or "Mon, Mar 3" when the long form's width (as
// `measure` gives it) does not fit the detail column less 300 and, while the
// timeline is hidden or squeezed, 280 more. Unmeasured (width 0): the long form.
// A day past the calendar's ends is named by its key ("10000-01-01"), in
// both titles.
QString dayTitle(
    const QString &day, double contentWidth, bool timelineAside, const std::function<int(const QString &)> &measure);

QString previousHelp(MainSection section);
QString nextHelp(MainSection section);
QString todayHelp();
QString goToDateHelp();

// The same page in the server's web application: the server address with
// "time", "timesheet" or "calendar" appended; none without credentials or
// with an address that is not a URL.
std::optional<QUrl> webAppURL(const std::optional<Credentials> &credentials, MainSection section);
QString openInBrowserHelp(MainSection section, const QUrl &url);

} // namespace WindowTexts
