#pragma once

// What the entry controls (project button, task menu, tag menu, billable
// toggle) show and report, without a window. Each control takes its value
// from the host and reports a change; the host writes.

#include "domain/Catalog.h"
#include "domain/Records.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace entrycontrols {

// The project button's text: "No project"; a known task's name, " · " and
// its project's name (or "Deleted project"); the bare name when compact;
// else the name with its client.
QString projectLabel(const Catalog &catalog, const std::optional<QString> &projectId,
    const std::optional<QString> &taskId, bool compact);

// The task menu shows while the project has open tasks or a task is set.
bool taskMenuShown(
    const Catalog &catalog, const std::optional<QString> &projectId, const std::optional<QString> &taskId);
// The task's name when the catalog has it, else "Task".
QString taskMenuTitle(const Catalog &catalog, const std::optional<QString> &taskId);

// The names of the entry's tags that the catalog holds (deleted ones too),
// in code-point order, joined with ", ".
QString tagMenuLabel(const Catalog &catalog, const QStringList &tagIds);
// The hint shown in place of items while there are no live tags.
QString noTagsHint();
// The entry's tags with one turned on (appended) or off (every occurrence removed).
QStringList toggledTags(const QStringList &tagIds, const QString &tagId, bool on);

} // namespace entrycontrols
