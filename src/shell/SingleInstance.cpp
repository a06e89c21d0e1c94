#include "shell/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString scheme = QStringLiteral("kestrelmoor");
const QByteArray receipt = "ok\n";
// A sender that connects and says nothing is not waited for.
constexpr int quietConnectionMs = 5000;
// With no file left to accept with, accepting waits this long: the
// connections wait in the socket's queue meanwhile.
constexpr int resumeAcceptingMs = 100;
// Connections taken in one turn of the event loop; more come in the next.
constexpr int acceptsPerTurn = 64;
// A socket file that could not be made again is tried again this often.
constexpr int recheckMs = 2000;
// A lock file nobody holds and nobody can read is left this long to the
// process that may be making it right now.
constexpr qint64 unreadableLockGraceMs = 1000;

bool isFromThisUser(int fd)
{
#ifdef SO_PEERCRED
    ucred peer {};
    socklen_t size = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == getuid();
#else
    Q_UNUSED(fd);
    return true;
#endif
}

std::unique_ptr<QLockFile> makeLock(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // A lock is stale only when its process is gone, however old it is:
    // an instance may run for weeks.
    lock->setStaleLockTime(0);
    return lock;
}

// A lock this process no longer owns: QLockFile lets go of a lock only by
// removing the file at its name, which is another's now. Its handle stays
// open (on a file no longer in the folder) until the process ends.
void abandon(std::unique_ptr<QLockFile> lock)
{
    static auto *kept = new std::vector<std::unique_ptr<QLockFile>>;
    kept->push_back(std::move(lock));
}

bool statOf(const QString &path, struct stat &out)
{
    return ::lstat(QFile::encodeName(path).constData(), &out) == 0;
}

// Makes `path` (its parents as need be) for this user alone.
void makeFolder(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ::mkdir(QFile::encodeName(path).constData(), S_IRWXU);
}

bool isUsersFolder(const QString &path, bool followLink)
{
    struct stat info { };
    const QByteArray native = QFile::encodeName(path);
    if ((followLink ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info)) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// Removes the lock file at `path` when no living process holds it and it
// names no owner: left by a process that ended between making it and
// writing it (a crash, a power cut). QLockFile never takes such a file for
// stale, and would refuse every launch for good. Every holder keeps its
// file locked (flock) from the moment it makes it; a file younger than a
// moment is given that moment, since its maker may be between the two.
bool removeOwnerlessLock(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    QElapsedTimer waited;
    waited.start();
    while (true) {
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return errno == ENOENT; // gone already: to be taken now
        struct stat opened { };
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0) {
            ::close(fd);
            return false;
        }
        qint64 pid = 0;
        QString host;
        QString app;
        if (QLockFile(path).getLockInfo(&pid, &host, &app)) {
            // An owner is named: QLockFile judges whether it still lives.
            ::close(fd);
            return false;
        }
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const qint64 ageMs = (qint64(now.tv_sec) - qint64(opened.st_mtim.tv_sec)) * 1000
            + (qint64(now.tv_nsec) - qint64(opened.st_mtim.tv_nsec)) / 1000000;
        if (ageMs >= 0 && ageMs < unreadableLockGraceMs && waited.elapsed() < unreadableLockGraceMs) {
            ::close(fd);
            QThread::msleep(50);
            continue;
        }
        // Still the file at the name (nobody can have cleared it while we
        // hold its lock, but a person may have): only that one goes.
        struct stat named { };
        bool removed = false;
        if (::lstat(native.constData(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            removed = ::unlink(native.constData()) == 0;
        ::close(fd);
        return removed;
    }
}

// Connects `socket` to the socket file at `path`. QLocalSocket refuses a
// path of an address's full length (107 bytes), which the first instance
// may well listen on.
bool connectTo(QLocalSocket &socket, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // A local connection is made at once, or refused (EAGAIN while the
    // listener's queue is full).
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || !socket.setSocketDescriptor(qintptr(fd), QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        return false;
    }
    return true;
}

// Bytes waiting on a connection that it has not read yet.
int unreadBytes(QLocalSocket *socket)
{
    int waiting = 0;
    if (::ioctl(int(socket->socketDescriptor()), FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

} // namespace

QString SingleInstance::defaultFolder()
{
    return privateFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), QDir::tempPath());
}

QString SingleInstance::privateFolder(const QString &runtime, const QString &temp)
{
    // Qt has checked the runtime folder (or its own fallback), and gives
    // nothing when it is another user's.
    if (!runtime.isEmpty() && isUsersFolder(runtime, true))
        return runtime;
    if (temp.isEmpty())
        return {};
    const QString own = QDir(temp).absoluteFilePath(QStringLiteral("kestrelmoor-%1").arg(::geteuid()));
    makeFolder(own);
    // Made by us now or before, never by another user or as a link to
    // elsewhere; and ours alone.
    if (!isUsersFolder(own, false) || ::chmod(QFile::encodeName(own).constData(), S_IRWXU) != 0)
        return {};
    return own;
}

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
    m_resume.setSingleShot(true);
    m_resume.setInterval(resumeAcceptingMs);
    connect(&m_resume, &QTimer::timeout, this, [this] {
        if (m_notifier) {
            m_notifier->setEnabled(true);
            accept();
        }
    });
    m_recheck.setSingleShot(true);
    m_recheck.setInterval(recheckMs);
    connect(&m_recheck, &QTimer::timeout, this, &SingleInstance::checkSocketFile);
}

SingleInstance::~SingleInstance()
{
    const std::vector<QLocalSocket *> open = std::exchange(m_open, {});
    for (QLocalSocket *socket : open) {
        disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
    // The socket file goes with the socket; the lock goes with m_lock, if
    // the file at its name is still ours.
    stopListening();
    struct stat now { };
    if (m_lock && m_lock->isLocked() && statOf(lockPath(), now)
        && (quint64(now.st_dev) != m_lockDevice || quint64(now.st_ino) != m_lockInode))
        abandon(std::move(m_lock));
}

QString SingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/kestrelmoor.socket");
}

QString SingleInstance::lockPath() const
{
    return m_folder + QStringLiteral("/kestrelmoor.lock");
}

SingleInstance::Claim SingleInstance::claim()
{
    // Never the lock at the root of the file system.
    if (m_folder.isEmpty())
        return Claim::Unreachable;
    if (m_listener >= 0)
        return Claim::First;
    if (!m_lock) {
        makeFolder(m_folder);
        m_lock = makeLock(lockPath());
    }
    if (!m_lock->isLocked() && !takeLock()) {
        if (m_lock->error() == QLockFile::LockFailedError)
            return Claim::Running;
        return Claim::Unreachable;
    }
    // Only the holder of the lock may clear away a socket that a crashed
    // instance left behind; nobody else can be listening on it now.
    QFile::remove(socketPath());
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &SingleInstance::checkSocketFile);
    }
    if (!listen())
        return Claim::Unreachable;
    if (!m_watcher->directories().contains(m_folder))
        m_watcher->addPath(m_folder);
    return Claim::First;
}

