#pragma once

// Settings and data in a folder of their own, for a run beside the person's
// everyday Kestrelmoor (scripts/demo): KESTRELMOOR_HOME names the folder.
// The application then keeps its settings, data and cache under it by
// pointing its own XDG folders there, while what it opens outside (the
// browser above all) gets the person's own environment: a browser started
// with the separate folders finds neither its profile nor the handler of
// "kestrelmoor:" links, and the sign-in never comes back.
//
// The sign-in of a separate home is a keyring item of its own, named from
// the folder: a demo never reads the person's everyday sign-in (and so never
// syncs their real account into the demo's folder), and never replaces it.

#include "model/AppModel.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <optional>

class SeparateHome : public QObject {
    Q_OBJECT

public:
    static constexpr const char *variable = "KESTRELMOOR_HOME";

    // The application's environment for a separate home: the XDG config,
    // data, cache and state folders inside `home`, and the variable gone.
    static QProcessEnvironment separated(const QProcessEnvironment &outside, const QString &home);

    struct Applied {
        QProcessEnvironment outside; // the environment as it was, without the variable
        QString home; // the folder's absolute path
    };
    // When KESTRELMOOR_HOME is set and not empty: applies separated() to this
    // process (call before the application is made) and says what it had.
    // Otherwise nothing.
    static std::optional<Applied> apply();

    // The keyring service that keeps the sign-in of `home`: the everyday
    // one's name and the folder's absolute path.
    static QString credentialService(const QString &home);
    // The application's outside pieces in `home`: production's, with the
    // sign-in kept in the home's own keyring item.
    static AppModel::Environment environment(const QString &home);

    // The command line option that removes the sign-in of the home named by
    // KESTRELMOOR_HOME, and nothing else (the end of a demo).
    static constexpr const char *removeSignInOption = "--remove-home-sign-in";
    // Runs that option in place of the application; the exit status. Without
    // KESTRELMOOR_HOME it refuses: the everyday sign-in is never removed so.
    static int removeSignIn(int argc, char **argv);

    // Opens web pages with `opener` (the desktop's xdg-open) in `outside`.
    explicit SeparateHome(
        QProcessEnvironment outside, QString opener = QStringLiteral("xdg-open"), QObject *parent = nullptr);
    ~SeparateHome() override;

    // Routes every http and https page the application opens through open().
    void install();

public slots:
    void open(const QUrl &url);

private:
    QProcessEnvironment m_outside;
    QString m_opener;
    bool m_installed = false;
};
