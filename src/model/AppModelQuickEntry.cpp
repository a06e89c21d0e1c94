// The quick-entry line: resolving its project and tags (creating missing
// tags on the server), starting a timer or logging time; and the elapsed-time
// field's checks and the change of the running timer's start, with Undo.
#include "model/AppModel.h"

#include "domain/ClockTexts.h"
#include "domain/QuickEntry.h"
#include "domain/ShownText.h"
#include "model/EditRefused.h"
#include "model/UndoManager.h"
#include "store/EntryStore.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>

// One tag being created on the server. Whoever asks for the same tag
// meanwhile waits for this one instead of creating it a second time.
class TagCreation : public QObject {
    Q_OBJECT

public:
    explicit TagCreation(quint64 generation)
        : generation(generation)
    {
    }

    void finish(std::optional<QString> tagId)
    {
        id = std::move(tagId);
        finished = true;
        emit done();
    }

    const quint64 generation;
    bool finished = false;
    std::optional<QString> id;

signals:
    void done();
};

namespace {

const QString changeTimerStartName = QStringLiteral("Change Timer Start");

QString sessionKey(quint64 generation, const QString &text)
{
    return QString::number(generation) + u'\n' + text;
}

// A commit as a whole: its session, its line and the draft it was made with.
// Only a commit equal in all three is a repeat of one still under way.
QString commitKey(quint64 generation, const QString &line, const EntryDraft &draft)
{
    const auto optional = [](const auto &value) { return value ? QJsonValue(*value) : QJsonValue(); };
    const QJsonArray fields {line, draft.description, optional(draft.projectId), optional(draft.taskId),
        QJsonArray::fromStringList(draft.tagIds), optional(draft.billable), draft.elapsed};
    return sessionKey(generation, QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)));
}

} // namespace

// ---- committing a line ----

QCoro::Task<bool> AppModel::commitQuickEntry(QString line, EntryDraft draft)
{
    return commitQuickEntryIn(this, m_generation, std::move(line), std::move(draft));
}

QCoro::Task<bool> AppModel::commitQuickEntryIn(
    QPointer<AppModel> model, quint64 generation, QString line, EntryDraft draft)
{
    if (!model)
        co_return false;
    const QuickEntry parsed = QuickEntry::parse(line);
    // Refused as an entry's own edit refuses it, before a tag is created or
    // anything stored: the server would refuse it after it was logged.
    if (parsed.seconds && *parsed.seconds > longestEntrySeconds) {
        model->showNotice(Refusal::tooLong());
        co_return false;
    }

    std::optional<StartChoice> choice;
    if (!parsed.seconds && !model->m_running) {
        const QString elapsed = trimmedOfSpacesAndTabs(draft.elapsed);
        if (!elapsed.isEmpty()) {
            const ElapsedCheck check = model->checkElapsed(elapsed, std::nullopt);
            switch (check.kind) {
            case ElapsedCheck::Kind::Invalid:
                model->setDraftElapsedError(check.message);
                co_return false;
            case ElapsedCheck::Kind::Valid:
                choice = StartChoice {check.start, model->overlapSuffix(check.overlaps)};
                break;
            case ElapsedCheck::Kind::Unchanged:
                break;
            }
        }
    }

    EntryDraft committed = draft;
    committed.elapsed.clear();
    if (!parsed.description.isEmpty())
        committed.description = parsed.description;
    if (parsed.projectQuery) {
        if (const std::optional<Project> project = model->matchProject(*parsed.projectQuery)) {
            committed.projectId = project->id;
            if (draft.projectId != project->id)
                committed.taskId.reset();
        }
    }

    // A second Return on a line still waiting for its tags adds nothing:
    // the first commit makes the entry (and the tags) once. The same text
    // with another draft (another project, another start) is another entry.
    const QString lineKey = commitKey(generation, line, draft);
    if (!parsed.tags.isEmpty()) {
        if (model->m_committingLines.contains(lineKey))
            co_return true;
        model->m_committingLines.insert(lineKey);
    }
    QStringList tagIds = draft.tagIds;
    for (const QString &name : parsed.tags) {
        QCoro::Task<std::optional<QString>> ensuring = ensureTagIn(model, generation, name);
        const std::optional<QString> id = co_await std::move(ensuring);
        // The session this line was typed in is gone: nothing of it may be
        // written into another one.
        if (!model)
            co_return false;
        if (!model->isCurrent(generation)) {
            model->m_committingLines.remove(lineKey);
            co_return false;
        }
        if (id && !tagIds.contains(*id))
            tagIds.append(*id);
    }
    model->m_committingLines.remove(lineKey);
    committed.tagIds = tagIds;
    if (parsed.billable)
        committed.billable = parsed.billable;

    // A blank line with an empty draft just starts a timer; the pins wait
    // for the line they were chosen in.
    if (!committed.projectId && committed.description.isEmpty() && !parsed.seconds
        && trimmedOfSpacesAndTabs(line).isEmpty()) {
        model->startDraftTimer(committed, choice);
        co_return true;
    }
    model->setQuickEntryPins({});

    if (!parsed.seconds) {
        model->startDraftTimer(committed, choice);
        co_return true;
    }
    const qint64 seconds = *parsed.seconds;
    const qint64 now = model->currentSecond();
    model->addEntry(committed, now - seconds, now);
    QString message = QStringLiteral("Logged ") + formatDuration(seconds, false);
    if (committed.projectId)
        message += QStringLiteral(" to ") + model->m_catalog.projectLabel(committed.projectId);
    model->showNotice(message + u'.');
    co_return true;
}

