#pragma once

// Keyboard plumbing for screens with keys of their own (the week calendar,
// the timesheet): an invisible key catcher behind the screen's content, and
// the handle through which the screen gives it the keyboard.

#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

// Kept by a screen for its lifetime; points at the screen's catcher while
// one is placed.
class KeyHandle {
public:
    QWidget *view() const { return m_view; }
    void setView(QWidget *view) { m_view = view; }

    // Gives the catcher the keyboard unless something else holds it: only
    // when its window's focus rests on nothing, on the window itself or on
    // its central widget, and no other window's widget has the keyboard.
    // So a screen may call it freely (on appearing, after a click, after an
    // edit ends) without taking the keyboard from an open editor. Without a
    // catcher, or one in no window, nothing happens.
    void focus() const;

private:
    QPointer<QWidget> m_view;
};

// An invisible, zero-size focus target: every key pressed while it has the
// keyboard goes to onKey first (Tab and Shift+Tab too); a key onKey does not
// take travels on to the parent widgets. It never takes a click: the mouse
// reaches the content above and behind it.
class KeyCatcher : public QWidget {
    Q_OBJECT

public:
    // True when the screen handled the key.
    using OnKey = std::function<bool(QKeyEvent *)>;
    // True when the catcher took the keyboard, false when it gave it up.
    using OnFocusChange = std::function<void(bool)>;

    // Points `handle` at the new catcher.
    explicit KeyCatcher(KeyHandle &handle, QWidget *parent = nullptr);

    void setOnKey(OnKey onKey) { m_onKey = std::move(onKey); }
    void setOnFocusChange(OnFocusChange onFocusChange) { m_onFocusChange = std::move(onFocusChange); }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    OnKey m_onKey;
    OnFocusChange m_onFocusChange;
};
