/*
 * Turns a typed line and a form's choices into an entry over a time gap. The GapFill functions
 * work on values alone, merging the line into a draft and resolving the billable state. The
 * controller owns the draft; its setters change a copy and pass it to setDraft(), which signals
 * real changes only. submit() hands copies of everything to the coroutine run(), which resolves
 * the tags, adds the entry and reports back through finish().
 */
#include "calendar/GapFill.h"

#include "calendar/BlockLook.h"
#include "calendar/SessionGuard.h"
#include "domain/QuickEntry.h"
#include "model/AppModel.h"

namespace GapFill {

Submission submission(const EntryDraft &draft, const QString &line,
    const std::function<std::optional<Project>(const QString &)> &matchProject)
{
    const QuickEntry parsed = QuickEntry::parse(line);
    Submission result {draft, parsed.tags};
    const bool marked = parsed.projectQuery || !parsed.tags.isEmpty() || parsed.billable;
    result.draft.description = marked ? parsed.description : trimmedOfSpacesAndTabs(line);
    // A query that matches no project leaves the one chosen in the form.
    if (parsed.projectQuery) {
        if (const std::optional<Project> project = matchProject(*parsed.projectQuery))
            result.draft.projectId = project->id;
    }
    // The line can only switch billable on; without the mark the form's choice stands, including
    // none.
    if (parsed.billable)
        result.draft.billable = parsed.billable;
    return result;
}

EntryDraft pickProject(EntryDraft draft, const std::optional<QString> &projectId)
{
    draft.projectId = projectId;
    draft.taskId.reset();
    draft.billable.reset();
    return draft;
}

bool billableShown(const EntryDraft &draft, const Catalog &catalog)
{
    if (draft.billable)
        return *draft.billable;
    if (!draft.projectId)
        return false;
    const auto project = catalog.projects.constFind(*draft.projectId);
    // A project id missing from the catalog counts as not billable.
    return project != catalog.projects.cend() && project->billable;
}

QString placeholder()
{
    return QStringLiteral("What were you working on? @project #tag");
}

} // namespace GapFill

GapFillController::GapFillController(AppModel &model, DayTimeline::Gap gap, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_gap(gap)
{
}

GapFillController::~GapFillController() = default;

QString GapFillController::header() const
{
    return m_model ? BlockLook::gapFillHeader(m_gap, m_model->days()) : QString();
}

void GapFillController::setDraft(EntryDraft draft)
{
    // An equal draft is dropped without a signal, so a control that writes back the value it was
    // just given starts no loop.
    if (draft == m_draft)
        return;
    m_draft = std::move(draft);
    emit draftChanged();
}

void GapFillController::pickProject(const std::optional<QString> &projectId)
{
    setDraft(GapFill::pickProject(m_draft, projectId));
}

void GapFillController::setTask(const std::optional<QString> &taskId)
{
    EntryDraft draft = m_draft;
    draft.taskId = taskId;
    setDraft(std::move(draft));
}

void GapFillController::setTags(const QStringList &tagIds)
{
    EntryDraft draft = m_draft;
    draft.tagIds = tagIds;
    setDraft(std::move(draft));
}

void GapFillController::setBillable(bool billable)
{
    EntryDraft draft = m_draft;
    draft.billable = billable;
    setDraft(std::move(draft));
}

bool GapFillController::billable() const
{
    return m_model && GapFill::billableShown(m_draft, m_model->catalog());
}

bool GapFillController::submit(const QString &line)
{
    // One submit at a time: while the first waits for a tag to be created,
    // a second Return or click would add the same entry again.
    if (m_submitting || !m_model)
        return false;
    AppModel &model = *m_model;
    const GapFill::Submission submission
        = GapFill::submission(m_draft, line, [&model](const QString &query) { return model.matchProject(query); });
    // Must be set before run(), which starts at once and, with no tags to wait for, finishes
    // within this call; set afterwards, the flag would stay on.
    m_submitting = true;
    emit submittingChanged();
    run(this, SessionGuard(model), submission, m_gap);
    return true;
}

void GapFillController::finish()
{
    m_submitting = false;
    emit submittingChanged();
    emit done();
}

// Static and fed by value, so a waiting coroutine never touches a destroyed controller.
QCoro::Task<void> GapFillController::run(
    QPointer<GapFillController> self, SessionGuard session, GapFill::Submission submission, DayTimeline::Gap gap)
{
    // The entry is added even when the form closed meanwhile, as long as the
    // session it was typed in still runs.
    for (const QString &name : std::as_const(submission.tags)) {
        // Asked again on every pass, since the session may have ended during the wait.
        AppModel *model = session.current();
        if (!model)
            break;
        const std::optional<QString> id = co_await model->ensureTag(name);
        // A tag without an id is skipped and the entry is still added; a tag already chosen is not
        // added twice.
        if (id && !submission.draft.tagIds.contains(*id))
            submission.draft.tagIds.append(*id);
    }
    if (AppModel *model = session.current())
        model->addEntry(submission.draft, gap.start, gap.end);
    if (self)
        self->finish();
}
