/*
 * Turns a finished drag or a double click into a write on the model, then makes that write
 * undoable. A drag comes in through applyCommit; a double click comes in through addAtMinute,
 * which first has fitAtMinute find free time. Both kinds of add end in addSpan, while moves and
 * resizes go to applyChange. The write always comes first, and undo is set up only once it has
 * succeeded. The menu action and the toast then share one UndoToken, and their callbacks reach the
 * model through a SessionGuard.
 */
#include "calendar/CalendarEdits.h"

#include "calendar/SessionGuard.h"

#include "domain/CalendarMath.h"
#include "domain/ClockTexts.h"
#include "model/AppModel.h"
#include "model/UndoManager.h"
#include "store/EntryStore.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

namespace CalendarEdits {

namespace {

// The undo actions are made out of line: GCC 12 takes the copies of an
// inlined QPointer capture for a use after free.
[[gnu::noinline]] std::function<void(UndoManager *)> undoAddAction(
    SessionGuard session, QString id, std::shared_ptr<UndoToken> token, QString name)
{
    // Everything is captured by value because the action runs long after the edit has returned.
    // When the guard no longer yields a model, the action does nothing.
    return [session, id, token, name](UndoManager *manager) {
        if (AppModel *model = session.current())
            AppModel::undoAdd(manager, model, id, token, name);
    };
}

[[gnu::noinline]] std::function<void()> undoAddFallback(SessionGuard session, QString id)
{
    return [session, id] {
        if (AppModel *model = session.current())
            AppModel::undoAddFromToast(model, id);
    };
}

[[gnu::noinline]] std::function<void(UndoManager *)> undoRetimeAction(
    SessionGuard session, AppModel::RetimeSnapshot snapshot, std::shared_ptr<UndoToken> token, QString name)
{
    return [session, snapshot, token, name](UndoManager *manager) {
        if (AppModel *model = session.current())
            AppModel::undoRetime(manager, model, snapshot, token, name);
    };
}

[[gnu::noinline]] std::function<void()> restoreTimesFallback(SessionGuard session, TimeEntry before)
{
    return [session, before] {
        if (AppModel *model = session.current())
            AppModel::restoreTimes(model, before, false);
    };
}

QString summary(CalendarMath::Change change, const std::optional<TimeEntry> &before, const TimeEntry &after, qint64 now,
    bool roundDown, const Days &days)
{
    // The callbacks below borrow `zone` and `days`, so they may be called only while changeSummary
    // runs.
    const QTimeZone zone = days.timeZone();
    return CalendarMath::changeSummary(
        change, before, after, now, roundDown, days, [&zone](qint64 instant) { return clockTime(instant, zone); },
        [&days](const QString &key) { return weekdayLabel(key, days); });
}

QString applyChange(AppModel &model, const BlockDrag::Change &change, UndoManager *undoManager)
{
    const TimeEntry &before = change.entry;
    // Only the two times differ from the entry as it was; all its other fields are saved back
    // unchanged.
    TimeEntry updated = before;
    updated.startAt = change.start;
    updated.endAt = change.end;
    // Worded before anything is written, from the entry as it was.
    const QString message
        = summary(change.change, before, updated, model.now(), model.roundAmountsDown(), model.days());
    const QString name = change.change == CalendarMath::Change::Moved ? moveEntryName() : resizeEntryName();
    // A refused save leaves no menu action and no toast, since there is nothing to take back. The
    // id still goes out so that the block can stay selected.
    if (!model.saveEntry(updated))
        return before.id;

    const auto token = std::make_shared<UndoToken>();
    const SessionGuard session(model);
    const AppModel::RetimeSnapshot snapshot {before.id, before.startAt, before.endAt, false};
    AppModel::registerUndo(undoManager, token, name, undoRetimeAction(session, snapshot, token, name));
    // `before` refers into the commit, which may be gone when Undo is clicked; the fallback
    // therefore takes its own copy of the entry.
    model.showUndoToast(message, token, undoManager, name, restoreTimesFallback(session, before));
    return before.id;
}

} // namespace

QString alreadyTracked()
{
    return QStringLiteral("That time is already tracked.");
}

QString addEntryName()
{
    return QStringLiteral("Add Entry");
}

QString moveEntryName()
{
    return QStringLiteral("Move Entry");
}

QString resizeEntryName()
{
    return QStringLiteral("Resize Entry");
}

std::optional<Span> fitAtMinute(
    const std::vector<TimeEntry> &entries, qint64 dayStart, qint64 dayEnd, double minute, qint64 now)
{
    // A NaN or negative minute is the day's first second; one far past the
    // day's end never reaches the integer conversion. A minute computed from
    // points (690 / (46 / 60) is 899.999...) is taken at the second it stands
    // for, not the one before.
    const double second = std::floor((minute > 0 ? minute : 0) * 60 + 1e-6);
    // Written as a negation so that whatever is not below the day's length is turned away here,
    // infinity included, before the cast to an integer.
    if (!(second < double(dayEnd - dayStart)))
        return std::nullopt;
    const qint64 secs = qint64(second);
    const qint64 click = dayStart + secs;
    // Integer division drops to the quarter hour, counted from the day's start: a click at 10:20
    // is second 37200, 37200 / 900 is 41, and 41 * 900 is 36900, or 10:15. The end is then 11:15.
    qint64 start = dayStart + secs / 900 * 900;
    qint64 end = std::min(start + 3600, dayEnd);

    // Each entry can only narrow the span, so their order does not matter. With the click at
    // 10:20, entries of 9:30–10:18 and 10:40–11:00 cut 10:15–11:15 down to 10:18–10:40. The start
    // never passes the click and the end stays after it, so the result is never empty.
    for (const TimeEntry &entry : entries) {
        if (entry.isDeleted())
            continue;
        const qint64 s = entry.startAt;
        const qint64 e = entry.endAt.value_or(now);
        // Entries are half-open: a click on the second an entry ends is free, one on the second it
        // starts is taken.
        if (s <= click && click < e)
            return std::nullopt;
        if (click < s && s < end)
            end = s;
        if (start < e && e <= click)
            start = e;
    }
    return Span {start, end};
}

QString weekdayLabel(const QString &dayKey, const Days &days)
{
    const int weekday = days.weekday(dayKey);
    // QLocale numbers the days from Monday as 1 to Sunday as 7, so a 0 from Days has to become 7.
    return QLocale().dayName(weekday == 0 ? 7 : weekday, QLocale::ShortFormat);
}

QString addedSummary(const TimeEntry &entry, qint64 now, bool roundDown, const Days &days)
{
    return summary(CalendarMath::Change::Added, std::nullopt, entry, now, roundDown, days);
}

QString addSpan(AppModel &model, qint64 start, qint64 end, UndoManager *undoManager)
{
    const QString id = model.addEntry(EntryDraft(), start, end);
    // Nothing stored: the write failed and the model has said why.
    const std::optional<TimeEntry> entry = model.fetchEntry(id);
    if (!entry)
        return id;

    const auto token = std::make_shared<UndoToken>();
    const SessionGuard session(model);
    // The same name goes to the menu action, to its callback and to the toast, so that all of them
    // speak of one edit.
    const QString name = addEntryName();
    AppModel::registerUndo(undoManager, token, name, undoAddAction(session, id, token, name));
    model.showUndoToast(addedSummary(*entry, model.now(), model.roundAmountsDown(), model.days()), token, undoManager,
        name, undoAddFallback(session, id));
    return id;
}

QString applyCommit(AppModel &model, const BlockDrag::Commit &commit, UndoManager *undoManager)
{
    if (const auto *add = std::get_if<BlockDrag::Add>(&commit))
        return addSpan(model, add->start, add->end, undoManager);
    // Whatever is not an Add is taken to be a Change; with a further kind of commit, std::get
    // would throw here.
    return applyChange(model, std::get<BlockDrag::Change>(commit), undoManager);
}

std::optional<QString> addAtMinute(
    AppModel &model, const QString &day, double minute, const std::vector<TimeEntry> &entries, UndoManager *undoManager)
{
    const Days days = model.days();
    std::vector<TimeEntry> gathered;
    if (model.db()) {
        const QString member = model.memberId();
        // The day before is read too, because an entry begun then may run past midnight into this
        // day.
        const QString from = days.addingDays(day, -1);
        try {
            gathered = model.db()->read([&](Db &db) { return EntryStore::entriesInRange(db, member, from, day); });
        } catch (...) {
            // The view's entries alone, as without a database.
            gathered.clear();
        }
    }
    // An entry the view shows that the read did not bring (not written yet,
    // or filed under another day) still takes its time.
    QSet<QString> read;
    // Ids already read are remembered so that the stored copy of an entry wins. The view's copy
    // may carry older times and would block the wrong stretch.
    for (const TimeEntry &entry : gathered)
        read.insert(entry.id);
    for (const TimeEntry &entry : entries) {
        if (!read.contains(entry.id))
            gathered.push_back(entry);
    }

    const qint64 dayStart = days.startOfDay(day);
    // The end is the next day's start rather than 86400 seconds on, as a day on which the clocks
    // change is shorter or longer than that.
    const qint64 dayEnd = days.startOfDay(days.addingDays(day, 1));
    const std::optional<Span> span = fitAtMinute(gathered, dayStart, dayEnd, minute, model.now());
    if (!span) {
        model.showNotice(alreadyTracked());
        return std::nullopt;
    }
    return addSpan(model, span->start, span->end, undoManager);
}

} // namespace CalendarEdits
