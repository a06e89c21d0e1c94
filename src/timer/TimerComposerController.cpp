/*
 * Holds the composer's text and turns edits into changes of the model: of the draft while idle, of
 * the running entry while a timer runs. Changes from the controls pass through editTimer and are
 * saved at once. Typed text goes through updateRunning and startUpdate into the coroutine update,
 * which may wait for tags and ends in updateFinished, where a queued text gets its turn. Changes
 * to a running entry start from the stored entry, not the model's mirror, so that an earlier save
 * is kept.
 */
#include "timer/TimerComposerController.h"

#include "controls/Shortcuts.h"
#include "domain/ClockTexts.h"
#include "domain/QuickEntry.h"
#include "timer/DraftCommit.h"
#include "timer/RunningSummary.h"

namespace {

// The running entry as stored: the model's mirror may not have caught up
// with a save made a moment ago, and saving the mirror's copy would undo it.
std::optional<TimeEntry> storedRunning(const AppModel &model)
{
    // The mirror decides whether a timer runs and which one; the store supplies its fields. If the
    // store returns no entry, the mirror's copy is used.
    const std::optional<TimeEntry> &running = model.running();
    if (!running)
        return std::nullopt;
    return model.fetchEntry(running->id).value_or(*running);
}

} // namespace

TimerComposerController::TimerComposerController(AppModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    // Without a model the controller stays inert: the slots below return early or show defaults.
    if (!model)
        return;
    // The id and description are remembered so that the first runningChanged for this same entry
    // is not taken for a new timer.
    if (const std::optional<TimeEntry> &running = model->running()) {
        m_runningId = running->id;
        m_runningDescription = running->description;
        m_text = running->description;
    } else {
        m_text = model->draft().description;
    }
    connect(model, &AppModel::runningChanged, this, &TimerComposerController::runningChanged);
    // A commit of the draft from any control empties an idle composer that
    // still shows the committed line: there is one composing buffer.
    connect(DraftCommit::of(model), &DraftCommit::committed, this, [this](const QString &line, bool emptied) {
        // The text must still equal the committed line. Anything typed since the commit began
        // differs from it and stays.
        if (emptied && !isRunning() && m_text == line)
            assignText(QString());
    });
}

// ---- the field ----

void TimerComposerController::assignText(const QString &text)
{
    // The two steps are independent: the signal depends on the composer's text, the write on the
    // draft's. A draft that has drifted from an unchanged text is therefore still brought into
    // line. While a timer runs the draft is left alone, so its description can return to the field
    // when the timer stops.
    if (m_text != text) {
        m_text = text;
        emit textChanged();
    }
    if (m_model && !m_model->running() && m_model->draft().description != text) {
        EntryDraft draft = m_model->draft();
        draft.description = text;
        m_model->setDraft(draft);
    }
}

void TimerComposerController::setText(const QString &text)
{
    assignText(text);
}

// The flag changes before the signal and the update, so handlers of either see the new state.
// Losing the focus applies the text only while a timer runs; an idle composer has mirrored it into
// the draft with each edit.
void TimerComposerController::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    emit focusedChanged();
    if (!focused && isRunning())
        updateRunning();
}

// Walks up from the new focus holder. A child of the task menu leads to the menu and then to the
// composer, so the field is not left. A null holder, as when another application takes over, skips
// the loop and counts as leaving.
bool TimerComposerController::isLeaving(Qt::FocusReason reason, const QObject *newFocus, const QObject *composer)
{
    if (reason == Qt::PopupFocusReason)
        return false;
    for (const QObject *o = newFocus; o; o = o->parent()) {
        if (o == composer)
            return false;
    }
    return true;
}

QString TimerComposerController::placeholder() const
{
    return isRunning() ? QStringLiteral("Add a description") : QStringLiteral("What are you working on?");
}

void TimerComposerController::runningChanged()
{
    const std::optional<TimeEntry> &running = m_model->running();
    const std::optional<QString> id = running ? std::optional<QString>(running->id) : std::nullopt;
    const QString description = running ? running->description : QString();
    // A differing id covers a timer started, stopped or replaced. The text is then exchanged even
    // if the field has the focus, since what was there belonged to something else. After a stop
    // the id is empty and the draft's description comes back.
    if (id != m_runningId) {
        m_runningId = id;
        m_runningDescription = description;
        assignText(running ? description : m_model->draft().description);
        return;
    }
    // The same timer with a new description, whether from this composer's save or from elsewhere.
    // It is noted even while the person types, so that it counts as seen and a later signal does
    // not bring it up again.
    if (running && description != m_runningDescription) {
        m_runningDescription = description;
        // Text being typed is not replaced under the person's hands.
        if (!m_focused)
            assignText(description);
    }
}

// ---- the controls' values ----

std::optional<QString> TimerComposerController::projectId() const
{
    if (!m_model)
        return std::nullopt;
    return m_model->running() ? m_model->running()->projectId : m_model->draft().projectId;
}

std::optional<QString> TimerComposerController::taskId() const
{
    if (!m_model)
        return std::nullopt;
    return m_model->running() ? m_model->running()->taskId : m_model->draft().taskId;
}

