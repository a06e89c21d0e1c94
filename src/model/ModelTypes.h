#pragma once

// The small values the application model shares with the views: the state of
// background syncing, the one transient message, the entry being composed, a
// request to show an entry in the calendar, and the identity of an undoable
// edit.

#include "domain/TimeEntry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

struct SyncStatus {
    // In this order: a status compares by case, then by its payload.
    enum class Kind { Synced, Offline, Failed, Idle, Syncing };

    Kind kind = Kind::Idle;
    QDateTime at; // Synced: when the last round ended
    QString text; // Offline and Failed: what the person reads

    static SyncStatus synced(const QDateTime &at) { return {Kind::Synced, at, {}}; }
    static SyncStatus offline(const QString &text) { return {Kind::Offline, {}, text}; }
    static SyncStatus failed(const QString &text) { return {Kind::Failed, {}, text}; }
    static SyncStatus idle() { return {}; }
    static SyncStatus syncing() { return {Kind::Syncing, {}, {}}; }

    friend bool operator==(const SyncStatus &a, const SyncStatus &b)
    {
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Kind::Synced:
            return a.at.toMSecsSinceEpoch() == b.at.toMSecsSinceEpoch();
        case Kind::Offline:
        case Kind::Failed:
            return a.text == b.text;
        case Kind::Idle:
        case Kind::Syncing:
            break;
        }
        return true;
    }
};

// The one message on screen. Its identity is its id: a toast with the id of
// the visible one replaces it without a redraw of anything that looks at it.
struct Toast {
    QUuid id = QUuid::createUuid();
    QString message;
    // Present on a toast that can take its edit back; runs on the main thread.
    std::function<void()> undo;

    bool canUndo() const { return bool(undo); }

    static Toast notice(const QString &message) { return Toast {QUuid::createUuid(), message, {}}; }

    friend bool operator==(const Toast &a, const Toast &b) { return a.id == b.id; }
};

// The entry being composed in the timer and quick-entry controls, not started yet.
struct EntryDraft {
    QString description;
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    QStringList tagIds;
    std::optional<bool> billable; // absent: the project's default applies
    QString elapsed;              // a time so far as typed, such as "1h30"

    friend bool operator==(const EntryDraft &, const EntryDraft &) = default;
};

// The same work again: an entry's description, project, task, tags and its
// own billable flag (set, not left to the project's default).
EntryDraft draftOf(const TimeEntry &entry);

// A request that the main window switch to its calendar and show one entry.
// Each request has its own id, so asking twice for the same entry is two requests.
struct CalendarReveal {
    QString entryId;
    QString day; // the entry's day key
    QUuid id = QUuid::createUuid();

    friend bool operator==(const CalendarReveal &, const CalendarReveal &) = default;
};

// The identity of one undoable edit: the target of its undo registration and
// the link between that registration and its toast. Held by shared_ptr; it
// has no state, only an address.
class UndoToken {
public:
    UndoToken() = default;
    UndoToken(const UndoToken &) = delete;
    UndoToken &operator=(const UndoToken &) = delete;
};
