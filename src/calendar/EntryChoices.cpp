/*
 * Creates the project, task, tag and billable controls under the host's widget and passes their
 * pick signals on as its own. Values go in through setValues and picks come out as signals; no
 * copy of either is kept here, so a pick changes an entry only if the host acts on it.
 */
#include "calendar/EntryChoices.h"

// EntryControls.h asks its includer for the popover and the picker.
#include "controls/EntryControls.h"
#include "controls/Popover.h"
#include "controls/ProjectPicker.h"

#include <QMenu>

EntryChoices::EntryChoices(AppModel &model, QWidget *parent, std::optional<int> minProjectLabelWidth)
    : QObject(parent)
    , m_project(new ProjectButton(&model, parent))
    , m_task(new TaskMenu(&model, parent))
    , m_tags(new TagMenu(&model, parent))
    , m_billable(new BillableToggle(parent))
{
    m_project->setMinLabelWidth(minProjectLabelWidth);
    connect(m_project, &ProjectButton::picked, this, &EntryChoices::projectPicked);
    connect(m_task, &TaskMenu::picked, this, &EntryChoices::taskPicked);
    connect(m_tags, &TagMenu::changed, this, &EntryChoices::tagsChanged);
    connect(m_billable, &BillableToggle::changed, this, &EntryChoices::billableChanged);
}

void EntryChoices::setValues(const std::optional<QString> &projectId, const std::optional<QString> &taskId,
    const QStringList &tagIds, bool billable)
{
    // The task shows in its own menu, not beside the project.
    m_project->setProject(projectId);
    // The menu gets the project along with the task, so it learns of a new project even when no
    // task is set.
    m_task->setValue(projectId, taskId);
    m_tags->setTagIds(tagIds);
    m_billable->setOn(billable);
}

bool EntryChoices::isOpen() const
{
    // A button with no menu attached counts as closed.
    const auto menuOpen = [](const QToolButton *button) { return button->menu() && button->menu()->isVisible(); };
    return m_project->isOpen() || menuOpen(m_task) || menuOpen(m_tags);
}
