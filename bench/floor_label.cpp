// The floor of the installed benchmark's idle figures: a bare Qt label set to
// the time since it started, h:mm:ss, once a second, as a clock does.

#include "TickingLabel.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bench::TickingLabel label;
    return QApplication::exec();
}
