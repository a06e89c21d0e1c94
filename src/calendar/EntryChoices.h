#pragma once

// The project, task, tag and billable controls an entry card and the gap-fill
// form host, behind one seam: the form and the card only show values and
// hear picks, whichever controls stand behind it. Until the kit's project
// button, task and tag menus and billable toggle are plugged in
// (setEntryChoicesFactory), plain menu buttons stand in for them.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppModel;
class QWidget;

class EntryChoices : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QWidget *projectControl() const = 0;
    virtual QWidget *taskControl() const = 0;
    virtual QWidget *tagControl() const = 0;
    virtual QWidget *billableControl() const = 0;

    // The values shown; controls keep what they show until given new ones.
    virtual void setValues(const std::optional<QString> &projectId, const std::optional<QString> &taskId,
        const QStringList &tagIds, bool billable)
        = 0;
    // One of the controls has its menu or popover open.
    virtual bool isOpen() const = 0;

signals:
    void projectPicked(const std::optional<QString> &projectId);
    void taskPicked(const std::optional<QString> &taskId);
    void tagsChanged(const QStringList &tagIds);
    void billableChanged(bool billable);
};

struct EntryChoicesOptions {
    // The project label's least width (the card keeps its line steady).
    std::optional<int> minProjectLabelWidth;
};

// The controls are children of `parent`.
using EntryChoicesFactory = std::function<EntryChoices *(AppModel &, QWidget *parent, const EntryChoicesOptions &)>;
void setEntryChoicesFactory(EntryChoicesFactory factory);
EntryChoices *makeEntryChoices(AppModel &model, QWidget *parent, const EntryChoicesOptions &options = {});
