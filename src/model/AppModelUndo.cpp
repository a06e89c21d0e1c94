// Edits that can be taken back: deleting, moving to another day, and the
// actions that put a change back (retimes and adds, shared with the calendar
// views); the undo toast and its tie to the window's undo manager.
#include "model/AppModel.h"

#include "domain/CalendarMath.h"
#include "domain/ClockTexts.h"
#include "domain/ShownText.h"
#include "model/EditRefused.h"
#include "model/UndoManager.h"
#include "store/EntryStore.h"

#include <QDateTime>

namespace {

const QString deleteEntryName = QStringLiteral("Delete Entry");
const QString deleteEntriesName = QStringLiteral("Delete Entries");
const QString moveEntryName = QStringLiteral("Move Entry");

// Inside a delete: the stored copy may have been locked by the server since
// the view read it.
void deleteUnlessLocked(Db &db, const QString &id, qint64 now)
{
    const std::optional<TimeEntry> stored = EntryStore::entry(db, id);
    if (stored && stored->isLocked())
        throw EditRefused(Refusal::locked());
    EntryStore::deleteEntry(db, id, now);
}

} // namespace

// The undo-manager action that puts a snapshot's times back. Made out of
// line: GCC 12 mistakes the copies of an inlined QPointer capture for a use
// after free.
std::function<void(UndoManager *)> AppModel::retimeAction(
    QPointer<AppModel> model, RetimeSnapshot snapshot, std::shared_ptr<UndoToken> token, QString name)
{
    // An action of a session that has ended touches nothing of the next one.
    return [model, generation = model ? model->m_generation : 0, snapshot, token, name](UndoManager *manager) {
        if (model && model->isCurrent(generation))
            undoRetime(manager, model, snapshot, token, name);
    };
}

// ---- undo toasts and the undo manager ----

void AppModel::registerUndo(UndoManager *undoManager, const std::shared_ptr<UndoToken> &token, const QString &name,
    std::function<void(UndoManager *)> action)
{
    if (!undoManager)
        return;
    QPointer<UndoManager> manager(undoManager);
    undoManager->registerUndo(token, [manager, action = std::move(action)] {
        if (manager)
            action(manager.data());
    });
    undoManager->setActionName(name);
}

void AppModel::showUndoToast(const QString &message, const std::shared_ptr<UndoToken> &token, UndoManager *undoManager,
    const QString &name, std::function<void()> restore)
{
    m_lastUndoToken = token;
    Toast toast;
    toast.message = message;
    toast.undo
        = [model = QPointer<AppModel>(this), token, id = toast.id, manager = QPointer<UndoManager>(undoManager), name,
              restore = std::move(restore)] { performToastUndo(model, token, id, manager, name, restore); };
    setToast(toast);
    m_toastToken.reset();
    scheduleToastDismissal(toast, undoToastSeconds);
    m_toastToken = token;
}

void AppModel::performToastUndo(QPointer<AppModel> model, std::shared_ptr<UndoToken> token, QUuid toastId,
    QPointer<UndoManager> undoManager, QString name, std::function<void()> restore)
{
    if (!model || !token || model->m_toastToken != token)
        return;
    model->m_toastToken.reset();
    // The toast has done its work; anything the undo has to say replaces it.
    if (model->m_toast && model->m_toast->id == toastId)
        model->setToast(std::nullopt);

    // Through the undo manager while this edit's registration is the next
    // undo, so that Redo can bring it back; otherwise directly, after taking
    // the registration away so the Edit menu cannot undo it a second time.
    if (undoManager && undoManager->canUndo() && undoManager->undoActionName() == name
        && model->lastUndoToken() == token && undoManager->nextUndoHas(token.get())) {
        undoManager->undo();
        return;
    }
    if (undoManager)
        undoManager->removeAllActions(token.get());
    restore();
}

void AppModel::retireToast(const std::shared_ptr<UndoToken> &token)
{
    if (!token || m_toastToken != token)
        return;
    m_toastToken.reset();
    setToast(std::nullopt);
}

// ---- reading one entry ----

std::optional<TimeEntry> AppModel::fetchEntry(const QString &id) const
{
    if (!m_db)
        return std::nullopt;
    try {
        return m_db->read([&](Db &db) { return EntryStore::entry(db, id); });
    } catch (...) {
        return std::nullopt;
    }
}

// ---- deleting ----

