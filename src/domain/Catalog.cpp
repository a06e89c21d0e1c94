/*
 * Resolves ids against the snapshot's hashes to find an hourly rate, a currency, a label or a
 * sorted list. A value that cannot be found comes back as an empty optional or, for labels, as a
 * fixed text. rate() relies on currency() to decide whether the general rates apply, and
 * projectLabel() on clientName(). The lists are gathered from hashes, which have no dependable
 * order, so they are sorted by id and then by name, using collators kept for each thread.
 */
#include "domain/Catalog.h"

#include <QCollator>

#include <algorithm>
#include <optional>

namespace {

// A collator is not cheap to make: one per thread and kind, made again when
// the default locale changes. Unset at first, so that a thread whose first
// call is made in the C locale still gets a case-insensitive collator.
int collate(const QString &a, const QString &b, bool numeric)
{
    struct Cached {
        QCollator collator;
        std::optional<QLocale> locale;
    };
    // Slot 0 serves the plain comparison and slot 1 the numeric one; with a pair per thread, no
    // lock is needed.
    thread_local Cached cached[2];
    Cached &c = cached[numeric ? 1 : 0];
    // An unset optional is unequal to any QLocale, so a thread's first call for a slot enters
    // here.
    if (c.locale != QLocale()) {
        c.locale = QLocale();
        c.collator = QCollator(*c.locale);
        c.collator.setCaseSensitivity(Qt::CaseInsensitive);
        c.collator.setNumericMode(numeric);
    }
    return c.collator.compare(a, b);
}

} // namespace

int localizedCaseInsensitiveCompare(const QString &a, const QString &b)
{
    return collate(a, b, false);
}

int localizedStandardCompare(const QString &a, const QString &b)
{
    return collate(a, b, true);
}

// The most specific rate wins: the member's on this project, the project's own, the member's, then
// the organization's default. An unknown project id falls through as if it had no rates. The first
// two return before the currency check, so they hold even when the client is billed in another
// currency.
std::optional<qint64> Catalog::rate(const QString &memberId, const std::optional<QString> &projectId) const
{
    if (projectId) {
        const auto perProject = projectRates.constFind(*projectId);
        if (perProject != projectRates.constEnd()) {
            const auto memberRate = perProject->constFind(memberId);
            if (memberRate != perProject->constEnd())
                return *memberRate;
        }
        const auto project = projects.constFind(*projectId);
        if (project != projects.constEnd() && project->rateCents)
            return project->rateCents;
    }
    // Work billed in another currency takes neither the member's rate nor the default.
    if (organization && currency(projectId) != std::optional<QString>(organization->currency))
        return std::nullopt;
    // With no organization the currency check above is skipped, so a member's own rate can still
    // be found here.
    const auto member = members.constFind(memberId);
    if (member != members.constEnd() && member->rateCents)
        return member->rateCents;
    return organization ? organization->defaultRateCents : std::nullopt;
}

// A project that is unknown, has no client or names an unknown client falls back to the
// organization's currency, as does a client with neither currency set.
std::optional<QString> Catalog::currency(const std::optional<QString> &projectId) const
{
    if (projectId) {
        const auto project = projects.constFind(*projectId);
        if (project != projects.constEnd() && project->clientId) {
            const auto client = clients.constFind(*project->clientId);
            if (client != clients.constEnd()) {
                if (client->effectiveCurrency)
                    return client->effectiveCurrency;
                if (client->currency)
                    return client->currency;
            }
        }
    }
    return organization ? std::optional<QString>(organization->currency) : std::nullopt;
}

std::vector<Tag> Catalog::liveTags() const
{
    std::vector<Tag> live;
    for (const Tag &tag : tags) {
        if (!tag.deletedAt)
            live.push_back(tag);
    }
    // By id first: names that compare equal keep one order on every run,
    // whatever order the hash gives.
    std::sort(live.begin(), live.end(), [](const Tag &a, const Tag &b) { return a.id < b.id; });
    // This sort is stable, which is what preserves the id order among equal names; it has to come
    // second.
    sortByLocalizedName(live);
    return live;
}

QString Catalog::projectLabel(const std::optional<QString> &projectId) const
{
    if (!projectId)
        return QStringLiteral("No project");
    const auto project = projects.constFind(*projectId);
    // Reached when the id is absent from the hash; a deleted project still held there keeps its
    // real name.
    if (project == projects.constEnd())
        return QStringLiteral("Deleted project");
    if (const auto client = clientName(projectId))
        return project->name + QStringLiteral(" \u00b7 ") + *client;
    return project->name;
}

std::optional<QString> Catalog::clientName(const std::optional<QString> &projectId) const
{
    if (!projectId)
        return std::nullopt;
    const auto project = projects.constFind(*projectId);
    if (project == projects.constEnd() || !project->clientId)
        return std::nullopt;
    const auto client = clients.constFind(*project->clientId);
    if (client == clients.constEnd())
        return std::nullopt;
    return client->name;
}

// Scans the tasks of all projects, so the cost grows with the whole hash. No project gives an
// empty list.
std::vector<ProjectTask> Catalog::tasksOfProject(const std::optional<QString> &projectId) const
{
    std::vector<ProjectTask> open;
    if (!projectId)
        return open;
    for (const ProjectTask &task : tasks) {
        if (task.projectId == *projectId && !task.doneAt && !task.deletedAt)
            open.push_back(task);
    }
    std::sort(open.begin(), open.end(), [](const ProjectTask &a, const ProjectTask &b) { return a.id < b.id; });
    sortByLocalizedName(open);
    return open;
}

// A field added to Catalog must be added here too, or snapshots differing in it alone compare
// equal.
bool operator==(const Catalog &a, const Catalog &b)
{
    return a.organization == b.organization && a.members == b.members && a.clients == b.clients
        && a.projects == b.projects && a.tasks == b.tasks && a.tags == b.tags && a.projectRates == b.projectRates;
}
