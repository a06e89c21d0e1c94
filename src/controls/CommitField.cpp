#include "controls/CommitField.h"

#include "controls/Beep.h"
#include "controls/Theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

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
    if (!m_editing && text() != value)
        setText(value);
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

bool CommitField::event(QEvent *event)
{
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
        setText(m_value);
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
    QLineEdit::focusInEvent(event);
    if (!m_editing) {
        m_editing = true;
        m_accepted.reset();
    }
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
        if (text() != m_value)
            setText(m_value);
    } else {
        commitText();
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
    QLineEdit::paintEvent(event);
}
