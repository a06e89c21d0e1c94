/*
 * Serves scripted HTTP answers on the loopback address and records what was asked. Bytes gather
 * per connection until a whole request can be taken; the answer then comes from the queue, or from
 * the handler when the queue is empty. The head and body go out first, further chunks follow on
 * timers, and the chosen ending closes, resets or keeps the connection. Those kept open or stalled
 * are marked as held, and the stream and waiting calls work on that mark. Everything runs from the
 * event loop, so a test has to let it spin.
 */
#include "support/ScriptedHttpServer.h"

#include <QTest>
#include <QTimer>

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    // Keeps the status line complete for codes not listed: 418 goes out as "HTTP/1.1 418 Status".
    default:
        return "Status";
    }
}

} // namespace

// The socket deletes itself after disconnecting, which turns the QPointer null, so code that runs
// later tests it first. The struct itself is held by unique_ptr, so the raw pointers captured in
// callbacks stay good when the list grows.
struct ScriptedHttpServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool held = false; // answered nothing yet or left open on purpose
    bool done = false; // no further requests are read from it
    // Read by write() and end() to frame the body, so it has to be set before the first body byte.
    bool chunked = false;
};

ScriptedResponse ScriptedResponse::json(int status, const QByteArray &body)
{
    return text(status, "application/json", body);
}

ScriptedResponse ScriptedResponse::text(int status, const QByteArray &contentType, const QByteArray &body)
{
    ScriptedResponse response;
    response.status = status;
    response.headers = {{"Content-Type", contentType}};
    response.body = body;
    return response;
}

ScriptedResponse ScriptedResponse::eventStream(std::vector<QByteArray> chunks, Ending ending)
{
    ScriptedResponse response;
    response.headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}};
    response.chunks = std::move(chunks);
    response.framing = Framing::Chunked;
    response.ending = ending;
    return response;
}

ScriptedResponse ScriptedResponse::stall()
{
    ScriptedResponse response;
    response.kind = Kind::Stall;
    return response;
}

ScriptedResponse ScriptedResponse::drop()
{
    ScriptedResponse response;
    response.kind = Kind::Drop;
    return response;
}

ScriptedHttpServer::ScriptedHttpServer(QObject *parent)
    : QObject(parent)
    , m_handler([](const RecordedRequest &) { return ScriptedResponse::json(404, R"({"message":"No such route."})"); })
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
    // No port is given, so the system picks a free one.
    if (!m_server.listen(QHostAddress::LocalHost))
        qFatal("ScriptedHttpServer: cannot listen on 127.0.0.1");
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    for (const auto &connection : m_connections) {
        if (connection->socket)
            connection->socket->abort();
    }
}

QUrl ScriptedHttpServer::url(const QString &path) const
{
    // The path follows the port directly and needs its own leading slash. It is filled in last, so
    // a "%20" inside it is not taken for a place marker.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

bool ScriptedHttpServer::waitForRequests(size_t count, int timeoutMs)
{
    // qWaitFor() runs the event loop, which lets this server accept and read on the same thread
    // meanwhile.
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, timeoutMs);
}

