#pragma once

// The application of a benchmark that paints widgets: they paint into
// memory (the offscreen platform unless QT_QPA_PLATFORM names another), in
// the en_US locale the figures' texts are measured with.

#include <QApplication>
#include <QLocale>

namespace bench {

class OffscreenApplication : public QApplication {
public:
    OffscreenApplication(int &argc, char **argv)
        : QApplication((offscreenByDefault(), argc), argv)
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    }

private:
    static void offscreenByDefault()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};

} // namespace bench
