#pragma once

// The actions an entry offers wherever it is shown (a calendar or timeline
// block, a card of the day list): the menu items with their enablement, and
// the model calls behind them. Moving goes to the same clock times on
// another day; an entry's day is the day of its start in the account's zone,
// not its stored localDate.

#include "domain/Days.h"
#include "domain/TimeEntry.h"
#include "model/ModelTypes.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

class AppModel;
class UndoManager;

struct EntryMenuItem {
    enum class Action {
        Edit,
        StartAgain,
        Duplicate,
        MoveInCalendar,
        MoveToPreviousDay,
        MoveToNextDay,
        MoveToToday,
        Delete,
        Separator,
    };

    Action action = Action::Separator;
    QString text;
    bool enabled = true;
    bool destructive = false;
    std::optional<QString> day; // where a move goes

    friend bool operator==(const EntryMenuItem &, const EntryMenuItem &) = default;
};

namespace EntryActions {

// Finished, and neither invoiced nor locked.
bool isMovable(const TimeEntry &entry);

// "Move in Calendar" and a separator (left out inside the calendar), "Move to
// Previous Day", "Move to Next Day", and "Move to Today" unless the entry
// starts today. Only "Move in Calendar" is enabled for an entry that cannot move.
std::vector<EntryMenuItem> moveItems(const TimeEntry &entry, bool inCalendar, qint64 now, const Days &days);
// A block's context menu: Edit, Start Again, Duplicate | move items | Delete
// (disabled when locked).
std::vector<EntryMenuItem> blockMenu(const TimeEntry &entry, bool inCalendar, qint64 now, const Days &days);
// A card's More menu: Start Again, Duplicate | move items.
std::vector<EntryMenuItem> rowMoreMenu(const TimeEntry &entry, qint64 now, const Days &days);
// A card's context menu: Start Again | move items | Delete.
std::vector<EntryMenuItem> rowContextMenu(const TimeEntry &entry, qint64 now, const Days &days);

// ---- the date chip ----

// The chip's text: "Tue, Mar 5" for the day of the start.
QString chipLabel(const TimeEntry &entry, const Days &days);
QString chipTooltip(const TimeEntry &entry);
// "Day, Tuesday, March 5".
QString chipAccessibilityLabel(const TimeEntry &entry, const Days &days);
QString chipAccessibilityHint(const TimeEntry &entry);
// The date the chip's calendar shows selected.
QDate chipDate(const TimeEntry &entry, const Days &days);
// The day a date picked in the chip's calendar moves the entry to: its key
// straight from the date (no detour through any time zone); none for the
// entry's own day or an invalid date.
std::optional<QString> pickedDay(const TimeEntry &entry, const QDate &picked, const Days &days);

// ---- doing it ----

// A new timer from now with the entry's content.
void startAgain(AppModel &model, const TimeEntry &entry);
// A finished copy over the same time (to now for a running entry); no undo, no toast.
QString duplicate(AppModel &model, const TimeEntry &entry);
// Asks the main window to show the entry in the week calendar.
void revealInCalendar(AppModel &model, const TimeEntry &entry);
// Revert on a card whose change the server refused: the server's copy comes
// back (an entry it never saw goes), then a sync.
bool revert(AppModel &model, const QString &entryId);
// Runs an item. Edit is the host's own (it opens the editor): false for it
// and for a separator, true otherwise.
bool perform(AppModel &model, const TimeEntry &entry, const EntryMenuItem &item, UndoManager *undoManager);

} // namespace EntryActions
