#include "calendar/CanvasState.h"

#include "calendar/CalendarEdits.h"
#include "model/AppModel.h"

QString CanvasState::refusal(const TimeEntry &entry)
{
    if (entry.isLocked())
        return QStringLiteral("This entry is invoiced or in a locked period, so it can't be moved.");
    return QStringLiteral("The timer is running. Stop it to move the entry, or edit its start.");
}

CanvasState::Effect CanvasState::handleStep(const BlockDrag::Step &step)
{
    Effect effect;
    if (std::holds_alternative<std::monostate>(step))
        return effect;
    editingId.reset();
    if (const auto *refused = std::get_if<BlockDrag::Refused>(&step))
        effect.notice = refusal(refused->entry);
    return effect;
}

CanvasState::Effect CanvasState::handleOutcome(
    const BlockDrag::Outcome &outcome, const QStringList &dates, bool doubleClick, BlockClick blockClick)
{
    Effect effect;
    if (const auto *commit = std::get_if<BlockDrag::Commit>(&outcome)) {
        effect.commit = *commit;
        return effect;
    }
    const auto *click = std::get_if<BlockDrag::Click>(&outcome);
    if (!click)
        return effect;

    if (const auto *block = std::get_if<BlockDrag::BlockClick>(click)) {
        selectedId = block->entry.id;
        if (blockClick == BlockClick::SelectAndEdit)
            editingId = block->entry.id;
        // Delete acts on the selection: the keys must be the calendar's once
        // the editor closes, whatever had the keyboard before the click.
        effect.focusKeys = true;
    } else if (const auto *gap = std::get_if<BlockDrag::GapClick>(click)) {
        if (gap->col >= 0 && gap->col < dates.size())
            filling = GapRef {dates[gap->col], gap->gap};
    } else if (const auto *empty = std::get_if<BlockDrag::EmptyClick>(click)) {
        selectedId.reset();
        effect.focusKeys = true;
        if (doubleClick)
            effect.addAt = Effect::AddAt {empty->col, empty->minute};
    }
    return effect;
}

CanvasState::Effect CanvasState::addTime(const std::optional<QPointF> &point, const BlockDrag::Grid &grid)
{
    Effect effect;
    if (point && grid.pxPerMinute > 0)
        effect.addAt
            = Effect::AddAt {BlockDrag::column(point->x(), grid), point->y() / grid.pxPerMinute + grid.firstMinute};
    return effect;
}

void CanvasState::committed(const QString &id, bool added)
{
    selectedId = id;
    if (added)
        editingId = id;
}

void CanvasState::addedAt(const std::optional<QString> &id)
{
    if (!id)
        return;
    selectedId = id;
    editingId = id;
}

void CanvasState::weekChanged()
{
    editingId.reset();
    drag = BlockDrag();
}

void CanvasState::dayChanged()
{
    editingId.reset();
    filling.reset();
    drag = BlockDrag();
}

void CanvasState::perform(const Effect &effect, AppModel &model, UndoManager *undoManager, const QStringList &dates,
    const std::vector<TimeEntry> &entries)
{
    if (effect.notice)
        model.showNotice(*effect.notice);
    if (effect.commit) {
        const bool added = std::holds_alternative<BlockDrag::Add>(*effect.commit);
        committed(CalendarEdits::applyCommit(model, *effect.commit, undoManager), added);
    }
    if (effect.addAt && effect.addAt->col >= 0 && effect.addAt->col < dates.size())
        addedAt(
            CalendarEdits::addAtMinute(model, dates[effect.addAt->col], effect.addAt->minute, entries, undoManager));
}
