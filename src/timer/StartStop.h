#pragma once

// The start/stop button's two states and its action. Exactly one of the two
// shortcuts is live at a time: the one of the current state.

#include <QKeySequence>
#include <QString>

class AppModel;

struct StartStopLook {
    enum class Fill { Blue, Red };

    bool running = false;
    Fill fill = Fill::Blue;
    // White: a play symbol while idle, a rounded square while running.
    QKeySequence shortcut;
    QString tooltip;
    QString accessibleName;

    static StartStopLook of(bool running);

    friend bool operator==(const StartStopLook &, const StartStopLook &) = default;
};

// The press: stops the running timer, else starts one from the draft (the
// draft's description is the line, so a trailing duration logs time). A
// press while a commit of the draft still waits does nothing.
void toggleTimer(AppModel &model);
