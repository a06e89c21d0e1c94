#pragma once

// The gap-fill form, shown in a gap's popover: the gap's times, a
// quick-entry line, the project, task, tag and billable controls, "Cancel"
// (Escape) and "Add Entry". Return in the line is the one key path to the
// submit (no default button takes it as well), besides Return on a focused
// button, which presses it; while a submit waits for new tags, "Add Entry"
// is disabled and a second Return adds nothing.

#include "calendar/GapFill.h"

#include <QWidget>

#include <functional>

class EntryChoices;
class PlainLabel;
class QuickEntryInput;
class QPushButton;

class GapFillView : public QWidget {
    Q_OBJECT

public:
    static constexpr int formWidth = 340;

    GapFillView(AppModel &model, const DayTimeline::Gap &gap, QWidget *parent = nullptr);

    GapFillController &controller() const { return *m_controller; }
    QuickEntryInput *line() const { return m_line; }
    EntryChoices *choices() const { return m_choices; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *addButton() const { return m_add; }

signals:
    // Cancelled, or the entry was added: close the form.
    void done();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void submit();
    void refreshChoices();
    void applyColors();

    GapFillController *m_controller = nullptr;
    PlainLabel *m_header = nullptr;
    QWidget *m_chrome = nullptr;
    QuickEntryInput *m_line = nullptr;
    EntryChoices *m_choices = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_add = nullptr;
};

// The form for a gap's popover; `done` closes the popover.
QWidget *makeGapFillView(AppModel &model, const DayTimeline::Gap &gap, std::function<void()> done);
