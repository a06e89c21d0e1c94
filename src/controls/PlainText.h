#pragma once

// Texts that carry data (descriptions, project, client, task and tag names,
// server texts, toast messages) are always shown as they were typed: never
// read as rich text, never as a mnemonic.

#include <QAbstractButton>
#include <QLabel>
#include <QString>

#include <array>

// A label that never reads its text as rich text. With a line limit it
// wraps at word boundaries and cuts the last line with "…" after a whole
// word where it can (textFit::elided); a cut text shows whole in the
// tooltip, unless the label has a tooltip of its own.
class PlainLabel : public QLabel {
    Q_OBJECT

public:
    explicit PlainLabel(const QString &text = QString(), QWidget *parent = nullptr);

    // Keeps a head of a long text (shownText::bounded): a label shows a few
    // lines at most, and laying out megabytes would stall the window.
    void setText(const QString &text);

    // 0 (the default): no limit and no wrapping beyond QLabel's own.
    void setMaximumLines(int lines);
    int maximumLines() const { return m_maximumLines; }
    // The line limit cuts the text at the label's width.
    bool isCut() const;
    // What the label shows: its lines, the last one cut with "…".
    QStringList shownLines() const { return layOut(contentsRect().width()).texts; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Lines {
        QStringList texts; // the shown lines, the last one elided when cut
        int height = 0;
        bool cut = false;
    };
    Lines layOut(int width) const;
    Lines breakLines(int width) const;

    int m_maximumLines = 0;
    // A layout pass asks the height for a width many times, and a tick that
    // changes one label lays out its neighbours again: the lines of the
    // last widths asked are kept while the text and font stay.
    struct LaidOut {
        QString text;
        QFont font;
        int width = -1;
        Lines lines;
    };
    mutable std::array<LaidOut, 3> m_laidOut;
    mutable size_t m_nextLaidOut = 0;
};

// A data text as the title of a menu or an action: every "&" doubled, so
// "R&D" shows as typed instead of "RD" with a mnemonic.
QString menuText(const QString &text);

// Gives a painted button the title it shows as typed. A button's text with
// "&" in it otherwise takes the next letter as its keyboard mnemonic (a tag
// "R&D" would answer Alt+D). The button keeps no other shortcut.
void setButtonText(QAbstractButton *button, const QString &text);

// A data text as a tooltip: marked up as an escaped paragraph, so that
// "<b>" and "&amp;" show as typed (a tooltip guesses rich text by itself).
// A long text shows as its head (shownText::bounded).
QString toolTipText(const QString &text);
