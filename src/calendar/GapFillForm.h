#pragma once

// The gap-fill form in its popover: the gap's times, the quick-entry line,
// "Cancel" and "Add Entry". Return in the line and "Add Entry" submit
// through the one controller, which adds nothing while a submit runs.

#include "calendar/GapFill.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class PlainLabel;

class GapFillForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int formWidth = 340;

    // `line`: the quick-entry field to use; a plain line edit when none.
    GapFillForm(AppModel &model, const DayTimeline::Gap &gap, QLineEdit *line = nullptr, QWidget *parent = nullptr);

    GapFillController &controller() { return *m_controller; }
    QLineEdit *line() const { return m_line; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *addButton() const { return m_add; }

signals:
    // Cancelled, or the entry was added: close the form.
    void done();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void submit();

    GapFillController *m_controller = nullptr;
    PlainLabel *m_header = nullptr;
    QLineEdit *m_line = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_add = nullptr;
};