void AppModel::startDraftTimer(const EntryDraft &draft, const std::optional<StartChoice> &choice)
{
    startTimer(draft, choice ? std::optional<qint64>(choice->start) : std::nullopt);
    if (choice)
        showNotice(QStringLiteral("Started at ") + clockTime(choice->start, days().timeZone()) + choice->overlapSuffix);
}

// ---- tags ----

QCoro::Task<std::optional<QString>> AppModel::ensureTag(QString name)
{
    return ensureTagIn(this, m_generation, std::move(name));
}

QCoro::Task<std::optional<QString>> AppModel::ensureTagIn(QPointer<AppModel> model, quint64 generation, QString name)
{
    if (!model || !model->isCurrent(generation))
        co_return std::nullopt;

    // Tags made in this session count before the catalog shows them, so a
    // quick second line with the same tag does not create it again.
    if (model->m_createdTagsGeneration != generation) {
        model->m_createdTags.clear();
        model->m_createdTagsGeneration = generation;
    }
    std::erase_if(model->m_createdTags, [&](const Tag &t) { return model->m_catalog.tags.contains(t.id); });
    std::vector<Tag> candidates = model->m_catalog.liveTags();
    candidates.insert(candidates.end(), model->m_createdTags.begin(), model->m_createdTags.end());
    if (const std::optional<Tag> found = exactCandidateMatch(name, candidates))
        co_return found->id;

    if (!model->m_api || !model->m_db)
        co_return std::nullopt;

    const QString key = sessionKey(generation, normalizedName(name));
    if (const auto pending = model->m_tagCreations.constFind(key); pending != model->m_tagCreations.cend()) {
        const std::shared_ptr<TagCreation> creation = *pending;
        if (!creation->finished)
            co_await qCoro(creation.get(), &TagCreation::done);
        if (!model || !model->isCurrent(generation))
            co_return std::nullopt;
        co_return creation->id;
    }

    const auto creation = std::make_shared<TagCreation>(generation);
    model->m_tagCreations.insert(key, creation);
    const APIClient api = *model->m_api;
    const LocalDatabase db = *model->m_db;
    const auto failed = [&name](std::exception_ptr error) {
        return QStringLiteral("Couldn't create the tag #") + name + QStringLiteral(": ") + describe(error);
    };

    std::optional<QString> result;
    std::optional<Tag> tag;
    std::exception_ptr failure;
    try {
        QCoro::Task<Tag> creating = api.createTag(name);
        tag = co_await std::move(creating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (model && model->isCurrent(generation)) {
        if (tag) {
            try {
                const CatalogRow row = CatalogRow::of(*tag);
                QCoro::Task<void> writing = db.asyncWrite([row](Db &d) { d.save(row); });
                co_await std::move(writing);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (model && model->isCurrent(generation)) {
            if (failure) {
                model->showNotice(failed(failure));
            } else if (tag) {
                result = tag->id;
                model->m_createdTags.push_back(*tag);
            }
        }
    }

    creation->finish(result);
    if (model) {
        const auto mine = model->m_tagCreations.constFind(key);
        if (mine != model->m_tagCreations.cend() && *mine == creation)
            model->m_tagCreations.erase(mine);
    }
    co_return result;
}

// ---- projects ----

std::optional<Project> AppModel::matchProject(const QString &query) const
{
    const auto pinned = m_quickEntryPins.constFind(normalizedName(query));
    if (pinned != m_quickEntryPins.cend()) {
        const auto project = m_catalog.projects.constFind(*pinned);
        if (project != m_catalog.projects.cend() && !project->deletedAt)
            return *project;
    }
    return bestProjectMatch(query, m_catalog, m_recentUse.projectIds);
}

// ---- the elapsed-time field ----

ElapsedCheck AppModel::checkElapsed(const QString &text, const std::optional<TimeEntry> &entry) const
{
    const qint64 now = currentSecond();
    const QString member = memberId();
    const Days d = days();
    const QString from = d.dayKey(now - 172800);
    const QString to = d.dayKey(now);
    std::vector<TimeEntry> entries;
    if (m_db) {
        try {
            entries = m_db->read([&](Db &db) { return EntryStore::entriesInRange(db, member, from, to); });
        } catch (...) {
            entries.clear();
        }
    }
    return validateElapsed(text, now, entries, entry);
}

QString AppModel::overlapSuffix(const std::vector<TimeEntry> &entries) const
{
    if (entries.empty())
        return QString();
    if (entries.size() >= 2)
        return QStringLiteral(" \u00B7 overlaps ") + QString::number(entries.size()) + QStringLiteral(" entries");
    const TimeEntry &entry = entries.front();
    QString name;
    if (!entry.description.isEmpty())
        name = shownText::bounded(entry.description);
    else if (entry.projectId)
        name = m_catalog.projectLabel(entry.projectId);
    else
        name = QStringLiteral("an entry");
    return QStringLiteral(" \u00B7 overlaps \u201C") + name + u'\u201D';
}

std::optional<QString> AppModel::changeTimerStart(const QString &text, UndoManager *undoManager)
{
    const QString notRunning = QStringLiteral("The timer isn't running any more.");
    if (!m_running)
        return notRunning;
    const TimeEntry entry = fetchEntry(m_running->id).value_or(*m_running);
    if (entry.endAt || entry.deletedAt)
        return notRunning;

    const ElapsedCheck check = checkElapsed(text, entry);
    switch (check.kind) {
    case ElapsedCheck::Kind::Invalid:
        return check.message;
    case ElapsedCheck::Kind::Unchanged:
        return std::nullopt;
    case ElapsedCheck::Kind::Valid:
        break;
    }

    const QTimeZone zone = days().timeZone();
    const QString message = QStringLiteral("Started at ") + clockTime(check.start, zone) + QStringLiteral(", was ")
        + clockTime(entry.startAt, zone) + overlapSuffix(check.overlaps);
    const auto token = std::make_shared<UndoToken>();
    TimeEntry changed = entry;
    changed.startAt = check.start;
    if (!saveEntry(changed))
        return QStringLiteral("Couldn't change the start.");

    const QPointer<AppModel> model(this);
    const RetimeSnapshot snapshot {entry.id, entry.startAt, std::nullopt, true};
    registerUndo(undoManager, token, changeTimerStartName, retimeAction(model, snapshot, token, changeTimerStartName));
    showUndoToast(message, token, undoManager, changeTimerStartName, [model, generation = m_generation, entry] {
        if (model && model->isCurrent(generation))
            restoreTimes(model, entry, true);
    });
    return std::nullopt;
}

#include "AppModelQuickEntry.moc"
