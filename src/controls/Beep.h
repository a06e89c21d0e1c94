#pragma once

// The beep of a refused edit, behind one seam: tests count beeps (and
// QApplication::beep makes no sound under Xvfb anyway).

#include <functional>

// Sounds the beep through the handler in place (QApplication::beep by default).
void beep();

// Replaces what beep() does and returns the handler it replaced; an empty
// handler brings QApplication::beep back. Main thread only.
std::function<void()> setBeepHandler(std::function<void()> handler);
