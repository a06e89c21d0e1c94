/*
 * Builds an entry's menus and the texts and dates of its date chip, and carries out the chosen
 * item on the model. The three menus share moveItems(), which fixes each target day while the menu
 * is built; perform() later reads that day from the item instead of working it out again. Nothing
 * is stored here: the entry, the time and the day rules come in with each call, and changes go
 * through AppModel.
 */
#include "calendar/EntryActions.h"

#include "calendar/BlockDrag.h"
#include "model/AppModel.h"

#include <QDateTime>
#include <QLocale>

namespace EntryActions {

namespace {

EntryMenuItem item(EntryMenuItem::Action action, const QString &text, bool enabled = true)
{
    return {action, text, enabled, false, std::nullopt};
}

// A default EntryMenuItem already has the Separator action.
EntryMenuItem separator()
{
    return {};
}

// Enabled by the lock alone, not by isMovable(), so an entry that cannot be moved for another
// reason can still be deleted.
EntryMenuItem deleteItem(const TimeEntry &entry)
{
    return {EntryMenuItem::Action::Delete, QStringLiteral("Delete"), !entry.isLocked(), true, std::nullopt};
}

QString startDay(const TimeEntry &entry, const Days &days)
{
    return days.dayKey(entry.startAt);
}

// Formats the start of the entry's day in the zone of `days`, not startAt itself, so a format with
// a time in it would not show the entry's own start.
QString formattedDay(const TimeEntry &entry, const Days &days, const QString &format)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(days.startOfDay(startDay(entry, days)), days.timeZone());
    return QLocale().toString(start, format);
}

} // namespace

bool isMovable(const TimeEntry &entry)
{
    // The same rule as dragging a block.
    return isDraggable(entry);
}

std::vector<EntryMenuItem> moveItems(const TimeEntry &entry, bool inCalendar, qint64 now, const Days &days)
{
    using Action = EntryMenuItem::Action;
    // Days are compared as keys. For an entry of March 5 seen on March 6, the previous day is
    // March 4, and both "Next Day" and "Today" lead to March 6.
    const QString day = startDay(entry, days);
    const QString today = days.dayKey(now);
    const bool movable = isMovable(entry);
    std::vector<EntryMenuItem> items;
    if (!inCalendar) {
        items.push_back(item(Action::MoveInCalendar, QStringLiteral("Move in Calendar")));
        items.push_back(separator());
    }
    EntryMenuItem previous = item(Action::MoveToPreviousDay, QStringLiteral("Move to Previous Day"), movable);
    // The day is set on disabled items as well; enablement is a matter for the menu alone.
    previous.day = days.addingDays(day, -1);
    items.push_back(previous);
    EntryMenuItem next = item(Action::MoveToNextDay, QStringLiteral("Move to Next Day"), movable);
    next.day = days.addingDays(day, 1);
    items.push_back(next);
    if (day != today) {
        EntryMenuItem toToday = item(Action::MoveToToday, QStringLiteral("Move to Today"), movable);
        toToday.day = today;
        items.push_back(toToday);
    }
    return items;
}

std::vector<EntryMenuItem> blockMenu(const TimeEntry &entry, bool inCalendar, qint64 now, const Days &days)
{
    using Action = EntryMenuItem::Action;
    std::vector<EntryMenuItem> items {item(Action::Edit, QStringLiteral("Edit")),
        item(Action::StartAgain, QStringLiteral("Start Again")), item(Action::Duplicate, QStringLiteral("Duplicate")),
        separator()};
    // Kept in a variable because insert() needs both iterators from the same vector; two calls
    // would give iterators of two different ones.
    const std::vector<EntryMenuItem> moves = moveItems(entry, inCalendar, now, days);
    items.insert(items.end(), moves.begin(), moves.end());
    items.push_back(separator());
    items.push_back(deleteItem(entry));
    return items;
}

std::vector<EntryMenuItem> rowMoreMenu(const TimeEntry &entry, qint64 now, const Days &days)
{
    using Action = EntryMenuItem::Action;
    std::vector<EntryMenuItem> items {item(Action::StartAgain, QStringLiteral("Start Again")),
        item(Action::Duplicate, QStringLiteral("Duplicate")), separator()};
    // A row is outside the calendar, so its moves begin with "Move in Calendar".
    const std::vector<EntryMenuItem> moves = moveItems(entry, false, now, days);
    items.insert(items.end(), moves.begin(), moves.end());
    return items;
}

