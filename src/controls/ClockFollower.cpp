/*
 * Two helper objects, each a child and event filter of its widget, tie that widget to the model's
 * clock. One passes nowChanged on as a tick while the widget is visible, and otherwise remembers a
 * single missed tick for the next Show. The other turns show, hide and minimize events into
 * holdClock calls.
 */
#include "controls/ClockFollower.h"

#include "model/AppModel.h"

#include <QEvent>
#include <QPointer>

#include <utility>

namespace {

class ClockFollower : public QObject {
public:
    ClockFollower(QWidget *widget, std::function<void()> tick)
        : QObject(widget)
        , m_widget(widget)
        , m_tick(std::move(tick))
    {
        widget->installEventFilter(this);
    }

    void tick()
    {
        if (!m_widget->isVisible()) {
            m_missed = true;
            return;
        }
        m_tick();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The exchange comes last so that other events leave the flag set; 90 missed seconds still
        // give one tick.
        if (watched == m_widget && event->type() == QEvent::Show && std::exchange(m_missed, false))
            m_tick();
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_tick;
    bool m_missed = false;
};

class ClockHolder : public QObject {
public:
    ClockHolder(AppModel &model, QWidget *widget)
        : QObject(widget)
        , m_model(&model)
        , m_widget(widget)
    {
        widget->installEventFilter(this);
        follow(widget->isVisible());
    }

    ~ClockHolder() override
    {
        // Ends the hold when the widget deletes this child; the QPointer is null if the model went
        // first.
        if (m_model)
            m_model->holdClock(m_widget, false);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget)
            return false;
        // The window's own Show comes after its children's: they are visible
        // when the resumed clock announces the current second.
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WindowStateChange:
            follow(m_widget->isVisible());
            break;
        case QEvent::Hide:
            follow(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void follow(bool visible)
    {
        // Qt still counts a minimized window as visible, so that state is tested separately.
        if (m_model)
            m_model->holdClock(m_widget, visible && !m_widget->isMinimized());
    }

    QPointer<AppModel> m_model;
    QWidget *m_widget;
};

} // namespace

void holdClockWhileShown(AppModel &model, QWidget *widget)
{
    new ClockHolder(model, widget);
}

void followClock(AppModel &model, QWidget *widget, std::function<void()> tick)
{
    auto *follower = new ClockFollower(widget, std::move(tick));
    // With the follower as context, the connection ends when the widget deletes it, before the
    // captured pointer could dangle.
    QObject::connect(&model, &AppModel::nowChanged, follower, [follower] { follower->tick(); });
}