bool SingleInstance::takeLock()
{
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError || !removeOwnerlessLock(lockPath()) || !m_lock->tryLock(0))
            return false;
    }
    struct stat made { };
    if (statOf(lockPath(), made)) {
        m_lockDevice = quint64(made.st_dev);
        m_lockInode = quint64(made.st_ino);
    }
    return true;
}

bool SingleInstance::keepLock()
{
    struct stat now { };
    if (statOf(lockPath(), now)) {
        if (quint64(now.st_dev) == m_lockDevice && quint64(now.st_ino) == m_lockInode)
            return true;
        abandon(std::move(m_lock));
        return false;
    }
    // Gone (with the folder, perhaps): taken again at once, before a launch
    // can take it and run as a second instance beside this one.
    makeFolder(m_folder);
    std::unique_ptr<QLockFile> old = std::exchange(m_lock, makeLock(lockPath()));
    abandon(std::move(old));
    if (takeLock())
        return true;
    abandon(std::move(m_lock));
    return false;
}

bool SingleInstance::listen()
{
    // Made in a folder of its own that only the user may enter, given to
    // the user alone, then moved into place: nobody else can connect in
    // between. The staging path is shorter than the final one, so it fits
    // in an address wherever the final one does.
    const QByteArray finalPath = QFile::encodeName(socketPath());
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(finalPath.size()) >= sizeof address.sun_path)
        return false;
    QTemporaryDir staging(m_folder + QStringLiteral("/.kestrel-XXXXXX"));
    if (!staging.isValid())
        return false;
    const QByteArray madePath = QFile::encodeName(staging.filePath(QStringLiteral("s")));
    if (size_t(madePath.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, madePath.constData(), size_t(madePath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    struct stat made { };
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::chmod(madePath.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0
        || ::rename(madePath.constData(), finalPath.constData()) != 0 || ::stat(finalPath.constData(), &made) != 0) {
        ::close(fd);
        return false;
    }
    m_listener = fd;
    m_device = quint64(made.st_dev);
    m_inode = quint64(made.st_ino);
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::stopListening()
{
    m_resume.stop();
    delete m_notifier;
    m_notifier = nullptr;
    if (m_listener < 0)
        return;
    ::close(m_listener);
    m_listener = -1;
    // Only our own file: another may stand at its name by now.
    const QByteArray path = QFile::encodeName(socketPath());
    struct stat now { };
    if (::lstat(path.constData(), &now) == 0 && quint64(now.st_dev) == m_device && quint64(now.st_ino) == m_inode)
        ::unlink(path.constData());
}

void SingleInstance::checkSocketFile()
{
    if (!m_lock || !m_lock->isLocked())
        return;
    if (!keepLock()) {
        stopListening();
        qWarning("kestrelmoor: another instance took the lock in %s: this one no longer listens for links",
            qPrintable(m_folder));
        return;
    }
    const QByteArray path = QFile::encodeName(socketPath());
    struct stat now { };
    // A file at the name, ours or another's, is left as it is.
    if (m_listener >= 0 && ::lstat(path.constData(), &now) == 0)
        return;
    stopListening();
    makeFolder(m_folder);
    if (!listen()) {
        m_recheck.start();
        return;
    }
    // The folder may have been made again: watched anew.
    if (m_watcher && !m_watcher->directories().contains(m_folder))
        m_watcher->addPath(m_folder);
}

QString SingleInstance::messageFor(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(scheme, Qt::CaseInsensitive) == 0) {
            const QString encoded = url.toString(QUrl::FullyEncoded);
            if (encoded.toUtf8().size() < maxMessageBytes)
                return encoded;
        }
    }
    return activateMessage;
}

std::optional<QUrl> SingleInstance::linkOf(const QString &message)
{
    const QUrl url(message, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(scheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return url;
}

bool SingleInstance::send(const QString &folder, const QString &message, int timeoutMs)
{
    const QByteArray line = message.toUtf8() + '\n';
    if (line.size() > maxMessageBytes || message.contains(u'\n'))
        return false;
    const QString path = folder + QStringLiteral("/kestrelmoor.socket");
    QElapsedTimer elapsed;
    elapsed.start();
    // The first instance may still be starting, or busy with as many
    // connections as it reads at once (it closes the others unanswered):
    // try again until it answers.
    while (true) {
        QLocalSocket socket;
        if (connectTo(socket, path)) {
            socket.write(line);
            QByteArray answer;
            while (!answer.endsWith('\n') && elapsed.elapsed() < timeoutMs
                && socket.state() == QLocalSocket::ConnectedState) {
                if (socket.bytesAvailable() || socket.waitForReadyRead(int(timeoutMs - elapsed.elapsed())))
                    answer += socket.read(receipt.size() - answer.size());
            }
            answer += socket.read(receipt.size() - answer.size());
            if (!answer.isEmpty())
                return answer == receipt;
        }
        if (elapsed.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
}

void SingleInstance::accept()
{
    for (int taken = 0; m_listener >= 0 && taken < acceptsPerTurn; ++taken) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of files (EMFILE) or memory: the listening socket is
                // kept, and accepting waits a moment instead of spinning.
                m_notifier->setEnabled(false);
                m_resume.start();
            }
            return;
        }
        if (!isFromThisUser(fd)) {
            ::close(fd);
            continue;
        }
        // Past the few being read, a new connection takes the place of the
        // oldest that has sent nothing: connections held open and idle never
        // keep a launch out. When every one has spoken, the new one is closed.
        if (m_open.size() >= size_t(maxOpenConnections)) {
            const auto idle = std::find_if(m_open.begin(), m_open.end(), [](QLocalSocket *open) {
                return !open->property("done").toBool() && open->bytesAvailable() == 0 && unreadBytes(open) == 0;
            });
            if (idle == m_open.end()) {
                ::close(fd);
                continue;
            }
            drop(*idle);
        }
        auto *socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(qintptr(fd), QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
            ::close(fd);
            delete socket;
            continue;
        }
        m_open.push_back(socket);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        socket->setReadBufferSize(maxMessageBytes + 1);
        QTimer::singleShot(quietConnectionMs, socket, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable())
            read(socket);
    }
}

void SingleInstance::drop(QLocalSocket *socket)
{
    const auto found = std::find(m_open.begin(), m_open.end(), socket);
    if (found == m_open.end())
        return;
    m_open.erase(found);
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::read(QLocalSocket *socket)
{
    if (socket->property("done").toBool())
        return;
    if (!socket->canReadLine()) {
        // No line yet: past the limit it never will be one of ours.
        if (socket->bytesAvailable() >= maxMessageBytes)
            drop(socket);
        return;
    }
    const QByteArray line = socket->readLine(maxMessageBytes + 1);
    socket->setProperty("done", true);
    if (line.size() > maxMessageBytes || !line.endsWith('\n')) {
        drop(socket);
        return;
    }
    const QString message = QString::fromUtf8(line.chopped(1)).trimmed();
    const std::optional<QUrl> link = linkOf(message);
    if (message != activateMessage && !link) {
        drop(socket);
        return;
    }
    // The sender learns it was heard before the message is acted on; the
    // connection counts until it has closed.
    socket->write(receipt);
    socket->disconnectFromServer();
    if (link)
        emit linkReceived(message);
    else
        emit activateRequested();
}
