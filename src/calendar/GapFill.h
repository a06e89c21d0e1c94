#pragma once

// The gap-fill form without its widgets: the project, task, tag and billable
// choices over its own draft, and the submit that turns the quick-entry line
// and those choices into a finished entry over exactly the gap. Tags the line
// names are found or created on the server first, one after another; a second
// submit while that runs adds nothing.

#include "domain/Catalog.h"
#include "domain/DayTimeline.h"
#include "domain/Records.h"
#include "model/ModelTypes.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppModel;
class SessionGuard;

namespace GapFill {

// What a submit writes: the form's draft with what the line says, and the
// tag names the line holds, in its order.
struct Submission {
    EntryDraft draft;
    QStringList tags;
    friend bool operator==(const Submission &, const Submission &) = default;
};

// A line with "@", "#" or "$" gives its parsed description (an "@" project
// that matches replaces the form's, "$" makes it billable); a line of plain
// words is the description word for word, a trailing duration included. A
// duration never sets the entry's length: the gap does.
Submission submission(const EntryDraft &draft, const QString &line,
    const std::function<std::optional<Project>(const QString &)> &matchProject);

// Choosing a project: its task and billable choice start over (billable then
// follows the project's default until toggled).
EntryDraft pickProject(EntryDraft draft, const std::optional<QString> &projectId);
// The billable toggle: the draft's choice, else the project's default, else off.
bool billableShown(const EntryDraft &draft, const Catalog &catalog);

QString placeholder();

} // namespace GapFill

class GapFillController : public QObject {
    Q_OBJECT

public:
    GapFillController(AppModel &model, DayTimeline::Gap gap, QObject *parent = nullptr);
    ~GapFillController() override;

    const DayTimeline::Gap &gap() const { return m_gap; }
    // "9:00 AM – 10:30 AM · 1:30"
    QString header() const;

    const EntryDraft &draft() const { return m_draft; }
    void pickProject(const std::optional<QString> &projectId);
    void setTask(const std::optional<QString> &taskId);
    void setTags(const QStringList &tagIds);
    void setBillable(bool billable);
    bool billable() const;

    // A submit is under way: "Add Entry" is disabled meanwhile.
    bool isSubmitting() const { return m_submitting; }
    // Return in the line or "Add Entry": adds the entry, then done(). False,
    // doing nothing, while a submit is under way.
    bool submit(const QString &line);

signals:
    void draftChanged();
    void submittingChanged();
    // The entry was added (or its write failed and the model said so): close the form.
    void done();

private:
    static QCoro::Task<void> run(
        QPointer<GapFillController> self, SessionGuard session, GapFill::Submission submission, DayTimeline::Gap gap);
    void setDraft(EntryDraft draft);
    void finish();

    QPointer<AppModel> m_model;
    DayTimeline::Gap m_gap;
    EntryDraft m_draft;
    bool m_submitting = false;
};
