#pragma once

// What the add-row picker does with a choice, without drawing: a project
// without open tasks (or no project) is added at once, one with open tasks
// leads to the task page, where rows already on the sheet cannot be chosen
// again.

#include "domain/Catalog.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace AddRowRules {

// What choosing a project on the first page does.
struct Pick {
    // The row to add at once, or none to show the task page.
    std::optional<QString> add;
    // The project whose tasks are shown.
    std::optional<QString> project;

    friend bool operator==(const Pick &, const Pick &) = default;
};

// The first page's choice: `projectId` none for "No project". Rows already
// on the sheet are not looked at here.
Pick pick(const std::optional<QString> &projectId, const Catalog &catalog);

// One row of the task page.
struct TaskRow {
    QString label;
    QString key;
    bool onSheet = false; // shown "on the sheet" and not pressable

    friend bool operator==(const TaskRow &, const TaskRow &) = default;
};

// "No task", then the project's open tasks by name.
std::vector<TaskRow> taskRows(const QString &projectId, const Catalog &catalog, const QSet<QString> &existing);

// The task page's heading: the project's name, or "Project" once it left the catalog.
QString projectHeading(const QString &projectId, const Catalog &catalog);

} // namespace AddRowRules
