#include "shell/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString scheme = QStringLiteral("kestrelmoor");
const QByteArray receipt = "ok\n";
// A sender that connects and says nothing is not waited for.
constexpr int quietConnectionMs = 5000;

bool isFromThisUser(const QLocalSocket *socket)
{
#ifdef SO_PEERCRED
    ucred peer {};
    socklen_t size = sizeof(peer);
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == getuid();
#else
    Q_UNUSED(socket);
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
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance()
{
    // QLocalServer removes its socket file when it closes; the lock goes with m_lock.
    m_server.close();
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
    if (m_server.isListening())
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
    QLocalServer::removeServer(socketPath());
    return m_server.listen(socketPath()) ? Claim::First : Claim::Unreachable;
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
    // The first instance may still be starting: try again until it listens.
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
            return answer == receipt;
        }
        if (elapsed.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!isFromThisUser(socket)) {
            socket->abort();
            continue;
        }
        socket->setReadBufferSize(maxMessageBytes + 1);
        QTimer::singleShot(quietConnectionMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable())
            read(socket);
    }
}

void SingleInstance::read(QLocalSocket *socket)
{
    if (socket->property("done").toBool())
        return;
    if (!socket->canReadLine()) {
        // No line yet: past the limit it never will be one of ours.
        if (socket->bytesAvailable() >= maxMessageBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(maxMessageBytes + 1);
    socket->setProperty("done", true);
    if (line.size() > maxMessageBytes || !line.endsWith('\n')) {
        socket->abort();
        return;
    }
    const QString message = QString::fromUtf8(line.chopped(1)).trimmed();
    const std::optional<QUrl> link = linkOf(message);
    if (message != activateMessage && !link) {
        socket->abort();
        return;
    }
    // The sender learns it was heard before the message is acted on.
    socket->write(receipt);
    socket->disconnectFromServer();
    if (link)
        emit linkReceived(message);
    else
        emit activateRequested();
}
