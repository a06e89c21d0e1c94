#pragma once

// The row of controls that edit a timer's project, task, tags and billable
// flag: the project button, the task and tag menus, a flexible space and the
// billable toggle. Each control shows the value the host hands it and
// reports a change; the host writes it. The controls kit's own project
// button, menus and toggle plug in behind makeEntryControls.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AppModel;

struct EntryControlHooks {
    std::function<void(const std::optional<QString> &projectId)> pickProject;
    std::function<void(const std::optional<QString> &taskId)> pickTask;
    std::function<void(const QStringList &tagIds)> setTags;
    std::function<void(bool billable)> setBillable;
};

struct EntryControlValues {
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    QStringList tagIds;
    bool billable = false;

    friend bool operator==(const EntryControlValues &, const EntryControlValues &) = default;
};

class EntryControls : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    // Shows the values; the catalog may have changed too.
    virtual void setValues(const EntryControlValues &values) = 0;
    // Puts a control of the host's own in the project button's place (the
    // panel's button that opens its project page).
    virtual void replaceProjectControl(QWidget *control) = 0;
};

EntryControls *makeEntryControls(AppModel *model, EntryControlHooks hooks, QWidget *parent = nullptr);
