#pragma once

// What the canvases' popovers hold, behind factories so that the full entry
// card and the full gap-fill form plug in without the canvases knowing them:
// the block editor (an entry's card, 680 wide) and the gap-fill form.

#include "domain/DayTimeline.h"
#include "domain/TimeEntry.h"

#include <QWidget>

#include <functional>

class AppModel;
class UndoManager;

// A block's editor: the widget, and how it takes the entry again after each
// change of the loaded entries. The widget is kept while its popover is open
// (typing in it must survive every sync and tick), never built again.
struct EntryEditor {
    QWidget *widget = nullptr;
    std::function<void(const TimeEntry &)> update;
};
using EntryEditorFactory = std::function<EntryEditor(AppModel &, const TimeEntry &, UndoManager *)>;

// The editor until the entry card is plugged in: the entry's title, times
// and project, as plain text.
EntryEditor entryEditorPlaceholder(AppModel &model, const TimeEntry &entry, UndoManager *undoManager);

// A gap's form; `done` closes its popover.
using GapFormFactory = std::function<QWidget *(AppModel &, const DayTimeline::Gap &, std::function<void()> done)>;

// The gap-fill form with a plain line for the quick entry.
QWidget *gapFillForm(AppModel &model, const DayTimeline::Gap &gap, std::function<void()> done);

// The width of the entry card in a block's popover, and the margin around it.
constexpr int entryEditorWidth = 680;
constexpr int entryEditorInset = 10;
