/*
 * Maps the running flag to the button's look, and sends a press to the model to stop or to the
 * draft to start. The look depends on nothing but that flag.
 */
#include "timer/StartStop.h"

#include "controls/Shortcuts.h"
#include "model/AppModel.h"
#include "timer/DraftCommit.h"

StartStopLook StartStopLook::of(bool running)
{
    StartStopLook look;
    look.running = running;
    if (running) {
        look.fill = Fill::Red;
        look.shortcut = keySequence(Shortcut::stopTimer);
        look.accessibleName = QStringLiteral("Stop timer");
    } else {
        look.fill = Fill::Blue;
        look.shortcut = keySequence(Shortcut::startTimer);
        look.accessibleName = QStringLiteral("Start timer");
    }
    // Built last from the name and key chosen above, giving for example "Stop timer (Ctrl+S)".
    look.tooltip = look.accessibleName + QStringLiteral(" (") + look.shortcut.toString(QKeySequence::NativeText) + u')';
    return look;
}

void toggleTimer(AppModel &model)
{
    // Asks the model at the press itself, not a stored look.
    if (model.running()) {
        model.stopTimer();
        return;
    }
    // Runs on by itself; the commit reports to the model and the draft.
    DraftCommit::of(&model)->startFromDraft();
}
