#pragma once

// The organization's reference data as one immutable snapshot, with the
// lookups that label, price and default entries.

#include "domain/Records.h"

#include <QHash>
#include <QString>
#include <algorithm>
#include <optional>
#include <vector>

struct Catalog {
    std::optional<Organization> organization;
    QHash<QString, Member> members;
    QHash<QString, Client> clients;
    QHash<QString, Project> projects; // archived and deleted ones included
    QHash<QString, ProjectTask> tasks;
    QHash<QString, Tag> tags;
    QHash<QString, QHash<QString, qint64>> projectRates; // project id -> member id -> cents per hour

    // The hourly rate a new or re-projected entry of this member gets.
    std::optional<qint64> rate(const QString &memberId, const std::optional<QString> &projectId) const;
    // The currency of an entry on this project: its client's, else the organization's.
    std::optional<QString> currency(const std::optional<QString> &projectId) const;
    // Tags not deleted, sorted by name (equal names by id).
    std::vector<Tag> liveTags() const;
    // "Website · Acme", "No project" or "Deleted project".
    QString projectLabel(const std::optional<QString> &projectId) const;
    std::optional<QString> clientName(const std::optional<QString> &projectId) const;
    // Open tasks (neither done nor deleted) of the project, sorted by name (equal names by id).
    std::vector<ProjectTask> tasksOfProject(const std::optional<QString> &projectId) const;

    friend bool operator==(const Catalog &a, const Catalog &b);
};

// The current locale's case-insensitive order of names, with runs of digits
// compared by their value ("Sprint 9" before "Sprint 10").
int localizedStandardCompare(const QString &a, const QString &b);

// Sorts by name with the current locale's case-insensitive collation; equal
// names keep their order.
int localizedCaseInsensitiveCompare(const QString &a, const QString &b);
template <class T>
void sortByLocalizedName(std::vector<T> &items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const T &a, const T &b) { return localizedCaseInsensitiveCompare(a.name, b.name) < 0; });
}