void AppModel::deleteEntry(const TimeEntry &entry, UndoManager *undoManager)
{
    if (entry.isLocked()) {
        showNotice(Refusal::locked());
        return;
    }
    const qint64 now = currentSecond();
    if (!performWrite([&](Db &db) { deleteUnlessLocked(db, entry.id, now); }))
        return;

    const QString label = entry.description.isEmpty()
        ? QStringLiteral("the entry")
        : QStringLiteral("\u201C") + shownText::bounded(entry.description) + u'\u201D';
    const auto token = std::make_shared<UndoToken>();
    const auto restore = [model = QPointer<AppModel>(this), generation = m_generation, entry, token] {
        // Never into another session's database (after a sign-in to another
        // organization, say).
        if (!model || !model->isCurrent(generation))
            return;
        model->restoreDeleted(entry);
        model->retireToast(token);
    };
    registerUndo(undoManager, token, deleteEntryName, [restore](UndoManager *) { restore(); });
    showUndoToast(QStringLiteral("Deleted ") + label + u'.', token, undoManager, deleteEntryName, restore);
}

void AppModel::deleteEntries(const std::vector<TimeEntry> &entries, UndoManager *undoManager)
{
    if (entries.size() == 1) {
        deleteEntry(entries.front(), undoManager);
        return;
    }
    std::vector<TimeEntry> deletable;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(deletable),
        [](const TimeEntry &e) { return !e.isLocked(); });
    if (deletable.empty()) {
        showNotice(Refusal::allLocked());
        return;
    }

    const qint64 now = currentSecond();
    std::vector<TimeEntry> deleted;
    const bool written = performWrite([&](Db &db) {
        deleted.clear();
        for (const TimeEntry &entry : deletable) {
            // One locked meanwhile stays, and counts with the locked ones.
            const std::optional<TimeEntry> stored = EntryStore::entry(db, entry.id);
            if (stored && stored->isLocked())
                continue;
            EntryStore::deleteEntry(db, entry.id, now);
            deleted.push_back(entry);
        }
    });
    if (!written)
        return;
    if (deleted.empty()) {
        showNotice(Refusal::allLocked());
        return;
    }

    const auto token = std::make_shared<UndoToken>();
    const auto restore = [model = QPointer<AppModel>(this), generation = m_generation, deleted, token] {
        for (const TimeEntry &entry : deleted) {
            if (!model || !model->isCurrent(generation))
                return;
            model->restoreDeleted(entry);
        }
        if (model)
            model->retireToast(token);
    };
    registerUndo(undoManager, token, deleteEntriesName, [restore](UndoManager *) { restore(); });

    const qsizetype n = qsizetype(deleted.size());
    const qsizetype kept = qsizetype(entries.size()) - n;
    QString message = n == 1 ? QStringLiteral("Deleted 1 entry.")
                             : QStringLiteral("Deleted ") + QString::number(n) + QStringLiteral(" entries.");
    if (kept >= 1) {
        message += u' ' + QString::number(kept) + QStringLiteral(" invoiced or locked ")
            + (kept == 1 ? QStringLiteral("one stays") : QStringLiteral("ones stay")) + u'.';
    }
    showUndoToast(message, token, undoManager, deleteEntriesName, restore);
}

QString AppModel::restoreDeleted(const TimeEntry &deleted)
{
    // A new entry with the same content: the old one stays deleted, and its
    // deletion still reaches the server.
    TimeEntry copy;
    copy.id = uuidV7();
    copy.memberId = deleted.memberId;
    copy.projectId = deleted.projectId;
    copy.taskId = deleted.taskId;
    copy.description = deleted.description;
    copy.startAt = deleted.startAt;
    copy.endAt = deleted.endAt;
    copy.localDate = deleted.localDate;
    copy.billable = deleted.billable;
    copy.rateCents = deleted.rateCents;
    copy.currency = deleted.currency;
    copy.tagIds = deleted.tagIds;
    copy.updatedAt = deleted.updatedAt;
    copy.rev = 0;
    const qint64 now = currentSecond();
    performWrite([&](Db &db) { EntryStore::save(db, copy, now); });
    return copy.id;
}

void AppModel::revert(Db &db, const QString &entryId)
{
    EntryStore::revert(db, entryId);
}

// ---- moving ----

QString AppModel::dayLabelFormat(const QLocale &locale)
{
    // Qt has no localized skeletons: keep the locale's order of day and month.
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = shortDate.indexOf(u'd');
    const qsizetype month = shortDate.indexOf(u'M');
    if (day >= 0 && month >= 0 && day < month)
        return QStringLiteral("ddd d MMM");
    return QStringLiteral("ddd, MMM d");
}

QString AppModel::dayLabel(const QString &dayKey) const
{
    const Days d = days();
    const QDateTime start = QDateTime::fromSecsSinceEpoch(d.startOfDay(dayKey), d.timeZone());
    const QLocale locale;
    return locale.toString(start, dayLabelFormat(locale));
}

