#pragma once

// The project picker's list without a window: the "No project" row, the
// "Recent" group and one group per client for a search, and what the arrow
// keys and Return do in it.
//
// Every list comes out in one order on every run: projects whose names
// compare equal, and clients whose names differ only in case, are ordered
// by code points, then by id.

#include "domain/Catalog.h"
#include "domain/Records.h"
#include "domain/TimeEntry.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct ProjectPickerItem {
    // "none", "recent-" and the project's id, or the project's id.
    QString id;
    std::optional<Project> project; // none only for "No project"
    // Recent: the project's client; in a client group: the group's client.
    std::optional<QString> client;

    friend bool operator==(const ProjectPickerItem &, const ProjectPickerItem &) = default;
};

struct ProjectPickerGroup {
    // "none", "recent", or "client-" and the client's name ("client-" alone without one).
    QString id;
    // Empty for "none" (no header); "Recent"; the client's name; "No client".
    QString title;
    std::vector<ProjectPickerItem> items;

    friend bool operator==(const ProjectPickerGroup &, const ProjectPickerGroup &) = default;
};

// The catalog's projects made ready for the picker: those not deleted, in
// the groups' order, with the normal forms the search compares. Made once
// per catalog; each keystroke only filters.
class ProjectPickerIndex {
public:
    ProjectPickerIndex() = default;
    explicit ProjectPickerIndex(const Catalog &catalog);

    // The groups for a search. `recentProjectIds`: recentProjectIds() of the
    // model's recent entries. `selected` keeps that project listed while it
    // is archived and marks its rows.
    std::vector<ProjectPickerGroup> groups(
        const QStringList &recentProjectIds, const std::optional<QString> &selected, const QString &query) const;

private:
    struct Listed {
        Project project;
        QString client; // "" without one the catalog holds
        QString name; // normalized
        QString clientKey; // normalized
        QString full; // client, a space, name (normalized)
    };
    bool visible(const Listed &listed, const std::optional<QString> &selected) const;

    std::vector<Listed> m_listed; // client groups in order, each by name
    QHash<QString, size_t> m_byId;
};

// The projects of the newest entries, each once, at most five.
QStringList recentProjectIds(const std::vector<TimeEntry> &recents);

std::vector<ProjectPickerGroup> projectPickerGroups(const Catalog &catalog, const std::vector<TimeEntry> &recents,
    const std::optional<QString> &selected, const QString &query);

// All groups' items in display order: what the highlight counts.
std::vector<ProjectPickerItem> flattened(const std::vector<ProjectPickerGroup> &groups);

namespace picker {

// The highlight after Down (+1) or Up (-1): kept within the items, no wrap-around.
int afterArrow(int highlight, int count, int step);
// What Return picks: the highlighted item's project id, or none for "No
// project"; nothing when the highlight lies outside the items.
std::optional<std::optional<QString>> pick(const std::vector<ProjectPickerItem> &items, int highlight);
// The project id a row stands for (none for "No project").
std::optional<QString> projectIdOf(const ProjectPickerItem &item);
// Whether a row is the current choice: "No project" without a selection,
// every row of the selected project otherwise.
bool isCurrent(const ProjectPickerItem &item, const std::optional<QString> &selected);
// "No projects match “query”."
QString noMatchText(const QString &query);
// Whether a row shows its client under the name: a recent row's does.
bool showsClient(const ProjectPickerItem &item);
// What a screen reader calls a row: its texts, joined by commas.
QString rowName(const ProjectPickerItem &item);

} // namespace picker
