/*
 * Turns a catalog into a sorted, searchable index, then filters that index into the groups a
 * picker shows. The constructor does the costly work (normalizing names, ordering clients and
 * projects), so that groups() needs a single pass for each query. flattened() joins the groups
 * into one item list, and the functions in the picker namespace work on that list's items and
 * indexes without keeping any state.
 */
#include "controls/ProjectPickerRules.h"

#include "domain/QuickEntry.h"
#include "domain/Unicode.h"

#include <QSet>

#include <algorithm>

namespace {

// The locale's order ignoring case, then code points, then UTF-16 units:
// a total order, so that names the locale calls equal still sort one way.
int compareNames(const QString &a, const QString &b)
{
    if (const int localized = localizedCaseInsensitiveCompare(a, b))
        return localized;
    if (const int byCodePoints = unicode::compare(a, b))
        return byCodePoints;
    return QString::compare(a, b);
}

constexpr int recentLimit = 5;

} // namespace

ProjectPickerIndex::ProjectPickerIndex(const Catalog &catalog)
{
    std::vector<Listed> listed;
    listed.reserve(size_t(catalog.projects.size()));
    for (const Project &p : catalog.projects) {
        // A deleted project never enters the index, so a recent entry that still names it finds
        // nothing in m_byId and is skipped.
        if (p.deletedAt)
            continue;
        Listed l;
        l.project = p;
        l.client = catalog.clientName(p.id).value_or(QString());
        l.name = normalizedName(p.name);
        l.clientKey = normalizedName(l.client);
        // Lets a query run across both names: "acme web" is in neither "acme" nor "website", but
        // it is in "acme website".
        l.full = l.clientKey + u' ' + l.name;
        listed.push_back(std::move(l));
    }

    // The client groups' order, worked out once per client: a named client
    // before "No client", then by name.
    QStringList keys;
    {
        QSet<QString> seen;
        for (const Listed &l : listed) {
            if (!seen.contains(l.client)) {
                seen.insert(l.client);
                keys.append(l.client);
            }
        }
    }
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        // An empty client name stands for "No client" and sorts after every named one.
        if (a.isEmpty() != b.isEmpty())
            return b.isEmpty();
        return compareNames(a, b) < 0;
    });
    QHash<QString, int> groupOrder;
    for (int i = 0; i < keys.size(); ++i)
        groupOrder.insert(keys[i], i);

    // Each project's client rank as a number, so the sort below compares integers instead of
    // client names again and again.
    std::vector<int> order(listed.size());
    for (size_t i = 0; i < listed.size(); ++i)
        order[i] = groupOrder.value(listed[i].client);
    // Indexes are sorted rather than the projects, which keeps order[] matched to listed[] while
    // the sort runs; each project is then moved once.
    std::vector<size_t> sorted(listed.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = i;
    std::sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) {
        if (order[a] != order[b])
            return order[a] < order[b];
        if (const int byName = compareNames(listed[a].project.name, listed[b].project.name))
            return byName < 0;
        // Two projects of one client may share a name; the id then settles their order.
        return listed[a].project.id < listed[b].project.id;
    });

    m_listed.reserve(listed.size());
    for (const size_t i : sorted) {
        // The size before the push is the position the project is about to take. The id has to be
        // read before the move below empties the source.
        m_byId.insert(listed[i].project.id, m_listed.size());
        m_listed.push_back(std::move(listed[i]));
    }
}

bool ProjectPickerIndex::visible(const Listed &listed, const std::optional<QString> &selected) const
{
    // An archived project shows only while it is the selected one, so the current choice does not
    // vanish from the list. With nothing selected the comparison is false.
    return !listed.project.archivedAt || listed.project.id == selected;
}

