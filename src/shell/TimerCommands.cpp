/*
 * Builds the Timer menu from the model's state and carries out the chosen action. Changes of the
 * running timer, credentials or database are passed on as itemsChanged, after which items() gives
 * the new list. trigger() looks at the model again rather than relying on the list, and a start
 * from the draft goes through the model's DraftCommit.
 */
#include "shell/TimerCommands.h"

#include "timer/DraftCommit.h"

std::vector<TimerMenuItem> timerMenuItems(bool running, bool signedIn)
{
    using A = TimerMenuItem::Action;
    std::vector<TimerMenuItem> items;
    if (running) {
        items.push_back({A::StopTimer, QStringLiteral("Stop Timer"), true, false});
        items.push_back({A::StartAgain, QStringLiteral("Start Again"), true, false});
    } else {
        // Signed out, the item stays in the menu but is disabled.
        items.push_back({A::StartTimer, QStringLiteral("Start Timer"), signedIn, false});
    }
    items.push_back({A::OpenTimerPanel, QStringLiteral("Open Timer Panel"), true, true});
    return items;
}

TimerCommands::TimerCommands(AppModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    connect(model, &AppModel::runningChanged, this, &TimerCommands::itemsChanged);
    connect(model, &AppModel::credentialsChanged, this, &TimerCommands::itemsChanged);
    connect(model, &AppModel::dbChanged, this, &TimerCommands::itemsChanged);
}

std::vector<TimerMenuItem> TimerCommands::items() const
{
    // The QPointer turns null once the model is destroyed; the menu then reads as signed out with
    // nothing running.
    if (!m_model)
        return timerMenuItems(false, false);
    return timerMenuItems(m_model->running().has_value(), m_model->isSignedIn());
}

void TimerCommands::trigger(TimerMenuItem::Action action)
{
    if (!m_model)
        return;
    switch (action) {
    case TimerMenuItem::Action::StartTimer:
        // The state may have changed since the menu was built, and items() does not take
        // isStarting() into account, so all three conditions are tested here.
        if (!m_model->running() && m_model->isSignedIn() && !isStarting())
            startFromDraft(this, m_model);
        break;
    case TimerMenuItem::Action::StopTimer:
        m_model->stopTimer();
        break;
    case TimerMenuItem::Action::StartAgain:
        // With the timer stopped in the meantime there is nothing to copy, and no timer starts.
        if (const auto &running = m_model->running())
            m_model->startTimer(draftOf(*running));
        break;
    case TimerMenuItem::Action::OpenTimerPanel:
        emit toggleTimerPanel();
        break;
    }
}

QCoro::Task<void> TimerCommands::startFromDraft(QPointer<TimerCommands>, QPointer<AppModel> model)
{
    // The dock's guard: one commit of the draft at a time, whichever control
    // asks, and the draft emptied only while it still holds the started line.
    co_await DraftCommit::of(model)->startFromDraft();
}

bool TimerCommands::isStarting() const
{
    return m_model && DraftCommit::of(m_model)->busy();
}
