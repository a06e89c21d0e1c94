#pragma once

// Everything the Week section decides without drawing: which entries it
// follows, the sheet made of them, the focused cell, the keys of the grid,
// the cell being typed into with its tip, what a finished edit does, the
// entry list that is open, and the question before a cleared cell deletes
// its entry. The widgets draw this state and report what the person did;
// what the window owns (the shown day, opening a day, the undo manager,
// keyboard focus, the beep, the modal question) comes in as functions.

#include "controls/CellField.h"
#include "domain/Days.h"
#include "domain/FigureKey.h"
#include "domain/TimeEntry.h"
#include "model/EntryRange.h"
#include "timesheet/CellEdit.h"
#include "timesheet/CellTip.h"
#include "timesheet/GridMove.h"
#include "timesheet/Timesheet.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppModel;
class UndoManager;

class WeekViewController : public QObject {
    Q_OBJECT

public:
    // How the grid's key-catching view takes keyboard focus: `take` unless it
    // already has it (also from a text field); `offer` unless a text field holds it.
    enum class KeyFocus { take, offer };

    // The confirmation before a cleared cell deletes its only entry.
    struct DeleteQuestion {
        TimeEntry entry;
        QString message; // the title
        QString detail;
    };
    // "Delete Entry", "Cancel", or the question went away otherwise.
    enum class DeleteAnswer { deleteEntry, cancel, dismiss };
    using AnswerDelete = std::function<void(DeleteAnswer)>;

    // What the window supplies. Any of them may be left empty.
    struct Window {
        // The day the window's day views show, and its setter (the pin).
        std::function<QString()> focusDay;
        std::function<void(const QString &)> pin;
        std::function<void(const QString &)> openDay;
        QPointer<UndoManager> undoManager;
        std::function<void(KeyFocus)> focusKeys;
        std::function<void()> beep;
        // Shows the question without blocking and reports the answer once.
        std::function<void(const DeleteQuestion &, AnswerDelete)> askDelete;
    };

    // The cell being typed into.
    struct CellEditing {
        QString key; // row key
        QString date; // day key
        QString text;
        // The field selects its whole text when it takes focus.
        bool selectAll = false;

        friend bool operator==(const CellEditing &, const CellEditing &) = default;
    };

    // What a key does to the grid.
    struct KeyState {
        bool editing = false;
        int rows = 0;
        GridMove::Cell focus;
    };
    struct KeyAction {
        enum class Kind {
            pass, // not handled: the key goes on to the window
            beginEdit, // edit `cell`, with `text` as typed (none: the cell's total)
            focus, // focus `cell`
            list, // list the entries of `cell`, if it has any (handled either way)
        };
        Kind kind = Kind::pass;
        GridMove::Cell cell;
        std::optional<QString> text;

        friend bool operator==(const KeyAction &, const KeyAction &) = default;
    };

    // Minutes of the day that the day ribbons draw, both included.
    struct HourWindow {
        int low = 0;
        int high = 0;
        friend bool operator==(const HourWindow &, const HourWindow &) = default;
    };

    // A rate for the row's new time, and the currency it is in.
    struct RowRate {
        std::optional<qint64> rate;
        QString currency;
        friend bool operator==(const RowRate &, const RowRate &) = default;
    };

    static constexpr int dayCount = 7;

    // ---- pure rules ----

