#include "shell/KestrelmoorApp.h"
#include "shell/SeparateHome.h"
#include "shell/SingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <memory>

namespace {

const char usage[] = R"(Usage: kestrelmoor [kestrelmoor:link]

Kestrelmoor, the desktop client of a self-hosted team time-tracking server.
Starts Kestrelmoor, or brings the window of the one already running forward.
A kestrelmoor: link (the browser hands one over at sign-in) goes to the
running Kestrelmoor, or to the one this starts.

Options:
  -h, --help     Show this help and exit.
  --version      Show the version and exit.

Environment:
  KESTRELMOOR_HOME   Keep settings, data and the sign-in in this folder,
                     apart from the everyday ones.
  XDG_CONFIG_HOME    Settings: Kestrelmoor/Kestrelmoor.conf (~/.config).
  XDG_DATA_HOME      Local data: Kestrelmoor/ (~/.local/share).
  XDG_RUNTIME_DIR    Where the running Kestrelmoor listens for links.
  WAYLAND_DISPLAY, XDG_SESSION_TYPE
                     In a Wayland session the global hot key is unavailable.
)";

// Qt's own options, which the application takes from the command line:
// known here too, and left out of the usage.
const char *const qtOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
    "geometry", "qwindowgeometry", "qwindowicon", "qwindowtitle", "style", "stylesheet", "session", "name", "title"};
const char *const qtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

QCommandLineOption hidden(QCommandLineOption option)
{
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before the application is made: it needs no display, and an
    // option this program does not know starts nothing and hands nothing to
    // a running Kestrelmoor.
    QStringList commandLine;
    for (int i = 0; i < argc; ++i)
        commandLine << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // "-platform" is one option, as Qt reads it, not eight letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption removeSignIn(QString::fromLatin1(SeparateHome::removeSignInOption).mid(2));
    parser.addOptions({help, version, hidden(removeSignIn)});
    for (const char *name : qtOptionsWithValue)
        parser.addOption(hidden(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value"))));
    for (const char *name : qtFlags)
        parser.addOption(hidden(QCommandLineOption(QString::fromLatin1(name))));
    if (!parser.parse(commandLine)) {
        std::fprintf(stderr, "kestrelmoor: %s Try kestrelmoor --help.\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("kestrelmoor %s\n", KESTRELMOOR_VERSION);
        return 0;
    }
    if (parser.isSet(removeSignIn))
        return SeparateHome::removeSignIn(argc, argv);

    // Before the application reads its folders from the environment.
    const std::optional<SeparateHome::Applied> separate = SeparateHome::apply();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrelmoor"));
    QApplication::setOrganizationName(QStringLiteral("Kestrelmoor"));
    QApplication::setApplicationVersion(QStringLiteral(KESTRELMOOR_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kestrelmoor"));
    // Closing the window leaves the timer, the menus and the links working.
    QApplication::setQuitOnLastWindowClosed(false);

    // The link, if any, is among these; Qt's options and their values are not.
    const QStringList arguments = parser.positionalArguments();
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
