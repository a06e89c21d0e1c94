/*
 * Runs a commit of the draft as a coroutine and keeps a second one from starting meanwhile. The
 * public entries each prepare a line and end in run, which marks the object busy, waits for the
 * model, clears the mark and then decides whether the draft may be emptied.
 */
#include "timer/DraftCommit.h"

#include "domain/QuickEntry.h"

DraftCommit::DraftCommit(AppModel *model)
    : QObject(model)
    , m_model(model)
{
    setObjectName(QStringLiteral("DraftCommit"));
}

DraftCommit *DraftCommit::of(AppModel *model)
{
    if (!model)
        return nullptr;
    if (auto *existing = model->findChild<DraftCommit *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new DraftCommit(model);
}

void DraftCommit::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

QCoro::Task<DraftCommit::Outcome> DraftCommit::commit(QString line)
{
    return run(this, m_model, std::move(line));
}

QCoro::Task<DraftCommit::Outcome> DraftCommit::submitLine(QString text)
{
    // The lambda captures nothing, so its coroutine does not depend on the temporary closure.
    if (trimmedOfSpacesAndTabs(text).isEmpty())
        return []() -> QCoro::Task<Outcome> { co_return Outcome::Ignored; }();
    return commit(std::move(text));
}

QCoro::Task<DraftCommit::Outcome> DraftCommit::startFromDraft()
{
    return commit(m_model ? m_model->draft().description : QString());
}

QCoro::Task<DraftCommit::Outcome> DraftCommit::run(QPointer<DraftCommit> self, QPointer<AppModel> model, QString line)
{
    if (!self || !model || self->m_busy)
        co_return Outcome::Ignored;
    EntryDraft draft = model->draft();
    draft.description.clear();

    self->setBusy(true);
    bool accepted = false;
    try {
        accepted = co_await model->commitQuickEntry(line, draft);
    } catch (...) {
        // Both objects may have died during the wait, hence the guarded pointers. Without this
        // reset a thrown error would leave later commits ignored.
        if (self)
            self->setBusy(false);
        throw;
    }
    if (self)
        self->setBusy(false);

    if (!model || !accepted)
        co_return Outcome::Refused;
    // Reads the draft afresh: "Call" committed but now "Call back" gives Kept.
    const bool emptied = model->draft().description == line;
    if (emptied)
        model->setDraft(EntryDraft());
    if (self)
        emit self->committed(line, emptied);
    co_return emptied ? Outcome::Emptied : Outcome::Kept;
}