std::vector<EntryMenuItem> rowContextMenu(const TimeEntry &entry, qint64 now, const Days &days)
{
    std::vector<EntryMenuItem> items {
        item(EntryMenuItem::Action::StartAgain, QStringLiteral("Start Again")), separator()};
    const std::vector<EntryMenuItem> moves = moveItems(entry, false, now, days);
    items.insert(items.end(), moves.begin(), moves.end());
    items.push_back(separator());
    items.push_back(deleteItem(entry));
    return items;
}

QString chipLabel(const TimeEntry &entry, const Days &days)
{
    return formattedDay(entry, days, AppModel::dayLabelFormat(QLocale()));
}

QString chipTooltip(const TimeEntry &entry)
{
    // The lock is tested first: an entry that is both locked and running shows the reason that
    // stopping the timer would not remove.
    if (entry.isLocked())
        return QStringLiteral("Invoiced or in a locked period");
    if (entry.isRunning())
        return QStringLiteral("Stop the timer to move it to another day");
    return QStringLiteral("Day: click to move the entry to another day at the same times");
}

QString chipAccessibilityLabel(const TimeEntry &entry, const Days &days)
{
    // The pattern is fixed, while chipLabel() takes one chosen by locale; the names of day and
    // month follow the default locale in both.
    return QStringLiteral("Day, ") + formattedDay(entry, days, QStringLiteral("dddd, MMMM d"));
}

QString chipAccessibilityHint(const TimeEntry &entry)
{
    return isMovable(entry) ? QStringLiteral("Moves the entry to another day") : QString();
}

QDate chipDate(const TimeEntry &entry, const Days &days)
{
    // Relies on day keys having the form yyyy-MM-dd; a key of another form would give an invalid
    // date.
    return QDate::fromString(startDay(entry, days), QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> pickedDay(const TimeEntry &entry, const QDate &picked, const Days &days)
{
    // Within these years the key has exactly four year digits, as the other keys do.
    if (!picked.isValid() || picked.year() < 1 || picked.year() > 9999)
        return std::nullopt;
    const QString key = QString::asprintf("%04d-%02d-%02d", picked.year(), picked.month(), picked.day());
    if (key == startDay(entry, days))
        return std::nullopt;
    return key;
}

void startAgain(AppModel &model, const TimeEntry &entry)
{
    model.startTimer(draftOf(entry));
}

QString duplicate(AppModel &model, const TimeEntry &entry)
{
    // A running entry that began at 9:00 and is duplicated at 10:30 gives a copy from 9:00 to
    // 10:30, while the original is left as it is.
    return model.addEntry(draftOf(entry), entry.startAt, entry.endAt.value_or(model.now()));
}

void revealInCalendar(AppModel &model, const TimeEntry &entry)
{
    CalendarReveal reveal;
    reveal.entryId = entry.id;
    reveal.day = model.days().dayKey(entry.startAt);
    model.setCalendarReveal(reveal);
}

bool revert(AppModel &model, const QString &entryId)
{
    // The lambda holds entryId by reference, so it has to run before performWrite() returns. The
    // result is passed on unchanged.
    return model.performWrite([&entryId](Db &db) { AppModel::revert(db, entryId); });
}

// True means that the item was dealt with here, not that the write succeeded: the results of the
// model calls are not looked at. The host must act itself on false.
bool perform(AppModel &model, const TimeEntry &entry, const EntryMenuItem &item, UndoManager *undoManager)
{
    using Action = EntryMenuItem::Action;
    switch (item.action) {
    case Action::Edit:
    case Action::Separator:
        return false;
    case Action::StartAgain:
        startAgain(model, entry);
        return true;
    case Action::Duplicate:
        duplicate(model, entry);
        return true;
    case Action::MoveInCalendar:
        revealInCalendar(model, entry);
        return true;
    case Action::MoveToPreviousDay:
    case Action::MoveToNextDay:
    case Action::MoveToToday:
        // The target was fixed when the menu was built, so a menu left open past midnight still
        // moves to the day it was built for.
        if (item.day)
            model.moveEntry(entry, *item.day, undoManager);
        return true;
    case Action::Delete:
        model.deleteEntry(entry, undoManager);
        return true;
    }
    // Every action returns inside the switch. Without a default case, compilers can warn when a
    // new action is not handled.
    return false;
}

} // namespace EntryActions