bool AppModel::moveEntry(const TimeEntry &entry, const QString &day, UndoManager *undoManager)
{
    if (entry.isLocked()) {
        showNotice(Refusal::lockedMove());
        return false;
    }
    if (entry.isRunning()) {
        showNotice(Refusal::runningMove());
        return false;
    }
    const Days d = days();
    const std::optional<std::pair<qint64, qint64>> span = EntryStore::movedToDay(entry, day, d);
    if (!span)
        return false;

    TimeEntry moved = entry;
    moved.startAt = span->first;
    moved.endAt = span->second;
    const QTimeZone zone = d.timeZone();
    const QString message = CalendarMath::changeSummary(
        CalendarMath::Change::Moved, entry, moved, currentSecond(), roundAmountsDown(), d,
        [&zone](qint64 instant) { return clockTime(instant, zone); },
        [this](const QString &key) { return dayLabel(key); });
    const auto token = std::make_shared<UndoToken>();

    if (entry.isDeleted()) {
        showNotice(Refusal::deleted());
        return false;
    }
    if (!saveEntry(moved))
        return false;

    const QPointer<AppModel> model(this);
    const RetimeSnapshot snapshot {entry.id, entry.startAt, entry.endAt, false};
    registerUndo(undoManager, token, moveEntryName, retimeAction(model, snapshot, token, moveEntryName));
    showUndoToast(message, token, undoManager, moveEntryName, [model, generation = m_generation, entry] {
        if (model && model->isCurrent(generation))
            restoreTimes(model, entry, false);
    });
    return true;
}

// ---- putting times back ----

void AppModel::restoreTimes(QPointer<AppModel> model, const TimeEntry &before, bool keepEnd)
{
    if (!model)
        return;
    std::optional<TimeEntry> entry = model->fetchEntry(before.id);
    if (!entry)
        return;
    if (entry->isDeleted()) {
        model->showNotice(Refusal::deleted());
        return;
    }
    entry->startAt = before.startAt;
    if (!keepEnd)
        entry->endAt = before.endAt;
    model->saveEntry(*entry);
}

void AppModel::undoRetime(QPointer<UndoManager> undoManager, QPointer<AppModel> model, RetimeSnapshot snapshot,
    std::shared_ptr<UndoToken> token, QString name)
{
    if (!model)
        return;
    std::optional<TimeEntry> entry = model->fetchEntry(snapshot.id);
    if (!entry || entry->isDeleted()) {
        model->showNotice(Refusal::deleted());
        return;
    }
    const RetimeSnapshot reverse {entry->id, entry->startAt, entry->endAt, snapshot.keepEnd};
    entry->startAt = snapshot.startAt;
    if (!snapshot.keepEnd)
        entry->endAt = snapshot.endAt;
    if (!model->saveEntry(*entry))
        return;

    registerUndo(undoManager, token, name, retimeAction(model, reverse, token, name));
    // Taken back from the Edit menu: the toast of the change goes, and can no longer undo.
    if (undoManager && (undoManager->isUndoing() || undoManager->isRedoing()))
        model->retireToast(token);
}

// ---- taking back an added entry ----

namespace {

// Deletes an added entry unless it is gone or locked; the entry as it was
// when it was deleted.
std::optional<TimeEntry> takeBackAdded(AppModel &model, const QString &entryId)
{
    const std::optional<TimeEntry> entry = model.fetchEntry(entryId);
    if (!entry || entry->isDeleted())
        return std::nullopt;
    if (entry->isLocked()) {
        model.showNotice(Refusal::locked());
        return std::nullopt;
    }
    const qint64 now = model.currentSecond();
    if (!model.performWrite([&](Db &db) { deleteUnlessLocked(db, entryId, now); }))
        return std::nullopt;
    return entry;
}

} // namespace

void AppModel::undoAddFromToast(QPointer<AppModel> model, const QString &entryId)
{
    if (model)
        takeBackAdded(*model, entryId);
}

void AppModel::undoAdd(QPointer<UndoManager> undoManager, QPointer<AppModel> model, QString entryId,
    std::shared_ptr<UndoToken> token, QString name)
{
    if (!model)
        return;
    const std::optional<TimeEntry> taken = takeBackAdded(*model, entryId);
    if (!taken)
        return;
    model->retireToast(token);
    const TimeEntry before = *taken;
    registerUndo(
        undoManager, token, name, [model, generation = model->m_generation, before, token, name](UndoManager *manager) {
            if (model && model->isCurrent(generation))
                redoAdd(manager, model, before, token, name);
        });
}

void AppModel::redoAdd(QPointer<UndoManager> undoManager, QPointer<AppModel> model, TimeEntry before,
    std::shared_ptr<UndoToken> token, QString name)
{
    if (!model)
        return;
    const QString id = model->restoreDeleted(before);
    registerUndo(
        undoManager, token, name, [model, generation = model->m_generation, id, token, name](UndoManager *manager) {
            if (model && model->isCurrent(generation))
                undoAdd(manager, model, id, token, name);
        });
}
