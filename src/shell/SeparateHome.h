#pragma once

// Settings and data in a folder of their own, for a run beside the person's
// everyday Kestrelmoor (scripts/demo): KESTRELMOOR_HOME names the folder.
// The application then keeps its settings, data and cache under it by
// pointing its own XDG folders there, while what it opens outside (the
// browser above all) gets the person's own environment: a browser started
// with the separate folders finds neither its profile nor the handler of
// "kestrelmoor:" links, and the sign-in never comes back.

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

    // When KESTRELMOOR_HOME is set and not empty: applies separated() to this
    // process (call before the application is made) and returns the
    // environment it had, without the variable. Otherwise nothing.
    static std::optional<QProcessEnvironment> apply();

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
