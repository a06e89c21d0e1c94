#include "timer/StartStop.h"

#include "model/AppModel.h"
#include "timer/DraftCommit.h"
#include "timer/TimerShortcuts.h"

StartStopLook StartStopLook::of(bool running)
{
    StartStopLook look;
    look.running = running;
    if (running) {
        look.fill = Fill::Red;
        look.shortcut = TimerShortcuts::stop();
        look.accessibleName = QStringLiteral("Stop timer");
    } else {
        look.fill = Fill::Blue;
        look.shortcut = TimerShortcuts::start();
        look.accessibleName = QStringLiteral("Start timer");
    }
    look.tooltip = look.accessibleName + QStringLiteral(" (") + TimerShortcuts::text(look.shortcut) + u')';
    return look;
}

void toggleTimer(AppModel &model)
{
    if (model.running()) {
        model.stopTimer();
        return;
    }
    // Runs on by itself; the commit reports to the model and the draft.
    DraftCommit::of(&model)->startFromDraft();
}
