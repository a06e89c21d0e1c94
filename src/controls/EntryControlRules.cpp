/*
 * Derives the entry controls' texts and visibility from a catalog and the entry's ids, without
 * changing either. Ids the catalog lacks are tolerated: each function falls back to a generic text
 * or skips them.
 */
#include "controls/EntryControlRules.h"

#include <algorithm>

namespace entrycontrols {

QString projectLabel(
    const Catalog &catalog, const std::optional<QString> &projectId, const std::optional<QString> &taskId, bool compact)
{
    // Tested before the task, so a task id without a project has no effect on the label.
    if (!projectId)
        return QStringLiteral("No project");
    const auto project = catalog.projects.constFind(*projectId);
    const bool known = project != catalog.projects.constEnd();
    if (taskId) {
        // A task id missing from the catalog falls through, and the label reads as if no task were
        // set.
        const auto task = catalog.tasks.constFind(*taskId);
        if (task != catalog.tasks.constEnd())
            return task->name + QStringLiteral(" \u00B7 ") + (known ? project->name : catalog.projectLabel(projectId));
    }
    if (compact && known)
        return project->name;
    return catalog.projectLabel(projectId);
}

bool taskMenuShown(
    const Catalog &catalog, const std::optional<QString> &projectId, const std::optional<QString> &taskId)
{
    // A set task keeps the menu reachable even when the project lists no tasks, so the task can
    // still be cleared.
    return taskId.has_value() || !catalog.tasksOfProject(projectId).empty();
}

QString taskMenuTitle(const Catalog &catalog, const std::optional<QString> &taskId)
{
    if (taskId) {
        const auto task = catalog.tasks.constFind(*taskId);
        if (task != catalog.tasks.constEnd())
            return task->name;
    }
    return QStringLiteral("Task");
}

QString tagMenuLabel(const Catalog &catalog, const QStringList &tagIds)
{
    QStringList names;
    // Unknown ids are skipped, so the result can be empty although `tagIds` is not.
    for (const QString &id : tagIds) {
        const auto tag = catalog.tags.constFind(id);
        if (tag != catalog.tags.constEnd())
            names.append(tag->name);
    }
    // Code points, not UTF-16 units: a name beyond the basic plane sorts after "\uFFFD".
    std::stable_sort(
        names.begin(), names.end(), [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    return names.join(QStringLiteral(", "));
}

QString noTagsHint()
{
    return QStringLiteral("No tags yet. Type #name in the description to add one.");
}

QStringList toggledTags(const QStringList &tagIds, const QString &tagId, bool on)
{
    // Works on a copy, so the caller's list stays as it was until the host passes a new one back.
    QStringList out = tagIds;
    if (on)
        out.append(tagId);
    else
        out.removeAll(tagId);
    return out;
}

} // namespace entrycontrols
