#pragma once

// The Timer menu: which items it shows and what they do. With no timer
// running it offers "Start Timer" (from the draft, signed in only); with one
// running, "Stop Timer" and "Start Again"; always, after a divider, "Open
// Timer Panel". None has a shortcut.

#include "model/AppModel.h"

#include <QObject>
#include <QPointer>

#include <vector>

struct TimerMenuItem {
    enum class Action { StartTimer, StopTimer, StartAgain, OpenTimerPanel };

    Action action;
    QString text;
    bool enabled = true;
    bool dividerBefore = false;

    friend bool operator==(const TimerMenuItem &, const TimerMenuItem &) = default;
};

std::vector<TimerMenuItem> timerMenuItems(bool running, bool signedIn);


class TimerCommands : public QObject {
    Q_OBJECT

public:
    explicit TimerCommands(AppModel *model, QObject *parent = nullptr);

    std::vector<TimerMenuItem> items() const;
    void trigger(TimerMenuItem::Action action);
    // A start from the draft is waiting for the model (a tag being made):
    // another one is ignored until it ends, as in the dock.
    bool isStarting() const;

signals:
    // The items or their enabling may differ.
    void itemsChanged();
    // "Open Timer Panel": the panel toggles.
    void toggleTimerPanel();

private:
    static QCoro::Task<void> startFromDraft(QPointer<TimerCommands> self, QPointer<AppModel> model);

    QPointer<AppModel> m_model;
};
