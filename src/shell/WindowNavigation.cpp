/*
 * Keeps an optional day pin and a section, and derives from them the day, week, titles, help texts
 * and web link to show. Moves to a given day go through pin, which stores nothing for today, so an
 * empty pin follows the `now` passed in. Steps and week lookups start from shownDay. WindowTexts
 * keeps no state: its titles check hasTitle before turning a key into a date.
 */
#include "shell/WindowNavigation.h"

#include "controls/Shortcuts.h"

#include <QDate>
#include <QLocale>

QString WindowNavigation::shownDay(const Days &days, qint64 now) const
{
    return pinnedDay.value_or(todayKey(days, now));
}

QString WindowNavigation::weekStartDay(const Days &days, qint64 now, int weekStart) const
{
    const QString shown = shownDay(days, now);
    // Adding 7 keeps the remainder from going negative. With weeks starting on Monday (1), a
    // Sunday (0) gives (0 - 1 + 7) % 7 = 6 days back; without the 7 it would give -1 and move a
    // day forward.
    return days.addingDays(shown, -((days.weekday(shown) - weekStart + 7) % 7));
}

void WindowNavigation::pin(const QString &day, const Days &days, qint64 now)
{
    if (day == todayKey(days, now))
        pinnedDay.reset();
    else
        pinnedDay = day;
}

void WindowNavigation::step(int n, const Days &days, qint64 now)
{
    // Widened before multiplying, so that a large n cannot overflow int.
    const qint64 by = section == MainSection::Day ? n : 7 * qint64(n);
    const QString target = days.addingDays(shownDay(days, now), by);
    if (hasTitle(target))
        pin(target, days, now);
}

bool WindowNavigation::canStep(int n, const Days &days, qint64 now, int weekStart) const
{
    if (section == MainSection::Day)
        return hasTitle(days.addingDays(shownDay(days, now), n));
    const QString first = days.addingDays(weekStartDay(days, now, weekStart), 7 * qint64(n));
    // Days in between need no check: when both ends have titles, so do they.
    return hasTitle(first) && hasTitle(days.addingDays(first, 6));
}

bool WindowNavigation::hasTitle(const QString &day)
{
    // Four-digit years only: "10000-01-01" would also read as a date.
    return day.size() == 10 && QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid();
}

void WindowNavigation::openDay(const QString &day, const Days &days, qint64 now)
{
    pin(day, days, now);
    section = MainSection::Day;
}

void WindowNavigation::reveal(const std::optional<CalendarReveal> &request, const Days &days, qint64 now)
{
    if (!request)
        return;
    section = MainSection::Calendar;
    pin(request->day, days, now);
}

void WindowNavigation::todayChanged(const QString &oldKey, const QString &newKey)
{
    // An empty pin never equals a key, so a window already following today is unaffected.
    if (oldKey != newKey && pinnedDay == oldKey)
        pinnedDay.reset();
}

namespace WindowTexts {

namespace {

QDate dateOf(const QString &key)
{
    return QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
}

// Each section's page in the web application: its name and its path.
struct WebPage {
    QString name;
    QString path;
};

WebPage webPage(MainSection section)
{
    switch (section) {
    case MainSection::Day:
        return {QStringLiteral("Time"), QStringLiteral("time")};
    case MainSection::Week:
        return {QStringLiteral("Timesheet"), QStringLiteral("timesheet")};
    case MainSection::Calendar:
        return {QStringLiteral("Calendar"), QStringLiteral("calendar")};
    }
    // Reached only by a value outside the three sections; name and path are then empty.
    return {};
}

} // namespace

QString weekTitle(const QString &first, const Days &days)
{
    const QString last = days.addingDays(first, 6);
    const QLocale locale;
    if (!WindowNavigation::hasTitle(first) || !WindowNavigation::hasTitle(last))
        return first + QStringLiteral(" \u2013 ") + last;
    const QString from = locale.toString(dateOf(first), QStringLiteral("MMM d"));
    // The first seven characters are year and month: "2025-03" against "2025-04" repeats the month
    // name in the second half.
    const bool sameMonth = first.left(7) == last.left(7);
    const QString to = locale.toString(dateOf(last), sameMonth ? QStringLiteral("d") : QStringLiteral("MMM d"));
    return from + QStringLiteral(" \u2013 ") + to;
}

QString dayTitle(
    const QString &day, double contentWidth, bool timelineAside, const std::function<int(const QString &)> &measure)
{
    if (!WindowNavigation::hasTitle(day))
        return day;
    const QLocale locale;
    const QDate date = dateOf(day);
    const QString full = locale.toString(date, QStringLiteral("dddd, MMMM d"));
    const double reserve = timelineAside ? 280 : 0;
    // At width 800 with the timeline aside, the long form may take 800 - 300 - 280 = 220. The
    // width test comes first, so `measure` is not called while the width is 0.
    if (contentWidth > 0 && measure(full) > contentWidth - 300 - reserve)
        return locale.toString(date, QStringLiteral("ddd, MMM d"));
    return full;
}

QString previousHelp(MainSection section)
{
    return (section == MainSection::Day ? QStringLiteral("Previous day (%1)") : QStringLiteral("Previous week (%1)"))
        .arg(shortcutText(Shortcut::previous));
}

QString nextHelp(MainSection section)
{
    return (section == MainSection::Day ? QStringLiteral("Next day (%1)") : QStringLiteral("Next week (%1)"))
        .arg(shortcutText(Shortcut::next));
}

QString todayHelp()
{
    return QStringLiteral("Go to today (%1)").arg(shortcutText(Shortcut::today));
}

QString goToDateHelp()
{
    return QStringLiteral("Go to a date");
}

std::optional<QUrl> webAppURL(const std::optional<Credentials> &credentials, MainSection section)
{
    if (!credentials)
        return std::nullopt;
    QUrl url(credentials->server, QUrl::StrictMode);
    // A bare host name parses as a valid relative path, so validity alone is not enough: scheme
    // and host must be there too.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    QString path = url.path();
    // A server path "/base" gives "/base/time", and an empty one "/time".
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + webPage(section).path);
    return url;
}

QString openInBrowserHelp(MainSection section, const QUrl &url)
{
    // One arg call with all three texts replaces in a single pass; chained calls could take a
    // "%20" in the URL for a placeholder.
    return QStringLiteral("Open %1 in the web app (%2)\n%3")
        .arg(webPage(section).name, shortcutText(Shortcut::openInBrowser), url.toString());
}

} // namespace WindowTexts
