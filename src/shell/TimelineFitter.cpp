/*
 * Passes window events to the fitting state with the clock's time and emits changed() for the
 * view. Widths wait for a pause before they are judged, while the button, the section and a
 * reported close act at once. Only toggle() and setPresented() write the setting, since a squeeze
 * is not the person's choice.
 */
#include "shell/TimelineFitter.h"

#include "shell/ShellSettings.h"

#include <QElapsedTimer>

TimelineFitter::Clock TimelineFitter::monotonicClock()
{
    // Shared, because copies of the returned function must count from the same start.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    return [started] { return started->elapsed(); };
}

TimelineFitter::TimelineFitter(std::shared_ptr<QSettings> settings, MainSection section, Clock clock, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_clock(std::move(clock))
{
    m_state.timelineHidden = ShellSettings::readFlag(*m_settings, ShellSettings::timelineHidden, false);
    m_state.section = section;
    m_settle.setSingleShot(true);
    m_settle.setInterval(TimelineFitting::settleDelay);
    connect(&m_settle, &QTimer::timeout, this, &TimelineFitter::fit);
}

void TimelineFitter::widthChanged(double width)
{
    m_state.widthChanged(width);
    // Restarts a running wait, so fit() runs once, settleDelay after the last width.
    m_settle.start();
    // The title's choice of form reads the width at once.
    emit changed();
}

void TimelineFitter::fit()
{
    if (m_state.fit(m_clock()))
        emit changed();
}

void TimelineFitter::toggle()
{
    if (!m_state.buttonEnabled())
        return;
    m_state.toggle(m_clock());
    store();
    emit changed();
}

void TimelineFitter::setPresented(bool presented)
{
    // False means the state took no new choice from the report, so nothing is stored.
    if (m_state.setPresented(presented, m_clock())) {
        store();
        emit changed();
    }
}

void TimelineFitter::setSection(MainSection section)
{
    if (section == m_state.section)
        return;
    m_state.setSection(section, m_clock());
    emit changed();
}

void TimelineFitter::store()
{
    m_settings->setValue(ShellSettings::timelineHidden, m_state.timelineHidden);
}
