#include "shell/KeyRepeat.h"

bool KeyRepeatFilter::press(quint32 time)
{
    const bool pairedWithRelease = m_lastRelease && *m_lastRelease == time;
    const bool stillHeld = m_held && quint32(time - m_lastPress) < heldForMs;
    m_held = true;
    m_lastPress = time;
    return !pairedWithRelease && !stillHeld;
}

bool KeyRepeatFilter::release(quint32 time)
{
    // A release without a press of ours belongs to someone else's key (a
    // T typed into a field, or pressed with other modifiers).
    if (!m_held)
        return false;
    m_held = false;
    m_lastRelease = time;
    return true;
}
