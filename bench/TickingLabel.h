#pragma once

// The idle benchmarks' floor: a bare Qt label set to the time since it
// started, h:mm:ss, once a second, as a clock does. Qt alone, so that the
// floor's own program links nothing of the app's.

#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QTimer>

namespace bench {

class TickingLabel {
public:
    TickingLabel()
    {
        m_label.setWindowTitle(QStringLiteral("Floor"));
        QFont font = m_label.font();
        font.setPointSize(28);
        m_label.setFont(font);
        m_label.setMinimumWidth(200);
        m_since.start();
        show();
        m_tick.setInterval(1000);
        QObject::connect(&m_tick, &QTimer::timeout, &m_label, [this] { show(); });
        m_tick.start();
        m_label.show();
    }

private:
    void show()
    {
        const qint64 s = m_since.elapsed() / 1000;
        m_label.setText(QStringLiteral("%1:%2:%3")
                            .arg(s / 3600)
                            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                            .arg(s % 60, 2, 10, QLatin1Char('0')));
    }

    QLabel m_label;
    QElapsedTimer m_since;
    QTimer m_tick;
};

} // namespace bench
