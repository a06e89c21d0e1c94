#pragma once

// Checks whether a newer Kestrelmoor exists, from the feed at the setting
// "updateFeedURL" (none by default: checking is off). A check the person
// asks for always reports; the one made 3 s after start, when
// "automaticallyChecksForUpdates" is on, reports only a newer version. The
// answer is read with a size limit and a deadline, and nothing it names is
// fetched: the person opens the download page.

#include "shell/UpdateFeed.h"

#include <QObject>
#include <QPointer>
#include <QSettings>

#include <chrono>
#include <memory>

class QNetworkReply;

struct UpdateCheck {
    enum class Kind { UpToDate, Available, Failed };

    Kind kind = Kind::UpToDate;
    UpdateRelease release; // Available: the newer one; UpToDate: what the feed named
    QString error; // Failed: the sentence to show

    friend bool operator==(const UpdateCheck &, const UpdateCheck &) = default;
};

class Updater : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString currentVersion = QStringLiteral(KESTRELMOOR_VERSION);
        std::chrono::milliseconds startDelay {3000};
        // The whole check, however slowly the answer trickles in.
        std::chrono::milliseconds deadline {20000};
        // Silence after which the check gives up.
        std::chrono::milliseconds idleTimeout {10000};
    };

    // Decides here, once, whether to check in the background after the
    // start delay: when automatic checks are on and a feed is set.
    explicit Updater(std::shared_ptr<QSettings> settings, Options options, QObject *parent = nullptr);
    explicit Updater(std::shared_ptr<QSettings> settings, QObject *parent = nullptr);
    ~Updater() override;

    // The feed to read: the setting when it is an address that may be read; else empty.
    QUrl feedURL() const;
    // A feed is set and no check is under way.
    bool canCheck() const;
    bool checking() const { return m_reply != nullptr; }
    bool hasScheduledCheck() const { return m_scheduled; }

    bool automaticallyChecks() const;
    void setAutomaticallyChecks(bool on);

    // The person asked: `checked` follows in any case.
    void checkForUpdates();
    // In the background: `checked` follows only when a newer version exists.
    void checkInBackground();

    const QString &currentVersion() const { return m_options.currentVersion; }

signals:
    void canCheckChanged();
    void checked(const UpdateCheck &result, bool userInitiated);

private:
    void start(bool userInitiated);
    void finish(UpdateCheck result);
    void abandon(const QString &error);

    std::shared_ptr<QSettings> m_settings;
    Options m_options;
    bool m_scheduled = false;
    QPointer<QNetworkReply> m_reply;
    bool m_userInitiated = false;
    QByteArray m_body;
    // Set before an abort of ours, so its "Operation canceled" reads right.
    QString m_abandonedWith;
};
