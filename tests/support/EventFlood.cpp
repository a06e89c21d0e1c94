/*
 * Runs a small HTTP server on a worker thread, so its writes go on while the test's thread is
 * blocked. The constructor moves a Worker to that thread, starts it and waits until listen() has
 * given back a port. Each accepted socket collects its request head in readHead(), which then
 * picks one of two ways for the rest of the connection: flood() or passOn(). Both threads share
 * only the atomic counters, held by a shared_ptr.
 */
#include "support/EventFlood.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

// The flood is written in blocks and kept only this far ahead of the
// network, so the server itself stays small.
constexpr qint64 kAhead = 256 * 1024;

// Whole lines only, so blocks written back to back keep the line structure. The line has 16 bytes,
// so 4096 of them make exactly 65536.
QByteArray block()
{
    QByteArray lines;
    while (lines.size() < 64 * 1024)
        lines += EventFlood::kLine.toByteArray();
    return lines;
}

} // namespace

class EventFlood::Worker : public QObject {
public:
    Worker(quint16 upstreamPort, std::shared_ptr<Counts> counts)
        : m_upstreamPort(upstreamPort)
        , m_counts(std::move(counts))
        , m_block(block())
    {
    }

    // On the worker's thread.
    quint16 listen()
    {
        // Created here and not in the constructor, because listen() runs on the worker's thread
        // and the server must belong to it.
        m_server = new QTcpServer(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHead(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server->listen(QHostAddress::LocalHost) ? m_server->serverPort() : 0;
    }

private:
    void readHead(QTcpSocket *socket)
    {
        // This handler stays connected after routing; without the flag it would take bytes that
        // belong to the relay in passOn().
        if (socket->property("routed").toBool())
            return;
        QByteArray head = socket->property("head").toByteArray() + socket->readAll();
        if (!head.contains("\r\n\r\n")) {
            socket->setProperty("head", head);
            return;
        }
        socket->setProperty("routed", true);
        const QByteArray target = head.left(head.indexOf("\r\n")).split(' ').value(1);
        // The query is cut off first, so "/api/orgs/org-1/events?x=1" still matches.
        if (target.split('?').constFirst().endsWith("/events"))
            flood(socket);
        else
            passOn(socket, head);
    }

    void flood(QTcpSocket *socket)
    {
        ++m_counts->streams;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
        const auto topUp = [this, socket] {
            // From an empty queue this adds four 64 KiB blocks; each bytesWritten then refills
            // what the network took.
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kAhead)
                m_counts->written += socket->write(m_block);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
        topUp();
    }

    void passOn(QTcpSocket *socket, const QByteArray &request)
    {
        if (m_upstreamPort == 0) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        auto *upstream = new QTcpSocket(socket);
        QObject::connect(
            upstream, &QTcpSocket::readyRead, socket, [socket, upstream] { socket->write(upstream->readAll()); });
        QObject::connect(
            socket, &QTcpSocket::readyRead, upstream, [socket, upstream] { upstream->write(socket->readAll()); });
        QObject::connect(upstream, &QTcpSocket::disconnected, socket, [socket] { socket->disconnectFromHost(); });
        QObject::connect(socket, &QTcpSocket::disconnected, upstream, &QTcpSocket::abort);
        upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
        // The socket queues this until the connection is up.
        upstream->write(request);
    }

    quint16 m_upstreamPort;
    std::shared_ptr<Counts> m_counts;
    QByteArray m_block;
    QTcpServer *m_server = nullptr;
};

EventFlood::EventFlood(quint16 upstreamPort)
{
    auto *worker = new Worker(upstreamPort, m_counts);
    worker->moveToThread(&m_thread);
    // Runs the worker's deletion on its own thread as that thread ends.
    QObject::connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_thread.start();
    // Needs the thread running already, or the blocking call would wait for ever.
    QMetaObject::invokeMethod(
        worker, [worker] { return worker->listen(); }, Qt::BlockingQueuedConnection, &m_port);
    if (m_port == 0)
        qFatal("EventFlood: cannot listen on 127.0.0.1");
}

EventFlood::~EventFlood()
{
    m_thread.quit();
    m_thread.wait();
}

QUrl EventFlood::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}
