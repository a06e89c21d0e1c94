#pragma once

// When the day timeline beside the detail column is shown. The window hides
// it by itself when the detail column gets narrower than 751 and brings it
// back from 1030 (the gap between keeps it from flickering); the person hides
// or shows it with the toolbar button or Ctrl+Alt+I; the calendar never shows
// it. A close of the column that comes within 0.8 s of one of those changes
// is the splitter reacting to it, not the person's choice.
//
// Instants are milliseconds of a monotonic clock that the caller passes in.

#include "shell/MainSection.h"

#include <QString>

#include <chrono>
#include <limits>

class TimelineFitting {
public:
    // The width check runs once the width has been still this long.
    static constexpr std::chrono::milliseconds settleDelay {150};
    static constexpr double squeezeBelow = 751;
    static constexpr double unsqueezeFrom = 1030;
    static constexpr double showFrom = 1010;
    static constexpr qint64 ownCloseWindowMs = 800;

    // Shown: neither flag. Squeezed: the window hid it. Hidden: the person did.
    bool timelineHidden = false;
    bool timelineSqueezed = false;
    double contentWidth = 0;
    MainSection section = MainSection::Day;

    bool showsTimeline() const;

    // The detail column's new width; the owner runs fit() once it has settled.
    void widthChanged(double width) { contentWidth = width; }
    // True when the presentation changed.
    bool fit(qint64 nowMs);
    void toggle(qint64 nowMs);
    // The splitter opened or closed the column itself; true when that made it Hidden.
    bool setPresented(bool presented, qint64 nowMs);
    void setSection(MainSection newSection, qint64 nowMs);

    // The toolbar button.
    QString buttonText() const;
    bool buttonEnabled() const;
    QString helpText() const;

private:
    qint64 m_changedAt = std::numeric_limits<qint64>::min() / 2;
};
