#include "controls/CellField.h"

#include "controls/Deferred.h"
#include "controls/Fonts.h"

#include <QKeyEvent>

#include <limits>

namespace {

// The keys the field reports instead of acting on them.
std::optional<CellField::End> endOf(const QKeyEvent *event)
{
    // With Ctrl, Alt or Meta they are shortcuts of the window (Ctrl+Return starts a timer).
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return CellField::End::enter;
    case Qt::Key_Tab:
        return CellField::End::tab;
    case Qt::Key_Backtab:
        return CellField::End::backtab;
    case Qt::Key_Escape:
        return CellField::End::escape;
    default:
        return std::nullopt;
    }
}

} // namespace

CellField::CellField(QWidget *parent)
    : QLineEdit(parent)
{
    // Any length the model holds: QLineEdit's default maximum would cut a
    // longer value as it is shown, and the cut text would then be saved.
    setMaxLength(std::numeric_limits<int>::max());
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setFont(uiFont(13.5, QFont::Medium, true));
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
}

void CellField::setCellText(const QString &text)
{
    if (!hasFocus() && text != this->text())
        setText(text);
}

bool CellField::event(QEvent *event)
{
    // Caught here: QWidget turns Tab into a focus move before keyPressEvent,
    // and a window's shortcuts would take Escape or Return first.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (const std::optional<End> how = endOf(key)) {
            key->accept();
            // A held Return ends the edit once; its repeats would open the
            // cell again and end that edit too.
            if (event->type() == QEvent::KeyPress && !(key->isAutoRepeat() && *how == End::enter))
                report(*how);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CellField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    if (m_focusedOnce)
        return;
    m_focusedOnce = true;
    defer(this, [this] {
        if (!window()->isVisible())
            return;
        setFocus(Qt::OtherFocusReason);
        // Focus refused (another widget of the window kept it): no selection.
        // A window not yet active gives the field the keyboard when it is.
        if (window()->focusWidget() != this)
            return;
        if (m_selectAllOnFocus)
            selectAll();
        else
            setCursorPosition(int(text().size()));
    });
}

void CellField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The field's context menu, or another window taking over for a while,
    // does not end the edit.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (m_ended)
        return;
    m_ended = true;
    emit ended(End::blur);
}

void CellField::report(End how)
{
    if (!m_ended)
        emit ended(how);
}