int ScriptedHttpServer::openConnections() const
{
    int open = 0;
    for (const auto &connection : m_connections) {
        // The mark stays set after a connection ends, so the socket's state has to be checked as
        // well. With one stalled, one kept open and one closed normally, the count is 2.
        if (connection->held && connection->socket && connection->socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

void ScriptedHttpServer::sendToStreams(const QByteArray &bytes)
{
    for (const auto &connection : m_connections) {
        if (connection->held && connection->socket)
            write(connection.get(), bytes);
    }
}

// Stalled requests are held too, so this also ends them, without a byte of answer.
void ScriptedHttpServer::closeStreams()
{
    for (const auto &connection : m_connections) {
        if (connection->held && connection->socket)
            end(connection.get(), ScriptedResponse::Ending::Close);
    }
}

bool ScriptedHttpServer::waitForNoConnections(int timeoutMs)
{
    return QTest::qWaitFor([&] { return openConnections() == 0; }, timeoutMs);
}

void ScriptedHttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        socket->setParent(this);
        Connection *raw = connection.get();
        m_connections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readFrom(raw); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedHttpServer::readFrom(Connection *connection)
{
    if (!connection->socket)
        return;
    connection->buffer += connection->socket->readAll();
    while (!connection->done) {
        std::optional<RecordedRequest> taken = RecordedRequest::takeFrom(connection->buffer);
        if (!taken)
            return;
        const RecordedRequest request = std::move(*taken);
        // Recorded before the handler is called, so a handler that looks at the server's requests
        // already finds this one.
        m_requests.push_back(request);

        ScriptedResponse response;
        // Each queued response serves one request, in order. With two queued, a third request goes
        // to the handler.
        if (!m_queue.empty()) {
            response = std::move(m_queue.front());
            m_queue.pop_front();
        } else {
            response = m_handler(request);
        }
        // Every answer closes its connection: one request per connection.
        connection->done = true;
        answer(connection, response);
        emit requestArrived();
    }
}

void ScriptedHttpServer::answer(Connection *connection, const ScriptedResponse &response)
{
    QTcpSocket *socket = connection->socket;
    switch (response.kind) {
    case ScriptedResponse::Kind::Stall:
        connection->held = true;
        return;
    case ScriptedResponse::Kind::Drop:
        // Nothing has been written, so the client sees the connection close before any answer.
        socket->disconnectFromHost();
        return;
    case ScriptedResponse::Kind::Answer:
        break;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    switch (response.framing) {
    case ScriptedResponse::Framing::Length: {
        // The length covers the body and the later chunks: a body of 2 bytes with chunks of 3 and
        // 4 announces 9. A set contentLength replaces that sum, so a test can announce more than
        // is sent.
        qint64 length = response.body.size();
        for (const QByteArray &chunk : response.chunks)
            length += chunk.size();
        head += "Content-Length: " + QByteArray::number(response.contentLength.value_or(length)) + "\r\n";
        break;
    }
    case ScriptedResponse::Framing::UntilClose:
        // No length is announced; the closing of the connection marks the end of the body.
        break;
    case ScriptedResponse::Framing::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    }
    head += "Connection: close\r\n\r\n";
    connection->held = response.ending == ScriptedResponse::Ending::KeepOpen;
    // Goes straight to the socket, since write() would wrap the head in a chunk when the framing
    // is chunked.
    socket->write(head);
    connection->chunked = response.framing == ScriptedResponse::Framing::Chunked;
    if (!response.body.isEmpty())
        write(connection, response.body);
    socket->flush();
    if (response.chunks.empty())
        end(connection, response.ending);
    else
        writeChunks(connection, response.chunks, response.ending);
}

void ScriptedHttpServer::writeChunks(Connection *connection, std::vector<QByteArray> chunks,
                                     ScriptedResponse::Ending ending)
{
    // A pause between writes so that each chunk reaches the client on its own.
    QTimer::singleShot(5, connection->socket, [this, connection, chunks = std::move(chunks), ending]() mutable {
        if (chunks.empty()) {
            end(connection, ending);
            return;
        }
        write(connection, chunks.front());
        chunks.erase(chunks.begin());
        writeChunks(connection, std::move(chunks), ending);
    });
}

void ScriptedHttpServer::write(Connection *connection, const QByteArray &bytes)
{
    // In chunked framing a chunk of size 0 ends the body, so an empty write must not reach the
    // socket.
    if (bytes.isEmpty())
        return;
    // The size line is hexadecimal: 26 bytes are preceded by "1a".
    if (connection->chunked)
        connection->socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    else
        connection->socket->write(bytes);
    connection->socket->flush();
}

void ScriptedHttpServer::end(Connection *connection, ScriptedResponse::Ending ending)
{
    QTcpSocket *socket = connection->socket;
    switch (ending) {
    case ScriptedResponse::Ending::Close:
        // The zero-sized chunk tells the client that the body is complete. The Abort ending leaves
        // it out, so there a chunked body breaks off unfinished.
        if (connection->chunked)
            socket->write("0\r\n\r\n");
        // Bytes still waiting are written before the socket closes, unlike with abort().
        socket->disconnectFromHost();
        break;
    case ScriptedResponse::Ending::Abort:
        // Give what was written a moment to arrive, then reset the connection.
        QTimer::singleShot(20, socket, [socket] { socket->abort(); });
        break;
    case ScriptedResponse::Ending::KeepOpen:
        break;
    }
}
