#include "controls/KeyViews.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>

void KeyHandle::focus() const
{
    QWidget *view = m_view;
    if (!view || view->isWindow())
        return;
    QWidget *window = view->window();
    // An editor in another window (a popover's field) keeps the keyboard.
    if (QWidget *holder = QApplication::focusWidget(); holder && holder->window() != window)
        return;
    QWidget *current = window->focusWidget();
    const auto *main = qobject_cast<QMainWindow *>(window);
    const QWidget *content = main ? main->centralWidget() : nullptr;
    if (!current || current == window || (content && current == content))
        view->setFocus(Qt::OtherFocusReason);
}

KeyCatcher::KeyCatcher(KeyHandle &handle, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Part of the window's Tab cycle, never focused by a click.
    setFocusPolicy(Qt::TabFocus);
    resize(0, 0);
    handle.setView(this);
}

bool KeyCatcher::event(QEvent *event)
{
    // QWidget turns Tab and Shift+Tab into focus moves before keyPressEvent
    // sees them: offer them to the screen first.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && m_onKey && m_onKey(key)) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void KeyCatcher::keyPressEvent(QKeyEvent *event)
{
    if (m_onKey && m_onKey(event)) {
        event->accept();
        return;
    }
    // Ignored: Qt hands the key to the parent, as far up as someone takes it.
    event->ignore();
}

void KeyCatcher::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (m_onFocusChange)
        m_onFocusChange(true);
}

void KeyCatcher::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (m_onFocusChange)
        m_onFocusChange(false);
}
