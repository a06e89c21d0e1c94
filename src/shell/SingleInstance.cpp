#include "shell/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>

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

} // namespace

QString SingleInstance::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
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
    const QSet<QLocalSocket *> open = std::exchange(m_open, {});
    for (QLocalSocket *socket : open) {
        disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
    // The socket file goes with the socket; the lock goes with m_lock.
    stopListening();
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
    if (m_listener >= 0)
        return Claim::First;
    if (!m_lock) {
        QDir().mkpath(m_folder);
        m_lock = std::make_unique<QLockFile>(lockPath());
        // A lock is stale only when its process is gone, however old it is:
        // an instance may run for weeks.
        m_lock->setStaleLockTime(0);
    }
    if (!m_lock->isLocked() && !m_lock->tryLock(0)) {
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

bool SingleInstance::listen()
{
    // Made in a folder of its own that only the user may enter, given to
    // the user alone, then moved into place: nobody else can connect in
    // between.
    QTemporaryDir staging(m_folder + QStringLiteral("/.kestrelmoor-XXXXXX"));
    if (!staging.isValid())
        return false;
    const QByteArray madePath = QFile::encodeName(staging.filePath(QStringLiteral("s")));
    const QByteArray finalPath = QFile::encodeName(socketPath());
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(madePath.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, madePath.constData(), size_t(madePath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    struct stat made {};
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
    struct stat now {};
    if (::lstat(path.constData(), &now) == 0 && quint64(now.st_dev) == m_device && quint64(now.st_ino) == m_inode)
        ::unlink(path.constData());
}

void SingleInstance::checkSocketFile()
{
    if (!m_lock || !m_lock->isLocked())
        return;
    const QByteArray path = QFile::encodeName(socketPath());
    struct stat now {};
    // A file at the name, ours or another's, is left as it is.
    if (m_listener >= 0 && ::lstat(path.constData(), &now) == 0)
        return;
    stopListening();
    QDir().mkpath(m_folder);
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
        socket.connectToServer(path);
        if (socket.waitForConnected(int(std::max<qint64>(1, timeoutMs - elapsed.elapsed())))) {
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
        // Past the few being read, a connection is closed at once.
        if (m_open.size() >= maxOpenConnections || !isFromThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto *socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(qintptr(fd), QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
            ::close(fd);
            delete socket;
            continue;
        }
        m_open.insert(socket);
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
    if (!m_open.remove(socket))
        return;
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
