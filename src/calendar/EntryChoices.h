#pragma once

// The project button, task menu, tag menu and billable toggle of an entry
// card and of the gap-fill form, as one set: the host shows values in it
// and hears the picks, and can ask whether one of its menus or its picker
// is open.

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class AppModel;
class BillableToggle;
class ProjectButton;
class TagMenu;
class TaskMenu;
class QWidget;

class EntryChoices : public QObject {
    Q_OBJECT

public:
    // The controls are children of `parent`; the project label keeps at
    // least `minProjectLabelWidth` when given (the card keeps its line steady).
    EntryChoices(AppModel &model, QWidget *parent, std::optional<int> minProjectLabelWidth = std::nullopt);

    ProjectButton *projectControl() const { return m_project; }
    TaskMenu *taskControl() const { return m_task; }
    TagMenu *tagControl() const { return m_tags; }
    BillableToggle *billableControl() const { return m_billable; }

    // The values shown; the controls keep them until given new ones.
    void setValues(const std::optional<QString> &projectId, const std::optional<QString> &taskId,
        const QStringList &tagIds, bool billable);
    // The project picker or a menu is open.
    bool isOpen() const;

signals:
    void projectPicked(const std::optional<QString> &projectId);
    void taskPicked(const std::optional<QString> &taskId);
    void tagsChanged(const QStringList &tagIds);
    void billableChanged(bool billable);

private:
    ProjectButton *m_project;
    TaskMenu *m_task;
    TagMenu *m_tags;
    BillableToggle *m_billable;
};
