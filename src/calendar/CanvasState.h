#pragma once

// The view state of a canvas that edits entries by dragging (the week
// calendar, the day timeline): the selection, the open editor, the open
// gap-fill form and the drag; and how drag steps and outcomes change it. The
// reducer is pure: what needs the model comes back as an effect, which
// perform() carries out with the calendar edits.

#include "calendar/BlockDrag.h"
#include "domain/DayTimeline.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class AppModel;
class UndoManager;

// A gap whose fill form is open, with its day.
struct GapRef {
    QString day;
    DayTimeline::Gap gap;
    friend bool operator==(const GapRef &, const GapRef &) = default;
};

struct CanvasState {
    // The week calendar opens a clicked block's editor; the timeline only selects it.
    enum class BlockClick { SelectAndEdit, Select };

    // What the canvas still has to do after a step or an outcome.
    struct Effect {
        // The refusal to show as a notice (a drag on a running or locked entry).
        std::optional<QString> notice;
        // Give the keyboard to the week calendar's key catcher (a click on a block or on empty time).
        bool focusKeys = false;
        // A double click on empty time: add there.
        struct AddAt {
            int col = 0;
            double minute = 0;
            friend bool operator==(const AddAt &, const AddAt &) = default;
        };
        std::optional<AddAt> addAt;
        // A finished drag to write.
        std::optional<BlockDrag::Commit> commit;

        friend bool operator==(const Effect &, const Effect &) = default;
    };

    std::optional<QString> selectedId;
    std::optional<QString> editingId;
    std::optional<GapRef> filling;
    BlockDrag drag;

    // A step other than none: an open editor closes; a refused one says why.
    Effect handleStep(const BlockDrag::Step &step);
    // The end of a gesture. `dates` are the day keys of the grid's columns;
    // `doubleClick`: the release ends a double click.
    Effect handleOutcome(
        const BlockDrag::Outcome &outcome, const QStringList &dates, bool doubleClick, BlockClick blockClick);

    // "Add Time" from the canvas's context menu, at the point of the last
    // right click (nothing without one).
    static Effect addTime(const std::optional<QPointF> &point, const BlockDrag::Grid &grid);

    // After the calendar edits ran: select what they return; an add (by drag
    // or double click) also opens its editor.
    void committed(const QString &id, bool added);
    void addedAt(const std::optional<QString> &id);

    // The week calendar's week changed: the editor and any drag go, the
    // selection and an open form stay.
    void weekChanged();
    // The timeline's day changed: the editor, the form and any drag go.
    void dayChanged();

    // Carries out an effect's model calls and applies their result: the
    // notice, the commit, and the add at a clicked time on dates[col]
    // (nothing for a column outside them) fitted against `entries`.
    // Keyboard focus is the canvas's.
    void perform(const Effect &effect, AppModel &model, UndoManager *undoManager, const QStringList &dates,
        const std::vector<TimeEntry> &entries);

    // The text of a refused drag.
    static QString refusal(const TimeEntry &entry);
};
