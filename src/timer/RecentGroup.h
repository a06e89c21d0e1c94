#pragma once

// One group of the recent-days list without its widgets: what its row shows
// and offers, derived anew on every evaluation, and the changes it makes.
// Every change goes through the model, which shows its own refusals; the
// deletions register no undo action (the panel has no undo manager), so
// the model's toast with Undo is the way back.

#include "timer/RecentDays.h"

#include "model/ModelTypes.h"

#include <QString>

#include <optional>

class AppModel;

struct RecentGroupLook {
    // How the group's time shows.
    enum class Duration {
        Editable, // one entry, not locked: a field that takes a new duration
        Plain, // one locked entry: text
        Expander, // several entries: a button that shows them
    };

    // At least one entry is neither invoiced nor locked.
    bool editable = false;
    bool anyBillable = false;
    bool anyRunning = false;
    int count = 0;
    // The delete button is offered (while hovering).
    bool deletable = false;

    // The latest entry's description: in a field when editable, else as
    // text ("(no description)" when empty, tertiary).
    QString description;
    bool untitled = false;
    QString startAccessibleName;
    QString projectHelp;
    // The count pill, only with two or more entries.
    QString countText;
    QString countHelp;
    QString countAccessibleName;
    QString billableHelp;
    Duration durationForm = Duration::Editable;
    QString duration;
    QString durationHelp;
    QString deleteHelp;
    // "Ctrl+3" while not hovering, for a row with a shortcut; empty otherwise.
    QString shortcutHint;

    static RecentGroupLook of(
        const RecentDays::Group &group, std::optional<int> shortcut, bool expanded, const AppModel &model);

    static QString startHelp() { return QStringLiteral("Start again"); }
    static QString descriptionPlaceholder() { return QStringLiteral("Add a description"); }
    static QString descriptionHelp() { return QStringLiteral("Description"); }
    static QString revealText() { return QStringLiteral("Move in Calendar"); }
    static QString deleteAccessibleName() { return QStringLiteral("Delete"); }
};

namespace RecentActions {

// The entries as stored now, deleted and vanished ones left out. A list
// shows copies that may lag a write behind (several entries are saved one
// transaction each), and a change made to an old copy would put back what
// that write had changed. Without a session the copies stand.
std::vector<TimeEntry> current(const AppModel &model, const std::vector<TimeEntry> &entries);

// A new timer from the entry: description, project, task, tags and its own
// billable flag; it starts now and stops any other running one.
EntryDraft againDraft(const TimeEntry &entry);
void startAgain(AppModel &model, const TimeEntry &entry);

// The typed description, trimmed, on every open entry of the group. False
// when nothing could change (the field then shows the old one again).
bool rename(AppModel &model, const RecentDays::Group &group, const QString &typed);
// All billable when none is (locked entries counted), else none.
bool switchBillable(AppModel &model, const RecentDays::Group &group);

// The entry with a new duration: a running entry starts that long before
// now, any other ends that long after its start.
TimeEntry retimed(TimeEntry entry, qint64 seconds, qint64 now);
// A typed duration for one entry (a one-entry group or an entry line);
// false when the text is no duration or the model refuses.
bool setDuration(AppModel &model, const TimeEntry &entry, const QString &typed);

// Changes act on the entries as stored (current). No confirmation and no
// undo manager for deletions: the model's toast offers Undo.
void deleteGroup(AppModel &model, const RecentDays::Group &group);
void deleteEntry(AppModel &model, const TimeEntry &entry);

} // namespace RecentActions
