#include "controls/CommitField.h"

#include "controls/Beep.h"
#include "controls/PlainText.h"
#include "controls/TextFit.h"
#include "controls/Theme.h"
#include "domain/ShownText.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

#include <cmath>
#include <limits>

namespace {

constexpr qreal wellRadius = 6;

bool isEscape(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Escape
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

CommitField::CommitField(QWidget *parent)
    : QLineEdit(parent)
{
    // Any length the model holds: QLineEdit's default maximum would cut a
    // longer value as it is shown, and the cut text would then be saved.
    setMaxLength(std::numeric_limits<int>::max());
    setFrame(false);
    // 5 × 3 pixels around the text: QLineEdit keeps 2 × 1 of its own.
    setTextMargins(3, 2, 3, 2);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (commitText())
            m_accepted = text();
    });
}

void CommitField::setValue(const QString &value)
{
    m_value = value;
    if (!m_editing && value != m_restSource)
        showFromStart(value);
}

void CommitField::showFromStart(const QString &whole)
{
    m_restSource = whole;
    // At rest the line holds what it shows: a head of a long text (laying
    // out all of a pasted log would stall the window for one line), cut
    // with "…" where the field is too narrow, where the line edit would
    // clip it at the edge with nothing to show it goes on.
    QString text = shownText::bounded(whole);
    m_restWidth = -1;
    if (isVisible()) {
        m_restWidth = textArea().width();
        const QFontMetricsF metrics(font());
        text = textFit::elided(
            text, m_restWidth - 1, [&metrics](const QString &t) { return metrics.horizontalAdvance(t); });
    }
    if (this->text() != text)
        setText(text);
    // setText leaves the caret at the end, and the line scrolls to the caret:
    // a text longer than the field would read from its end. At rest the
    // caret sits at the logical start, which is the right edge of a
    // right-to-left text.
    deselect();
    setCursorPosition(0);
}

QRect CommitField::textArea() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    area = area.marginsRemoved(textMargins());
    // The line edit's own margins inside that.
    return area.adjusted(2, 1, -2, -1);
}

QSize CommitField::sizeHint() const
{
    QSize size = QLineEdit::sizeHint();
    size.setHeight(int(std::ceil(QFontMetricsF(font()).height())) + 6);
    return size;
}

QSize CommitField::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    size.setHeight(sizeHint().height());
    return size;
}

bool CommitField::commitText()
{
    const QString typed = text();
    if (typed == m_value)
        return false;
    if (m_commit && m_commit(typed))
        return true;
    beep();
    setText(m_value);
    return false;
}

void CommitField::commitTyping()
{
    if (!m_editing || (m_accepted && text() == *m_accepted))
        return;
    if (commitText())
        m_accepted = text();
}

bool CommitField::event(QEvent *event)
{
    // A text cut at rest shows in the tooltip, unless the field has one of its own.
    if (event->type() == QEvent::ToolTip && !m_editing && toolTip().isEmpty() && text() != m_restSource) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), toolTipText(m_restSource), this);
        return true;
    }
    // The room or the font changed: cut again what shows at rest.
    if (!m_editing
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::FontChange
            || event->type() == QEvent::StyleChange)) {
        const bool handled = QLineEdit::event(event);
        showFromStart(m_restSource);
        return handled;
    }
    // Escape belongs to the field while it edits, not to a window shortcut or a dialog.
    if (event->type() == QEvent::ShortcutOverride && isEscape(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CommitField::keyPressEvent(QKeyEvent *event)
{
    if (isEscape(event)) {
        showFromStart(m_value);
        m_editing = false;
        m_accepted.reset();
        clearFocus();
        update();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // Return is the field's own: it does not go on to press a dialog's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

void CommitField::focusInEvent(QFocusEvent *event)
{
    if (!m_editing) {
        m_editing = true;
        m_accepted.reset();
        // The whole text, before the line edit places the caret or selects.
        if (text() != m_restSource)
            setText(m_restSource);
    }
    QLineEdit::focusInEvent(event);
    update();
}

void CommitField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason || !m_editing) {
        update();
        return;
    }
    m_editing = false;
    const bool acceptedByReturn = m_accepted && text() == *m_accepted;
    m_accepted.reset();
    if (acceptedByReturn) {
        // Already applied: show what the model made of it.
        showFromStart(m_value);
    } else {
        commitText();
        showFromStart(text());
    }
    update();
}

void CommitField::paintEvent(QPaintEvent *event)
{
    if (m_editing) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath well;
        // The 1-pixel edge lies inside the well.
        well.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), wellRadius - 0.5, wellRadius - 0.5);
        p.fillPath(well, colorOf(palette::wash3));
        p.strokePath(well, QPen(withOpacity(colorOf(palette::blue), 0.6), 1));
    }
    // Cut for the room it has now: a hidden field could not know it.
    if (!m_editing && m_restWidth != textArea().width())
        showFromStart(m_restSource);
    QLineEdit::paintEvent(event);
}
