#pragma once

// An entry's menus as widgets (the items and what they do are
// EntryActions'), and the date chip that moves an entry to a day picked in a
// calendar.

#include "calendar/EntryActions.h"
#include "controls/Popover.h"
#include "model/UndoManager.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class AppModel;
class QMenu;

// Adds `items` to `menu`; a triggered item calls `run` with it.
void addEntryMenuItems(
    QMenu *menu, const std::vector<EntryMenuItem> &items, const std::function<void(const EntryMenuItem &)> &run);

// The entry's day as a chip; a click opens a calendar under it, and a picked
// day other than the entry's own moves the entry there at the same times.
class EntryDayChip : public QAbstractButton {
    Q_OBJECT

public:
    EntryDayChip(AppModel &model, UndoManager *undoManager, QWidget *parent = nullptr);

    void setEntry(const TimeEntry &entry);
    // What a pick moves instead of the chip's copy: the host's entry once
    // its typing is committed; none when the entry is gone.
    void setSettle(std::function<std::optional<TimeEntry>()> settle) { m_settle = std::move(settle); }
    bool isPicking() const { return m_popover != nullptr; }
    Popover *popover() const { return m_popover; }
    QCalendarWidget *calendar() const { return m_calendar; }
    // What a date picked in the calendar does.
    void pick(const QDate &date);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void open();
    void refresh();

    QPointer<AppModel> m_model;
    QPointer<UndoManager> m_undo;
    TimeEntry m_entry;
    std::function<std::optional<TimeEntry>()> m_settle;
    QString m_label;
    bool m_hovered = false;
    QPointer<Popover> m_popover;
    QPointer<QCalendarWidget> m_calendar;
};
