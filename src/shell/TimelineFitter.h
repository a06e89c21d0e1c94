#pragma once

// The timeline fitting of one signed-in window, driven: the width check
// waits for the resizing to settle, and the person's choice to hide the
// timeline is kept under "timelineHidden" so that it outlives the window.

#include "shell/TimelineFitting.h"

#include <QObject>
#include <QSettings>
#include <QTimer>

#include <functional>
#include <memory>

class TimelineFitter : public QObject {
    Q_OBJECT

public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;
    static Clock monotonicClock();

    TimelineFitter(std::shared_ptr<QSettings> settings, MainSection section, Clock clock = monotonicClock(),
        QObject *parent = nullptr);

    const TimelineFitting &state() const { return m_state; }

    void widthChanged(double width);
    void toggle();
    void setPresented(bool presented);
    void setSection(MainSection section);

signals:
    // Any of the state's fields (and so the button) may differ.
    void changed();

private:
    void fit();
    void store();

    std::shared_ptr<QSettings> m_settings;
    Clock m_clock;
    TimelineFitting m_state;
    QTimer m_settle;
};
