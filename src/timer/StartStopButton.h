#pragma once

// The round button that starts a timer from the draft or stops the running
// one. Its shortcut follows the state: Ctrl+Return while idle, Ctrl+S while
// a timer runs, never both, live in the button's window while it shows.

#include "timer/StartStop.h"

#include <QAbstractButton>
#include <QPointer>

class AppModel;
class QShortcut;

class StartStopButton : public QAbstractButton {
    Q_OBJECT

public:
    // Room around the circle for its shadow; hosts take it off their spacing.
    static constexpr int shadowMargin = 6;

    // `size`: the circle's diameter.
    StartStopButton(AppModel *model, qreal size, QWidget *parent = nullptr);

    const StartStopLook &look() const { return m_look; }
    QShortcut *shortcut() const { return m_shortcut; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void follow();
    void toggle();
    QRectF circle() const;

    QPointer<AppModel> m_model;
    qreal m_size = 46;
    StartStopLook m_look;
    QShortcut *m_shortcut = nullptr;
};
