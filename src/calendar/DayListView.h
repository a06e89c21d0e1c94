#pragma once

// The Day section: the day's totals with "Add Entry" (Ctrl+N) above its
// entries as editable cards, the latest start on top, or the empty-day texts
// once the day is known to have none. The cards are kept by entry id and
// updated in place whenever the day's entries change, so typing in a card
// and its open menus survive every sync and every tick of the clock. The
// selection belongs to the host: a press on a card selects it, and a
// selected card is scrolled to the middle.

#include "calendar/KeyedEntryRange.h"
#include "model/UndoManager.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class AppModel;
class EntryRowView;
class PlainLabel;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QShortcut;
class QVBoxLayout;

// What an empty day shows: a calendar symbol, a title and a hint, which
// differ between today and any other day.
class EmptyDayView : public QWidget {
    Q_OBJECT

public:
    explicit EmptyDayView(QWidget *parent = nullptr);

    void setToday(bool isToday);
    PlainLabel *title() const { return m_title; }
    PlainLabel *hint() const { return m_hint; }

private:
    void applyColors();

    PlainLabel *m_title = nullptr;
    PlainLabel *m_hint = nullptr;
};

class DayListView : public QWidget {
    Q_OBJECT

public:
    DayListView(AppModel &model, UndoManager *undoManager, QWidget *parent = nullptr);

    // The day key shown.
    void setDay(const QString &day);
    QString day() const { return m_day; }

    void setSelection(const std::optional<QString> &entryId);
    std::optional<QString> selection() const { return m_selection; }

    // "Add Entry": an entry at the day's next free time with the draft's choices.
    void addEntry();

    // ---- for hosts and tests ----
    const KeyedEntryRange &range() const { return m_range; }
    // The cards top to bottom.
    std::vector<EntryRowView *> cards() const;
    EntryRowView *card(const QString &entryId) const { return m_cards.value(entryId); }
    QPushButton *addButton() const { return m_add; }
    QShortcut *addShortcut() const { return m_shortcut; }
    EmptyDayView *emptyView() const { return m_empty; }
    QScrollArea *scrollArea() const { return m_scroll; }
    PlainLabel *trackedLabel() const { return m_tracked; }

signals:
    void selectionChanged(const std::optional<QString> &entryId);

private:
    void reconcile();
    void refreshSummary();
    void refreshEmpty();
    void scrollToSelection();
    void applyColors();

    QPointer<AppModel> m_model;
    QPointer<UndoManager> m_undo;
    KeyedEntryRange m_range;
    QString m_day;
    std::optional<QString> m_selection;

    PlainLabel *m_tracked = nullptr;
    PlainLabel *m_billableTime = nullptr;
    PlainLabel *m_amount = nullptr;
    PlainLabel *m_untracked = nullptr;
    std::vector<PlainLabel *> m_captions;
    QPushButton *m_add = nullptr;
    QShortcut *m_shortcut = nullptr;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    QHash<QString, EntryRowView *> m_cards;
    QPropertyAnimation *m_scrollAnimation = nullptr;

    EmptyDayView *m_empty = nullptr;
};
