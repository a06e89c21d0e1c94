#pragma once

// Tells a physical press of a held key from X's auto-repeat. X repeats a held
// key as a release and a press that carry the same server time; with
// detectable auto-repeat it sends presses without releases instead. Either
// way only the first press of a hold should act, or holding the hot key would
// open and close the panel many times a second.

#include <QtGlobal>

#include <optional>

class KeyRepeatFilter {
public:
    // Presses without a release in between count as repeats for this long
    // (X's longest usual repeat delay is well below it), so a release that
    // never arrived costs at most one press.
    static constexpr quint32 heldForMs = 2000;

    // True when this press starts a new physical press. `time` is the X
    // server's millisecond clock, which wraps around.
    bool press(quint32 time);
    // True when the release ends a press of ours (a hold of the key, its
    // repeats included); any other release belongs to whoever saw its press.
    bool release(quint32 time);

private:
    bool m_held = false;
    quint32 m_lastPress = 0;
    std::optional<quint32> m_lastRelease;
};
