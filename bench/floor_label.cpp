// The floor of the installed benchmark's idle figures: a bare Qt label set to
// the time since it started, h:mm:ss, once a second, as a clock does.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label;
    label.setWindowTitle(QStringLiteral("Floor"));
    QFont font = label.font();
    font.setPointSize(28);
    label.setFont(font);
    label.setMinimumWidth(200);
    QElapsedTimer since;
    since.start();
    const auto show = [&] {
        const qint64 s = since.elapsed() / 1000;
        label.setText(QStringLiteral("%1:%2:%3")
                          .arg(s / 3600)
                          .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                          .arg(s % 60, 2, 10, QLatin1Char('0')));
    };
    show();
    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, &label, show);
    tick.start();
    label.show();
    return QApplication::exec();
}
