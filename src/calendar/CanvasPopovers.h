#pragma once

// What the canvases' popovers hold, behind factories so that the canvases
// need not know the entry card and the gap-fill form (tests and the gallery
// may put others in): the block editor (an entry's card, 680 wide) and the
// gap-fill form.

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

// The entry's card, updated in place.
EntryEditor entryCardEditor(AppModel &model, const TimeEntry &entry, UndoManager *undoManager);

// A gap's form; `done` closes its popover.
using GapFormFactory = std::function<QWidget *(AppModel &, const DayTimeline::Gap &, std::function<void()> done)>;

// The gap-fill form with its quick-entry line and entry controls.
QWidget *gapFillForm(AppModel &model, const DayTimeline::Gap &gap, std::function<void()> done);

// The width of the entry card in a block's popover, and the margin around it.
constexpr int entryEditorWidth = 680;
constexpr int entryEditorInset = 10;