std::vector<ProjectPickerGroup> ProjectPickerIndex::groups(
    const QStringList &recentProjectIds, const std::optional<QString> &selected, const QString &query) const
{
    const QString q = normalizedName(query);
    std::vector<ProjectPickerGroup> out;

    if (q.isEmpty()) {
        // "No project" and the recent group appear only for an empty query; a search lists client
        // groups alone.
        out.push_back({QStringLiteral("none"), QString(), {{QStringLiteral("none"), std::nullopt, std::nullopt}}});
        ProjectPickerGroup recent {QStringLiteral("recent"), QStringLiteral("Recent"), {}};
        // The cut comes before the lookup, so a deleted or hidden project among the first five
        // leaves a shorter group.
        for (const QString &id : recentProjectIds.mid(0, recentLimit)) {
            const auto at = m_byId.constFind(id);
            if (at == m_byId.constEnd() || !visible(m_listed[*at], selected))
                continue;
            const Listed &l = m_listed[*at];
            // The prefix keeps this id apart from the same project's row in its client group, and
            // showsClient() relies on it.
            recent.items.push_back({QStringLiteral("recent-") + id, l.project,
                l.client.isEmpty() ? std::nullopt : std::optional<QString>(l.client)});
        }
        if (!recent.items.empty())
            out.push_back(std::move(recent));
    }

    const size_t clientGroupsFrom = out.size();
    for (const Listed &l : m_listed) {
        if (!visible(l, selected))
            continue;
        if (!q.isEmpty() && !l.name.contains(q) && !l.clientKey.contains(q) && !l.full.contains(q))
            continue;
        // Sorted by client, so each client's projects come together.
        if (out.size() == clientGroupsFrom || QStringView(out.back().id).mid(7) != l.client) {
            out.push_back({QStringLiteral("client-") + l.client,
                l.client.isEmpty() ? QStringLiteral("No client") : l.client, {}});
        }
        out.back().items.push_back(
            {l.project.id, l.project, l.client.isEmpty() ? std::nullopt : std::optional<QString>(l.client)});
    }
    return out;
}

QStringList recentProjectIds(const std::vector<TimeEntry> &recents)
{
    QStringList ids;
    for (const TimeEntry &e : recents) {
        if (ids.size() == recentLimit)
            break;
        // The first mention sets a project's place: entries for A, none, B, A give A, B.
        if (e.projectId && !ids.contains(*e.projectId))
            ids.append(*e.projectId);
    }
    return ids;
}

std::vector<ProjectPickerGroup> projectPickerGroups(const Catalog &catalog, const std::vector<TimeEntry> &recents,
    const std::optional<QString> &selected, const QString &query)
{
    return ProjectPickerIndex(catalog).groups(recentProjectIds(recents), selected, query);
}

std::vector<ProjectPickerItem> flattened(const std::vector<ProjectPickerGroup> &groups)
{
    std::vector<ProjectPickerItem> items;
    for (const ProjectPickerGroup &g : groups)
        items.insert(items.end(), g.items.begin(), g.items.end());
    return items;
}

namespace picker {

int afterArrow(int highlight, int count, int step)
{
    // An empty list returns early, since std::clamp needs its upper bound not to be below the
    // lower one. Otherwise a stale highlight comes back into range: 12 with 4 items and a step of
    // -1 gives 3.
    if (count <= 0)
        return highlight;
    return std::clamp(highlight + step, 0, count - 1);
}

std::optional<QString> projectIdOf(const ProjectPickerItem &item)
{
    return item.project ? std::optional<QString>(item.project->id) : std::nullopt;
}

std::optional<std::optional<QString>> pick(const std::vector<ProjectPickerItem> &items, int highlight)
{
    if (highlight < 0 || size_t(highlight) >= items.size())
        return std::nullopt;
    // Wrapped once more on return: a result holding an empty optional means "No project" was
    // picked, while an empty result means nothing was.
    return projectIdOf(items[size_t(highlight)]);
}

bool isCurrent(const ProjectPickerItem &item, const std::optional<QString> &selected)
{
    // Two empty optionals are equal, so "No project" is the current item when nothing is selected.
    return projectIdOf(item) == selected;
}

QString noMatchText(const QString &query)
{
    return QStringLiteral("No projects match \u201C") + query + QStringLiteral("\u201D.");
}

bool showsClient(const ProjectPickerItem &item)
{
    // In a client group the title already names the client; only rows under "Recent" need it.
    return item.id.startsWith(QStringLiteral("recent-")) && item.client;
}

QString rowName(const ProjectPickerItem &item)
{
    if (!item.project)
        return QStringLiteral("No project");
    // Gives, for an archived project in the recent group, "Website, Acme, archived".
    QStringList texts {item.project->name};
    if (showsClient(item))
        texts << *item.client;
    if (item.project->archivedAt)
        texts << QStringLiteral("archived");
    return texts.join(QStringLiteral(", "));
}

} // namespace picker
