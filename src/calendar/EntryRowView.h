#pragma once

// The editable card of one entry, in the day list and in the editor popovers
// of the calendar's and the timeline's blocks. Its fields commit through
// EntryRowRules onto the entry as stored when they commit, and its own
// delete and moves first commit what is typed; the entry last passed in only
// decides what the card shows. Every pass of the entry (a sync, a tick of
// the clock) updates the card in place: a field being typed in keeps its
// text and the keyboard, and a menu, picker or calendar that is open stays
// open.

#include "calendar/EntryActions.h"
#include "domain/TimeEntry.h"
#include "model/UndoManager.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppModel;
class CommitField;
class EntryChoices;
class EntryDayChip;
class PlainButton;
class PlainLabel;
class QLabel;
class QPushButton;

class EntryRowView : public QWidget {
    Q_OBJECT

public:
    // The width of the card in a block's editor popover.
    static constexpr int editorWidth = 680;

    EntryRowView(AppModel &model, const TimeEntry &entry, UndoManager *undoManager, QWidget *parent = nullptr);

    // The entry again, as the host has it now; updates what changed.
    void setEntry(const TimeEntry &entry);
    const TimeEntry &entry() const { return m_entry; }
    QString entryId() const { return m_entry.id; }

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    // A field of the card has the keyboard, or one of its menus or popovers is open.
    bool isBusy() const;

    // ---- for hosts and tests ----
    CommitField *descriptionField() const { return m_description; }
    CommitField *durationField() const { return m_duration; }
    CommitField *startField() const { return m_start; }
    CommitField *endField() const { return m_end; }
    EntryDayChip *dayChip() const { return m_chip; }
    EntryChoices *choices() const { return m_choices; }
    QWidget *content() const { return m_content; }
    QWidget *banner() const { return m_banner; }
    QPushButton *revertButton() const { return m_revert; }
    PlainButton *moreButton() const { return m_more; }
    PlainButton *trashButton() const { return m_trash; }
    QWidget *lockMark() const { return m_lock; }
    QWidget *waitingMark() const { return m_waiting; }
    QWidget *runningMark() const { return m_running; }
    QLabel *amountLabel() const;
    QMenu *openMenu() const { return m_menu; }

signals:
    // A left press anywhere on the card, its controls included (it is not taken from them).
    void pressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The entry as stored now; none when it is gone or deleted.
    std::optional<TimeEntry> storedEntry() const;
    // Commits what is typed in the card's fields, then reads the entry as
    // stored: what the card's own actions act on.
    std::optional<TimeEntry> settled();
    void performItem(const EntryMenuItem &item);
    void refresh();
    void applyColors();
    void watchPresses(QObject *object);
    void openMoreMenu();
    void showMenu(QMenu *menu, const QPoint &globalPos);
    QColor entryColor() const;

    QPointer<AppModel> m_model;
    QPointer<UndoManager> m_undo;
    TimeEntry m_entry;
    bool m_selected = false;
    // The colour bar as last painted.
    QColor m_barColor;
    bool m_barFilled = false;

    QWidget *m_bar = nullptr;
    QWidget *m_content = nullptr;
    CommitField *m_description = nullptr;
    QWidget *m_lock = nullptr;
    QWidget *m_waiting = nullptr;
    QWidget *m_running = nullptr;
    EntryDayChip *m_chip = nullptr;
    CommitField *m_duration = nullptr;
    EntryChoices *m_choices = nullptr;
    PlainLabel *m_amount = nullptr;
    CommitField *m_start = nullptr;
    PlainLabel *m_dash = nullptr;
    CommitField *m_end = nullptr;
    PlainButton *m_more = nullptr;
    PlainButton *m_trash = nullptr;
    QWidget *m_banner = nullptr;
    PlainLabel *m_refusal = nullptr;
    QPushButton *m_revert = nullptr;
    QPointer<QMenu> m_menu;
};

// The card in a block's editor popover: 680 wide, never shown as selected.
// The host passes each change of the entry on with setEntry().
EntryRowView *makeEntryEditor(AppModel &model, const TimeEntry &entry, UndoManager *undoManager);
