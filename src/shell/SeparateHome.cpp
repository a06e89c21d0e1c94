/*
 * Gives a run its own XDG folders and keyring item, and keeps what it starts in the environment it
 * came from. apply() must run first: it saves the outside environment, then changes this process's
 * own. The saved copy goes to a SeparateHome object, whose install() makes Qt hand web pages to
 * open().
 */
#include "shell/SeparateHome.h"

#include "server/Credentials.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>

#include <cstdio>

namespace {

const char *const folders[][2] = {
    {"XDG_CONFIG_HOME", "config"},
    {"XDG_DATA_HOME", "data"},
    {"XDG_CACHE_HOME", "cache"},
    {"XDG_STATE_HOME", "state"},
};

} // namespace

QProcessEnvironment SeparateHome::separated(const QProcessEnvironment &outside, const QString &home)
{
    QProcessEnvironment env = outside;
    // A program started with this environment must not take itself for a separate home.
    env.remove(QString::fromLatin1(variable));
    // With home "/tmp/demo", XDG_CONFIG_HOME becomes "/tmp/demo/config". A relative home is
    // resolved against the current directory.
    const QString root = QDir(home).absolutePath();
    for (const auto &folder : folders)
        env.insert(QString::fromLatin1(folder[0]), root + u'/' + QString::fromLatin1(folder[1]));
    return env;
}

std::optional<SeparateHome::Applied> SeparateHome::apply()
{
    const QString home = qEnvironmentVariable(variable);
    if (home.isEmpty())
        return std::nullopt;
    // Copied before the loop below changes the process, or the browser would inherit the separate
    // folders.
    QProcessEnvironment outside = QProcessEnvironment::systemEnvironment();
    outside.remove(QString::fromLatin1(variable));
    const QProcessEnvironment inside = separated(outside, home);
    for (const auto &folder : folders) {
        const QString name = QString::fromLatin1(folder[0]);
        qputenv(folder[0], QFile::encodeName(inside.value(name)));
        QDir().mkpath(inside.value(name));
    }
    qunsetenv(variable);
    return Applied {outside, QDir::cleanPath(QDir(home).absolutePath())};
}

QString SeparateHome::credentialService(const QString &home)
{
    // Cleaned, so "/tmp/demo" and "/tmp/demo/" name the same keyring item, here and in
    // removeSignIn().
    return QString::fromLatin1(KeychainCredentialStore::defaultService) + u' '
        + QDir::cleanPath(QDir(home).absolutePath());
}

AppModel::Environment SeparateHome::environment(const QString &home)
{
    AppModel::Environment env = AppModel::Environment::production();
    env.credentialStore = std::make_shared<KeychainCredentialStore>(credentialService(home));
    return env;
}

int SeparateHome::removeSignIn(int argc, char **argv)
{
    const QString home = qEnvironmentVariable(variable);
    if (home.isEmpty()) {
        std::fprintf(stderr, "kestrelmoor: %s removes the sign-in of the folder named by %s, and none is named\n",
            removeSignInOption, variable);
        return 2;
    }
    // waitFor() spins an event loop, which needs an application object.
    QCoreApplication application(argc, argv);
    QCoro::waitFor(KeychainCredentialStore(credentialService(home)).remove());
    return 0;
}

SeparateHome::SeparateHome(QProcessEnvironment outside, QString opener, QObject *parent)
    : QObject(parent)
    , m_outside(std::move(outside))
    , m_opener(std::move(opener))
{
}

SeparateHome::~SeparateHome()
{
    // Without install() the handlers may be someone else's, so they are left alone.
    if (m_installed) {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
}

void SeparateHome::install()
{
    // Qt calls the handler by its name, so open() must stay a slot that takes a QUrl.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    m_installed = true;
}

void SeparateHome::open(const QUrl &url)
{
    QProcess process;
    process.setProgram(m_opener);
    process.setArguments({url.toString(QUrl::FullyEncoded)});
    process.setProcessEnvironment(m_outside);
    // The detached program outlives this local QProcess.
    if (!process.startDetached())
        std::fprintf(stderr, "kestrelmoor: cannot start %s\n", qPrintable(m_opener));
}