    static KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, const QString &text, const KeyState &state);
    static HourWindow hourWindow(const std::vector<TimeEntry> &entries, qint64 now, const Days &days);
    static QString deleteMessage(const TimeEntry &entry, qint64 now, const Days &days);
    static QString deleteDetail(const TimeEntry &entry);
    // The empty sheet's first line: future weeks are planned, others tracked.
    static QString emptyStateTitle(const QString &weekStart, const QString &today, int firstWeekday, const Days &days);
    static QString emptyStateHint();
    // " · adds $1.00", " · takes off €0.50", or nothing for 0.
    static QString moneyDelta(qint64 cents, const QString &currency);
    // `currency` is the one a new entry of the edited row would be in.
    static CellTip editTip(const CellEdit::Plan &plan, const QString &currency);
    // The key of the entry list of one cell.
    static QString listingKey(const QString &rowKey, const QString &date);

    // ---- the screen ----

    WeekViewController(AppModel &model, QString weekStart, Window window, QObject *parent = nullptr);
    ~WeekViewController() override;

    // The screen is shown: follows the week's entries and places the focus.
    void appear();
    // The screen went away: stops following.
    void disappear();

    const QString &weekStart() const { return m_weekStart; }
    // Another week: an open edit is dropped unsaved, the list closes.
    void setWeekStart(const QString &weekStart);

    QStringList days() const;
    Timesheet sheet() const;
    // The same sheet, shared and kept until its inputs change: the clock
    // alone only moves its running entries on. The revision changes with
    // every sheet built anew.
    std::shared_ptr<const Timesheet> sharedSheet() const;
    quint64 sheetRevision() const;
    const std::vector<TimeEntry> &entries() const;
    bool loaded() const;
    HourWindow hourWindow() const;
    QString rowLabel(const QString &projectId, const std::optional<QString> &taskId) const;
    RowRate rowRate(const Timesheet::Row &row) const;
    QString emptyStateTitle() const;

    // Rows put on the sheet, per week start, before they have entries.
    const QHash<QString, QStringList> &added() const { return m_added; }
    // The add-row picker chose `key`: the picker closes, the row goes on this
    // week's sheet (once), and a moment later the focus moves to it.
    void addRow(const QString &key);

    GridMove::Cell focus() const { return m_focus; }
    bool gridFocused() const { return m_gridFocused; }
    // The key-catching view gained or lost keyboard focus.
    void setGridFocused(bool focused);
    const std::optional<CellEditing> &edit() const { return m_edit; }
    const std::optional<QString> &listing() const { return m_listing; }
    void setListing(std::optional<QString> listing);
    const std::optional<TimeEntry> &confirmDelete() const { return m_confirmDelete; }
    bool addingRow() const { return m_addingRow; }
    void setAddingRow(bool adding);

    // What a sheet row draws, by its index and key.
    std::optional<int> focusedCol(int rowIndex) const;
    std::optional<int> selectedCol(int rowIndex) const;
    std::optional<int> editingCol(const QString &rowKey) const;
    // The edited row's tip.
    std::optional<CellTip> tip(const QString &rowKey) const;
    // The field's text; a write without an open edit changes nothing.
    QString editText() const;
    void setEditText(const QString &text);
    bool editSelectAll() const;

    void focusCell(int row, int col);
    // True when the key was handled; false lets it go on to the window.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    void openDay(const QString &day) const;

    // ---- the editing flow ----

    // `text` as typed, or none to open the cell with its total selected.
    void beginEdit(int row, int col, const std::vector<Timesheet::Row> &rows, const std::optional<QString> &text);
    CellEdit::Plan editPlan(const CellEditing &edit, const std::vector<Timesheet::Row> &rows) const;
    CellTip editTip(const CellEdit::Plan &plan, const std::vector<Timesheet::Row> &rows) const;
    void endEdit(CellField::End end);
    void applyPlan(const CellEdit::Plan &plan, const std::vector<Timesheet::Row> &rows, const QString &key);

signals:
    // Anything the screen draws from here may have changed.
    void changed();
    // The clock moved and nothing the grid shows moved with it: only what
    // follows the running time to the second (the header's bar) is asked.
    void clockMoved();
    // The focused cell moved: its row should scroll into view.
    void focusChanged();

private:
    // Anything but the clock that the sheet is made from changed.
    void inputsChanged() { ++m_inputs; }
    void tick();
    // What of the sheet the grid shows moves with the clock: the day that is
    // today, the minute and hours that running entries reach, the minutes
    // and cents of their cells, rows, days and week.
    FigureKey clockKey() const;
    void observe();
    void resetRange();
    void sessionChanged();
    int columnOf(const QString &day) const;
    void setFocus(GridMove::Cell cell);
    void focusKeys(KeyFocus how) const;
    void askDelete(const TimeEntry &entry);
    void answerDelete(quint64 question, DeleteAnswer answer);

    AppModel &m_model;
    QString m_weekStart;
    Window m_window;
    bool m_shown = false;
    FigureKey m_clockKey;

    std::unique_ptr<EntryRange> m_range;
    QHash<QString, QStringList> m_added;
    GridMove::Cell m_focus;
    bool m_gridFocused = false;
    std::optional<CellEditing> m_edit;
    std::optional<QString> m_listing;
    std::optional<TimeEntry> m_confirmDelete;
    // Moves on with every question, so an answer to an earlier one does nothing.
    quint64 m_question = 0;
    bool m_addingRow = false;

    // What the sheet and the hour window were last made from.
    quint64 m_inputs = 0;
    struct SheetCache {
        quint64 inputs = 0;
        bool roundDown = false;
        Days days;
        qint64 now = 0;
        std::shared_ptr<Timesheet> sheet;
        quint64 revision = 0;
    };
    mutable std::optional<SheetCache> m_sheetCache;
    mutable quint64 m_revision = 0;
    struct WindowCache {
        quint64 inputs = 0;
        Days days;
        std::vector<TimeEntry> running;
        HourWindow stopped;
    };
    mutable std::optional<WindowCache> m_windowCache;
};
