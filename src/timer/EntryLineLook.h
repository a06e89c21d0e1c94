#pragma once

// The small marks of the recent lists without their widgets: an expanded
// group's entry line, the project line (dot, project and task, client), and
// the billable mark's name.

#include "domain/TimeEntry.h"

#include <QString>

#include <optional>

class AppModel;
struct Catalog;
class QTimeZone;

// The project of an entry, as compact as the width allows: the title with
// " · " and the client when it fits, else the title alone, elided.
struct ProjectLineText {
    // The project's name ("Deleted project", "No project"), then " · " and
    // the task's name when the task is known.
    QString title;
    std::optional<QString> client;
    // Always names the client.
    QString help;
    // The dot (AppModel::projectColor of the entry's project) is a ring without a project.
    bool filled = false;

    static ProjectLineText of(const TimeEntry &entry, const Catalog &catalog);
    // The text when everything fits.
    QString full() const { return client ? title + QStringLiteral(" \u00B7 ") + *client : title; }

    friend bool operator==(const ProjectLineText &, const ProjectLineText &) = default;
};

struct EntryLineLook {
    // "9:00 AM – 10:30 AM", or "9:00 AM – now" while it runs.
    QString times;
    QString duration;
    // Locked entries show their duration as text.
    bool durationEditable = false;
    // Offered while hovering: never for a locked or running entry.
    bool deletable = false;

    static EntryLineLook of(const TimeEntry &entry, qint64 now, const QTimeZone &zone);
    static EntryLineLook of(const TimeEntry &entry, const AppModel &model);

    static QString durationHelp() { return QStringLiteral("Duration: type 1:30, 90m or 1.5h"); }
    static QString deleteHelp() { return QStringLiteral("Delete this entry"); }

    friend bool operator==(const EntryLineLook &, const EntryLineLook &) = default;
};

// The billable mark's accessible name.
inline QString billableMarkName(bool on)
{
    return on ? QStringLiteral("Billable") : QStringLiteral("Not billable");
}
