#pragma once

// A text field that edits a stored value in place. It reads as plain text
// until it is focused, then shows a rounded wash3 well with a blue edge. The
// person types freely; the text goes to the host only on Return or when the
// field loses the keyboard. The host's commit decides: a refused text beeps
// and puts the stored value back. Escape throws the typing away.
//
// Return keeps the field open; leaving it afterwards commits only a text
// that Return has not already had accepted (a duration such as "30m" on a
// running entry would otherwise be applied a second time, minutes later).
// The field's own context menu or a switch to another window does not count
// as leaving it.
//
// At rest a text longer than the field shows its start (its right end for a
// right-to-left text) cut with "…" (text() is what shows), and only a head
// of a long one is laid out (shownText::bounded); a cut text shows whole in
// the tooltip, unless the field has one of its own. The line holds the
// whole text and scrolls only while it is edited.

#include <QLineEdit>

#include <functional>
#include <optional>

class CommitField : public QLineEdit {
    Q_OBJECT

public:
    // Receives the typed text; true when it was accepted.
    using Commit = std::function<bool(const QString &)>;

    explicit CommitField(QWidget *parent = nullptr);

    // The stored value, pushed in by the host whenever it changes. It
    // replaces the shown text only while the field is not being edited.
    void setValue(const QString &value);
    QString value() const { return m_value; }
    void setCommit(Commit commit) { m_commit = std::move(commit); }

    // From the moment the field takes the keyboard until the edit closes.
    bool isEditing() const { return m_editing; }
    // Hands what was typed to the host now, as Return would, while the field
    // keeps the keyboard: the host is about to act on the stored value (delete
    // or move it) and must act on the typed one. Nothing happens when the
    // field is not being edited or holds nothing new.
    void commitTyping();

    // One line of text and its insets, whatever the style adds.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Hands the text to the host unless it is the stored value; true when
    // the host accepted it.
    bool commitText();
    // Shows `text` at rest: from its start, unscrolled.
    void showFromStart(const QString &text);
    // Where the line edit draws its text.
    QRect textArea() const;

    QString m_value;
    // The whole text shown at rest (the value, or what was typed until the
    // host answers); the line holds its head, cut to the field.
    QString m_restSource;
    // The width it was cut for; -1 when it was not cut (hidden).
    int m_restWidth = -1;
    Commit m_commit;
    bool m_editing = false;
    // The text Return had accepted in this edit.
    std::optional<QString> m_accepted;
};
