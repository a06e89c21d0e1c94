#pragma once

// The Week section of the main window: the week header over the sheet grid
// in a scroll view, the entries popover of a cell, the add-row picker and the
// question before a cleared cell deletes its entry. Everything it decides is
// the WeekViewController's; this draws it and feeds it the person's keys,
// clicks and typing.

#include "controls/KeyViews.h"
#include "timesheet/WeekViewController.h"

#include <QPointer>
#include <QWidget>

class AddRowPicker;
class CellEntries;
class Popover;
class QMessageBox;
class QScrollArea;
class SheetGrid;
class WeekHeader;

class WeekView : public QWidget {
    Q_OBJECT

public:
    // `window` holds what the main window supplies: its shown day and the
    // pin, opening a day, the undo manager. Left empty, the key focus, the
    // beep and the delete question are the view's own.
    WeekView(AppModel &model, const QString &weekStart, WeekViewController::Window window, QWidget *parent = nullptr);
    ~WeekView() override;

    WeekViewController &controller() { return *m_controller; }
    void setWeekStart(const QString &weekStart);
    // The window shows another day: the day headers move their marker.
    void focusDayChanged();

    WeekHeader *header() const { return m_header; }
    SheetGrid *grid() const { return m_grid; }
    QScrollArea *scrollArea() const { return m_scroll; }
    Popover *entriesPopover() const;
    CellEntries *entries() const;
    Popover *addRowPopover() const;
    AddRowPicker *addRowPicker() const;
    QMessageBox *deleteQuestion() const;

    // Draws the controller's state now (it does so by itself on every change).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    WeekViewController::Window completed(WeekViewController::Window window);
    bool onKey(QKeyEvent *event);
    void focusKeys(WeekViewController::KeyFocus how);
    void askDelete(const WeekViewController::DeleteQuestion &question, WeekViewController::AnswerDelete answer);
    void syncListing(const Timesheet &sheet);
    void closeListing();
    void syncAddRow(const Timesheet &sheet);
    void closeAddRow();
    void scrollToFocus();
    QString focusDay() const;
    void pin(const QString &day);

    AppModel &m_model;
    KeyHandle m_keys;
    std::function<QString()> m_focusDay;
    std::function<void(const QString &)> m_pin;
    std::unique_ptr<WeekViewController> m_controller;
    WeekHeader *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    SheetGrid *m_grid = nullptr;

    QPointer<Popover> m_listPopover;
    QString m_listKey;
    QPointer<CellEntries> m_entries;
    QPointer<Popover> m_addPopover;
    QPointer<AddRowPicker> m_picker;
    QPointer<QMessageBox> m_deleteBox;

    bool m_closing = false;
    bool m_stale = true;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
};
