/*
 * Forms row keys as project id, bar and task id, leaving absent parts empty, and decides from the
 * catalog whether a chosen project is already a complete row.
 */
#include "timesheet/AddRowRules.h"

namespace AddRowRules {

Pick pick(const std::optional<QString> &projectId, const Catalog &catalog)
{
    if (!projectId)
        return {QStringLiteral("|"), std::nullopt};
    if (catalog.tasksOfProject(projectId).empty())
        return {*projectId + u'|', std::nullopt};
    return {std::nullopt, projectId};
}

std::vector<TaskRow> taskRows(const QString &projectId, const Catalog &catalog, const QSet<QString> &existing)
{
    std::vector<TaskRow> rows;
    // Project "p1" gives "p1|" for "No task" and "p1|t7" for a task with the id "t7".
    const QString bare = projectId + u'|';
    rows.push_back({QStringLiteral("No task"), bare, existing.contains(bare)});
    for (const ProjectTask &task : catalog.tasksOfProject(projectId)) {
        const QString key = bare + task.id;
        rows.push_back({task.name, key, existing.contains(key)});
    }
    return rows;
}

QString projectHeading(const QString &projectId, const Catalog &catalog)
{
    const auto project = catalog.projects.constFind(projectId);
    return project != catalog.projects.cend() ? project->name : QStringLiteral("Project");
}

} // namespace AddRowRules
