#include "controls/ClockFollower.h"

#include "model/AppModel.h"

#include <QEvent>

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
        if (watched == m_widget && event->type() == QEvent::Show && std::exchange(m_missed, false))
            m_tick();
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_tick;
    bool m_missed = false;
};

} // namespace

void followClock(AppModel &model, QWidget *widget, std::function<void()> tick)
{
    auto *follower = new ClockFollower(widget, std::move(tick));
    QObject::connect(&model, &AppModel::nowChanged, follower, [follower] { follower->tick(); });
}