QStringList TimerComposerController::tagIds() const
{
    if (!m_model)
        return {};
    return m_model->running() ? m_model->running()->tagIds : m_model->draft().tagIds;
}

bool TimerComposerController::billable() const
{
    if (!m_model)
        return false;
    if (m_model->running())
        return m_model->running()->billable;
    const EntryDraft &draft = m_model->draft();
    // The draft's flag has three states. A set value wins, even false on a billable project;
    // unset, the project's flag decides, and without a known one the answer is false.
    if (draft.billable)
        return *draft.billable;
    if (draft.projectId)
        return m_model->projectBillable(*draft.projectId).value_or(false);
    return false;
}

QString TimerComposerController::projectText() const
{
    return m_model ? m_model->catalog().projectLabel(projectId()) : QStringLiteral("No project");
}

QString TimerComposerController::projectTooltip()
{
    return QStringLiteral("Project (") + shortcutText(Shortcut::pickProject) + u')';
}

TimerComposerController::Caption TimerComposerController::caption() const
{
    if (!isRunning())
        return {QStringLiteral("Return starts \u00B7 end with 1h30 to log time"), std::nullopt};
    // isRunning() has just checked both the model and the entry, so neither is null here.
    const TimeEntry &running = *m_model->running();
    Caption caption {QStringLiteral("since ") + clockTime(running.startAt, m_model->days().timeZone()), std::nullopt};
    if (const std::optional<QString> earned = earnedSoFar(running, *m_model))
        caption.earned = *earned + QStringLiteral(" so far");
    return caption;
}

// ---- changes through the controls ----

void TimerComposerController::editTimer(const std::function<void(EntryDraft &)> &change)
{
    if (!m_model)
        return;
    // The running entry is presented as a draft so that one change function serves both cases.
    // Only four fields are copied back afterwards; the description is not, so a project picked in
    // the middle of typing does not save a half-written line.
    if (const std::optional<TimeEntry> running = storedRunning(*m_model)) {
        EntryDraft draft {
            running->description, running->projectId, running->taskId, running->tagIds, running->billable, QString()};
        change(draft);
        TimeEntry entry = *running;
        entry.projectId = draft.projectId;
        entry.taskId = draft.taskId;
        entry.tagIds = draft.tagIds;
        // An entry needs a definite flag where a draft may leave it unset. Clearing the project,
        // for example, makes setProject unset the flag, and the entry becomes not billable.
        if (draft.billable)
            entry.billable = *draft.billable;
        else
            entry.billable = draft.projectId && m_model->projectBillable(*draft.projectId).value_or(false);
        m_model->saveEntry(entry);
        return;
    }
    // Idle, a copy is changed and set as a whole, so the model sees one change even when project,
    // task and flag move together.
    EntryDraft draft = m_model->draft();
    change(draft);
    m_model->setDraft(draft);
}

// The comparison comes before the assignment, or it would find no difference. Picking the same
// project again keeps the task but resets the flag to the project's.
void TimerComposerController::setProject(
    EntryDraft &draft, const std::optional<QString> &projectId, const AppModel &model)
{
    if (projectId != draft.projectId)
        draft.taskId.reset();
    draft.projectId = projectId;
    draft.billable = projectId ? model.projectBillable(*projectId) : std::nullopt;
}

void TimerComposerController::pickProject(const std::optional<QString> &projectId)
{
    if (!m_model)
        return;
    const AppModel &model = *m_model;
    editTimer([&](EntryDraft &draft) { setProject(draft, projectId, model); });
}

void TimerComposerController::pickTask(const std::optional<QString> &taskId)
{
    editTimer([&](EntryDraft &draft) { draft.taskId = taskId; });
}

void TimerComposerController::setTags(const QStringList &tagIds)
{
    editTimer([&](EntryDraft &draft) { draft.tagIds = tagIds; });
}

// On a draft this sets the flag explicitly, and it then outranks the project's flag until a
// project is picked or applied.
void TimerComposerController::setBillable(bool billable)
{
    editTimer([&](EntryDraft &draft) { draft.billable = billable; });
}

void TimerComposerController::applyProject(const std::optional<QString> &projectId)
{
    if (!m_model)
        return;
    // Unlike pickProject this does not go through editTimer, because the two cases treat the flag
    // differently: an entry stores the project's value, a draft leaves it open.
    if (std::optional<TimeEntry> entry = storedRunning(*m_model)) {
        if (entry->projectId != projectId)
            entry->taskId.reset();
        entry->projectId = projectId;
        entry->billable = projectId && m_model->projectBillable(*projectId).value_or(false);
        m_model->saveEntry(*entry);
        return;
    }
    EntryDraft draft = m_model->draft();
    if (draft.projectId != projectId)
        draft.taskId.reset();
    draft.projectId = projectId;
    // Unset, the flag is looked up each time billable() is asked, so it follows a later change of
    // the project.
    draft.billable.reset();
    m_model->setDraft(draft);
}

// ---- Return and the running entry ----

