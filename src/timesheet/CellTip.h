#pragma once

// The hint under a timesheet cell being typed into: what the typed total
// would do, or why it cannot.

#include <QString>

struct CellTip {
    // In this order.
    enum class Tone { ok, warn, bad, quiet };

    QString text;
    Tone tone = Tone::quiet;

    friend bool operator==(const CellTip &, const CellTip &) = default;
};
