#include "shell/KestrelmoorApp.h"
#include "shell/SeparateHome.h"
#include "shell/SingleInstance.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    // Answered before the application is made: it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kestrelmoor %s\n", KESTRELMOOR_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], SeparateHome::removeSignInOption) == 0)
            return SeparateHome::removeSignIn(argc, argv);
    }

    // Before the application reads its folders from the environment.
    const std::optional<SeparateHome::Applied> separate = SeparateHome::apply();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrelmoor"));
    QApplication::setOrganizationName(QStringLiteral("Kestrelmoor"));
    QApplication::setApplicationVersion(QStringLiteral(KESTRELMOOR_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kestrelmoor"));
    // Closing the window leaves the timer, the menus and the links working.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments().mid(1);
    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Claim::Running:
        // Another Kestrelmoor runs: it gets the link (or comes forward).
        if (SingleInstance::send(instance.folder(), SingleInstance::messageFor(arguments)))
            return 0;
        std::fprintf(stderr, "kestrelmoor: the running instance did not answer\n");
        return 1;
    case SingleInstance::Claim::Unreachable:
        // Runs all the same; only links from the browser cannot reach it.
        std::fprintf(stderr, "kestrelmoor: cannot listen for links in the runtime folder\n");
        break;
    case SingleInstance::Claim::First:
        break;
    }

    std::unique_ptr<SeparateHome> separateHome;
    if (separate) {
        separateHome = std::make_unique<SeparateHome>(separate->outside);
        separateHome->install();
    }

    KestrelmoorApp app(
        separate ? SeparateHome::environment(separate->home) : AppModel::Environment::production(), &instance);
    app.start(arguments);
    return QApplication::exec();
}
