#pragma once

// A view that follows the clock works only while it is on screen: a hidden
// one (another section, a collapsed column) draws nothing every second and
// catches up once when it is shown again.

#include <QWidget>

#include <functional>

class AppModel;

// Runs `tick` on each second of the model's clock while `widget` is visible,
// and once more when it is shown after a second passed while it was hidden.
// The connection lives as long as `widget`.
void followClock(AppModel &model, QWidget *widget, std::function<void()> tick);

// Holds the model's clock while `widget`, a window, is on screen (shown and
// not minimized), so that with the tick on demand the clock runs only while
// a window shows seconds. Lives as long as `widget`.
void holdClockWhileShown(AppModel &model, QWidget *widget);
