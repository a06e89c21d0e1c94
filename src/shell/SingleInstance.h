#pragma once

// One Kestrelmoor per user. The first process takes a lock file and listens
// on a local socket, both in the user's runtime folder; a later launch finds
// the lock taken, hands its one message to the first ("activate", or the
// "kestrelmoor:" link it was started with) and ends. That is also how the
// browser's sign-in callback reaches the running application.
//
// The socket accepts only the user's own processes, one line of at most
// 8 KiB each, and only the two kinds of message. It reads a few connections
// at once, so that a flood of them cannot take the process's files: a new
// one takes the place of the oldest that has said nothing yet, so that idle
// connections never keep a launch from being heard. It keeps listening when
// the process has no file left to accept with, and listens again (with its
// lock taken again) when its files are removed.

#include <QLockFile>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;
class QLocalSocket;
class QSocketNotifier;

class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxMessageBytes = 8 * 1024;
    // Connections read at once; one more takes the place of the oldest that
    // has said nothing, or is closed as soon as it is taken.
    static constexpr int maxOpenConnections = 16;
    static inline const QString activateMessage = QStringLiteral("activate");

    // The user's runtime folder (XDG_RUNTIME_DIR, else Qt's fallback), or
    // a private folder of ours when that is missing or not the user's alone.
    // Empty when neither can be had.
    static QString defaultFolder();
    // `runtime` when it is a folder of this user's, else the folder
    // "kestrelmoor-<uid>" in `temp`, made if need be (0700): the one folder
    // every launch finds again. Empty when that one is not the user's alone.
    static QString privateFolder(const QString &runtime, const QString &temp);

    explicit SingleInstance(QString folder = defaultFolder(), QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        First, // this process is the one: it listens
        Running, // another process holds the lock: send it the message and end
        Unreachable, // the lock is ours but the socket could not be made
    };
    // Takes the lock and, with it, the socket: a socket left by a process
    // that ended without cleaning up is removed only by the lock's holder.
    Claim claim();
    bool isFirst() const { return m_listener >= 0; }
    // The connections being read now.
    int openConnections() const { return int(m_open.size()); }

    // The message a launch with these arguments (without the program) hands
    // over: the first "kestrelmoor:" link, else "activate".
    static QString messageFor(const QStringList &arguments);
    // A received line as a message: absent for anything but the two kinds.
    static std::optional<QUrl> linkOf(const QString &message);

    // Hands `message` to the running instance in `folder` and waits for its
    // receipt; false when none answered in time.
    static bool send(const QString &folder, const QString &message, int timeoutMs = 3000);

    QString folder() const { return m_folder; }
    QString socketPath() const;
    QString lockPath() const;

signals:
    void activateRequested();
    // A "kestrelmoor:" link (a sign-in callback or a connect link) as it was
    // sent: links are judged on their raw text.
    void linkReceived(const QString &link);

private:
    // Takes the lock file, or clears one that no living process holds and
    // nobody can read and takes it then.
    bool takeLock();
    // Whether the lock file at its name is still the one taken; one that is
    // gone is taken again. When another process has it, ours is let go.
    bool keepLock();
    bool listen();
    void stopListening();
    // Runs when the folder changes. Listens again when the socket file is
    // gone (a cleaner of the runtime folder, a user): later launches find
    // the socket by its name only; and stops listening when another process
    // has taken the lock meanwhile.
    void checkSocketFile();
    void accept();
    void read(QLocalSocket *socket);
    // Closes a connection and stops counting it.
    void drop(QLocalSocket *socket);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    // The lock file as made, to tell it from one that replaced it.
    quint64 m_lockDevice = 0;
    quint64 m_lockInode = 0;
    int m_listener = -1;
    // The socket file as made, to tell it from one that replaced it.
    quint64 m_device = 0;
    quint64 m_inode = 0;
    QSocketNotifier *m_notifier = nullptr;
    // Accepting waits while the process has no file to spare.
    QTimer m_resume;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer m_recheck;
    // In the order they came.
    std::vector<QLocalSocket *> m_open;
};
