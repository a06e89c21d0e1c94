#pragma once

#include <QLineEdit>

// A one-line field for typing into a grid cell. It reports how editing ended so
// that the host can commit, move to a neighbouring cell or cancel.
//
// One field serves one edit. It takes the keyboard once, just after it is
// first shown, and then selects its text (or puts the caret at the end).
// Return, Tab, Shift+Tab and Escape are reported each time they are pressed
// and do nothing else (the field stays focused); losing the keyboard is
// reported once as `blur`, after which the field reports nothing more and
// still swallows the four keys. A host that closes the edit on one of the
// four therefore ignores the blur that follows. Its own context menu or a
// switch to another window is no blur.
//
// Every keystroke reaches the host through textChanged(); the host's text
// replaces the field's only while the field is not being edited.
class CellField : public QLineEdit {
    Q_OBJECT
public:
    // In this order: hosts and tables rely on it.
    enum class End { enter, tab, backtab, escape, blur };
    Q_ENUM(End)

    explicit CellField(QWidget *parent = nullptr);

    // True (the default): the whole text is selected when the field opens;
    // false: the caret goes after the last character.
    void setSelectAllOnFocus(bool selectAll) { m_selectAllOnFocus = selectAll; }
    bool selectAllOnFocus() const { return m_selectAllOnFocus; }

    // The host's text for the cell: shown unless the field is being edited.
    void setCellText(const QString &text);

    // Set once the blur has been reported.
    bool hasEnded() const { return m_ended; }

signals:
    void ended(CellField::End how);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void report(End how);

    bool m_selectAllOnFocus = true;
    bool m_focusedOnce = false;
    bool m_ended = false;
};
