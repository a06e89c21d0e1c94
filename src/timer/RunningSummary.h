#pragma once

// How the timer dock sums up the running entry: its description, its
// project and since when it runs, and the money it has earned so far.

#include "domain/TimeEntry.h"

#include <QString>

#include <optional>

class AppModel;

struct RunningSummary {
    // The description, or "(no description)".
    QString title;
    bool untitled = false;
    // "No project", "Deleted project" or the name with its client.
    QString projectLabel;
    // The dot is filled (in AppModel::projectColor of the entry's project)
    // only when the entry has a project.
    bool hasProject = false;
    // "· since 9:05 AM", in the account's time zone.
    QString since;
    // Only for a billable entry with a rate: "$1.25", always with cents.
    std::optional<QString> earned;

    static RunningSummary of(const TimeEntry &running, const AppModel &model);
    static QString tooltip() { return QStringLiteral("Edit the running timer"); }
    static QString earnedCaption() { return QStringLiteral("so far"); }

    friend bool operator==(const RunningSummary &, const RunningSummary &) = default;
};

// The money a billable entry with a rate has earned up to now, with cents;
// nothing for any other entry.
std::optional<QString> earnedSoFar(const TimeEntry &entry, const AppModel &model);
