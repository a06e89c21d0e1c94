#pragma once

// A small HTTP/1.1 server for tests, on 127.0.0.1 and a free port. It records
// every request as it arrived on the wire and answers each with a scripted
// response: a status and body, a body cut into separate writes (a stream), a
// stall that never answers, or a dropped connection. Open streams can be fed
// and closed from the test.

#include "support/RecordedRequest.h"

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <deque>
#include <functional>
#include <vector>

struct ScriptedResponse {
    enum class Kind {
        Answer, // head, then the body (or the chunks)
        Stall,  // read the request, answer nothing, keep the connection open
        Drop,   // close the connection without a byte of answer
    };
    // How an answer's connection ends once everything is written.
    enum class Ending {
        Close,    // an orderly close
        Abort,    // a reset, as a crashed server or a lost link gives
        KeepOpen, // left open: feed it with ScriptedHttpServer::sendToStreams()
    };

    // How the body's end is told.
    enum class Framing {
        Length,     // Content-Length (the body's and the chunks' size, or `contentLength`)
        UntilClose, // no length: the body ends with the connection
        Chunked,    // Transfer-Encoding: chunked, each write one chunk; an orderly close sends the last chunk
    };

    Kind kind = Kind::Answer;
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Sent with the head, in one write.
    QByteArray body;
    // Sent after the body, each chunk its own write a few ms apart, so that
    // each reaches the client on its own.
    std::vector<QByteArray> chunks;
    Framing framing = Framing::Length;
    Ending ending = Ending::Close;
    // A Content-Length to announce instead of the real one (larger, with
    // Ending::Abort: a connection lost mid-body).
    std::optional<qint64> contentLength;

    static ScriptedResponse json(int status, const QByteArray &body);
    static ScriptedResponse text(int status, const QByteArray &contentType, const QByteArray &body);
    // A 200 "text/event-stream" answer made of `chunks`, chunked as servers send streams.
    static ScriptedResponse eventStream(std::vector<QByteArray> chunks, Ending ending = Ending::Close);
    static ScriptedResponse stall();
    static ScriptedResponse drop();
};

class ScriptedHttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest &)>;

    explicit ScriptedHttpServer(QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString &path = QString()) const;

    // Answers every request without a queued response (default: 404).
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Answers the next request; queued responses go first, in order.
    void enqueue(ScriptedResponse response) { m_queue.push_back(std::move(response)); }

    const std::vector<RecordedRequest> &requests() const { return m_requests; }
    // Runs the event loop until `count` requests have arrived in all.
    bool waitForRequests(size_t count, int timeoutMs = 5000);

    // Streams left open (Ending::KeepOpen or a stall) that are still connected.
    int openConnections() const;
    void sendToStreams(const QByteArray &bytes);
    void closeStreams();
    // Runs the event loop until no connection is open (the client hung up).
    bool waitForNoConnections(int timeoutMs = 5000);

signals:
    void requestArrived();

private:
    struct Connection;
    void accept();
    void readFrom(Connection *connection);
    void answer(Connection *connection, const ScriptedResponse &response);
    void writeChunks(Connection *connection, std::vector<QByteArray> chunks, ScriptedResponse::Ending ending);
    static void write(Connection *connection, const QByteArray &bytes);
    static void end(Connection *connection, ScriptedResponse::Ending ending);

    QTcpServer m_server;
    Handler m_handler;
    std::deque<ScriptedResponse> m_queue;
    std::vector<RecordedRequest> m_requests;
    std::vector<std::unique_ptr<Connection>> m_connections;
};
