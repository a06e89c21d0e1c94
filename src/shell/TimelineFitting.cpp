/*
 * Keeps the person's choice (timelineHidden) apart from the lack of room (timelineSqueezed); the
 * timeline shows when neither is set and the section is not the calendar. Changes made here stamp
 * m_changedAt, by which setPresented() tells a close they caused from one the person made.
 */
#include "shell/TimelineFitting.h"

#include "controls/Shortcuts.h"

bool TimelineFitting::showsTimeline() const
{
    return !timelineHidden && !timelineSqueezed && section != MainSection::Calendar;
}

bool TimelineFitting::fit(qint64 nowMs)
{
    // A hidden timeline is never squeezed here, however narrow the window.
    if (!timelineHidden && !timelineSqueezed && contentWidth < squeezeBelow) {
        timelineSqueezed = true;
        m_changedAt = nowMs;
        return true;
    }
    if (timelineSqueezed && contentWidth >= unsqueezeFrom) {
        timelineSqueezed = false;
        m_changedAt = nowMs;
        return true;
    }
    return false;
}

void TimelineFitting::toggle(qint64 nowMs)
{
    m_changedAt = nowMs;
    if (!timelineHidden && !timelineSqueezed) {
        timelineHidden = true;
        return;
    }
    timelineHidden = false;
    // Asked for in a window narrower than showFrom, the timeline ends up squeezed instead of
    // hidden: the button is disabled and fit() brings it back from unsqueezeFrom on.
    timelineSqueezed = contentWidth < showFrom;
}

bool TimelineFitting::setPresented(bool presented, qint64 nowMs)
{
    // A close exactly ownCloseWindowMs after the last change still counts as caused by it.
    if (presented || !showsTimeline() || nowMs - m_changedAt <= ownCloseWindowMs)
        return false;
    timelineHidden = true;
    return true;
}

void TimelineFitting::setSection(MainSection newSection, qint64 nowMs)
{
    if (newSection == section)
        return;
    section = newSection;
    // Entering or leaving the calendar alters showsTimeline(), so a close reported just afterwards
    // must not become a stored choice.
    m_changedAt = nowMs;
}

QString TimelineFitting::buttonText() const
{
    return timelineHidden || timelineSqueezed ? QStringLiteral("Show Timeline") : QStringLiteral("Hide Timeline");
}

bool TimelineFitting::buttonEnabled() const
{
    return section != MainSection::Calendar && !(timelineSqueezed && !timelineHidden);
}

QString TimelineFitting::helpText() const
{
    if (section == MainSection::Calendar)
        return QStringLiteral("The calendar shows the week's timeline");
    if (timelineSqueezed && !timelineHidden)
        return QStringLiteral("The day timeline comes back when the window is wider");
    const QString key = shortcutText(Shortcut::toggleTimeline);
    return timelineHidden ? QStringLiteral("Show the day timeline (%1)").arg(key)
                          : QStringLiteral("Hide the day timeline (%1)").arg(key);
}
