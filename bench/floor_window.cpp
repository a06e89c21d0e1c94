// The floor of the installed benchmark's start-up figures: a bare Qt window
// of the application's default size, shown at once and left alone.

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(1360, 860);
    window.show();
    return QApplication::exec();
}