void TimerComposerController::submit()
{
    if (!m_model)
        return;
    if (!isRunning()) {
        // Runs on by itself; its end reaches this composer through `committed`.
        DraftCommit::of(m_model)->commit(m_text);
        return;
    }
    // The text is applied first, then the focus flag is cleared directly. Going through
    // setFocused(false) would call updateRunning a second time.
    updateRunning();
    if (m_focused) {
        m_focused = false;
        emit focusedChanged();
    }
}

void TimerComposerController::updateRunning()
{
    if (!m_model)
        return;
    const std::optional<TimeEntry> &running = m_model->running();
    // Leaving the field untouched ends here, without a save.
    if (!running || m_text == running->description)
        return;
    // While "A" is being applied, a second "A" is ignored and "B" is queued. If "C" follows it
    // replaces "B", as only the latest waiting text is kept.
    if (m_updating) {
        // The same line twice would apply it twice; another one waits its turn.
        if (*m_updating != m_text)
            m_queued = m_text;
        return;
    }
    startUpdate(m_text);
}

// A timer must be running, which both callers check. m_updating is set before the coroutine starts
// because a QCoro task runs at once up to its first wait: without tags it finishes inside this
// call, and a value set afterwards would never be cleared.
void TimerComposerController::startUpdate(const QString &text)
{
    m_updating = text;
    emit updatingChanged();
    update(this, m_model, text, m_model->running()->id);
}

void TimerComposerController::updateFinished()
{
    m_updating.reset();
    emit updatingChanged();
    if (!m_queued)
        return;
    // The queue is emptied before the next update starts, because that one may finish at once and
    // come back into this method.
    const QString next = *std::exchange(m_queued, std::nullopt);
    if (m_model && m_model->running() && next != m_model->running()->description)
        startUpdate(next);
}

// Static, with its arguments by value, because it can outlive the composer: a popover may close
// while tags are being made. The QPointers then read null, and the save still goes through as long
// as the model lives.
QCoro::Task<void> TimerComposerController::update(
    QPointer<TimerComposerController> self, QPointer<AppModel> model, QString text, QString entryId)
{
    // Only the entry this text was typed for, and only while it runs.
    const auto stillRunning = [&]() -> std::optional<TimeEntry> {
        if (!model || !model->running() || model->running()->id != entryId)
            return std::nullopt;
        const std::optional<TimeEntry> stored = storedRunning(*model);
        // The mirror may still show a timer as running when the store already has its end or
        // deletion, so the stored entry is checked too.
        if (!stored || stored->endAt || stored->deletedAt)
            return std::nullopt;
        return stored;
    };

    const QuickEntry parsed = QuickEntry::parse(text);
    std::optional<TimeEntry> entry = stillRunning();
    // Checked before the tags as well, so that none are made for a timer that is gone. Each way
    // out calls updateFinished; without it m_updating would stay set and block later updates.
    if (!entry) {
        if (self)
            self->updateFinished();
        co_return;
    }

    QString description;
    std::optional<Project> project;
    if (parsed.projectQuery) {
        description = parsed.description;
        // A query that matches no project leaves the entry's project as it is.
        project = model->matchProject(*parsed.projectQuery);
    } else if (!parsed.tags.isEmpty() || parsed.billable) {
        description = parsed.description;
    } else {
        // A plain line is taken as typed: a trailing "1h30" stays part of it.
        description = trimmedOfSpacesAndTabs(text);
    }

    QStringList tagIds;
    try {
        for (const QString &name : parsed.tags) {
            QCoro::Task<std::optional<QString>> ensuring = model->ensureTag(name);
            const std::optional<QString> id = co_await std::move(ensuring);
            // The model may be destroyed during the wait. Leaving the loop is enough, as
            // stillRunning then finds no entry.
            if (!model)
                break;
            // Two names can lead to the same tag, which is taken once; a name that yields no id is
            // skipped.
            if (id && !tagIds.contains(*id))
                tagIds.append(*id);
        }
    } catch (...) {
        // The composer is released before the error travels on, so a later Return can try again.
        // The text stays in the field.
        if (self)
            self->updateFinished();
        throw;
    }

    // The tags took a while: the timer may have stopped or another one
    // started meanwhile; then nothing is saved and the text stays as typed.
    entry = stillRunning();
    if (entry) {
        // The changes go onto the entry as just read, so a task or tag picked during the wait is
        // kept.
        entry->description = description;
        if (project) {
            if (entry->projectId != project->id)
                entry->taskId.reset();
            entry->projectId = project->id;
            entry->billable = project->billable;
        }
        // Tags are added, never replaced: an entry with a and b and a text naming b and c ends
        // with a, b and c.
        for (const QString &id : tagIds) {
            if (!entry->tagIds.contains(id))
                entry->tagIds.append(id);
        }
        // Comes after the project's flag, so what the line says explicitly wins.
        if (parsed.billable)
            entry->billable = *parsed.billable;
        model->saveEntry(*entry);
        // Text typed while the tags were made stays.
        if (self && self->m_text == text)
            self->assignText(entry->description);
    }
    if (self)
        self->updateFinished();
}
