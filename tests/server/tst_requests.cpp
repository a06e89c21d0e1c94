// How requests are built and how every answer and transport failure becomes
// an APIError, against a scripted HTTP server on 127.0.0.1.

#include "server/APIClient.h"
#include "support/ScriptedHttpServer.h"
#include "support/ServerTesting.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// The test on secrets searches error texts for this value, so it has to be a string that no
// ordinary message would contain.
const QString kToken = QStringLiteral("tok_5ecret_bearer_value");

// `path` is the part of the server's address that comes before the API's own paths. It is empty
// unless a test checks that such a prefix is kept.
APIClient clientOf(const ScriptedHttpServer &server, const QString &path = QString())
{
    return APIClient(server.url(path), kToken, QStringLiteral("org1"));
}

// Reads the stream to its end.
QCoro::Task<void> readStream(EventStream stream)
{
    // The stream is a by-value parameter, so the coroutine's frame owns it for as long as the loop
    // runs. An APIError is not caught and reaches the caller that awaits the task.
    auto revisions = stream.revisions();
    QCORO_FOREACH(qint64 revision, revisions)
    Q_UNUSED(revision);
}

// A server that answers every request with a 200 head and then a body that
// never ends: a byte every `every` (a trickle), or as fast as the client
// takes it (a flood).
class EndlessServer : public QObject {
public:
    // `every` chooses the mode: above zero it is the pause between single bytes, zero means a
    // flood. The class declares no signals or slots of its own and connects to lambdas, so it
    // needs no Q_OBJECT.
    explicit EndlessServer(std::chrono::milliseconds every)
        : m_every(every)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so they are
            // taken until nextPendingConnection() gives null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The socket moves from the QTcpServer to this object and is deleted with it.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
        // No port is given, so the system picks a free one, and url() has to ask for it
        // afterwards.
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    // Counts body bytes the sockets have accepted, including those still in a write buffer; the
    // head is left out. It is therefore an upper bound on the body bytes a client can have
    // received.
    qint64 written() const { return m_written; }

private:
    void answer(QTcpSocket *socket)
    {
        if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
            return;
        // The mark stays on the socket, so later bytes from the client do not start a second timer
        // for the same connection.
        socket->setProperty("answered", true);
        // There is no Content-Length, so the body lasts until the connection closes and the client
        // cannot tell from the head how much will come. The bracket opens a JSON array that is
        // never closed.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[");
        // As a child of the socket, the timer goes away with it.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer] {
            // Once the client has closed the connection nothing is written
            // (a write fails at once, and the loop below would never end).
            const auto send = [&](const QByteArray &bytes) {
                const qint64 sent = socket->state() == QAbstractSocket::ConnectedState ? socket->write(bytes) : -1;
                if (sent <= 0) {
                    timer->stop();
                    return false;
                }
                // Adds what write() accepted, not what was offered.
                m_written += sent;
                return true;
            };
            // A trickle sends one blank per tick; JSON allows blanks there, so the bytes alone
            // give no reason to refuse the answer.
            if (m_every.count() > 0) {
                send(" ");
                return;
            }
            // Kept a little ahead of the client, never far.
            while (socket->bytesToWrite() < 256 * 1024) {
                // From an empty buffer, four pieces of 64 KiB reach the 256 KiB mark and end the
                // loop until the next tick. A failed write returns from the tick, since the buffer
                // would not fill any further.
                if (!send(QByteArray(64 * 1024, ' ')))
                    return;
            }
        });
        // A flood ticks once a millisecond; an interval of zero would fire on each pass of the
        // event loop.
        timer->start(m_every.count() > 0 ? m_every : std::chrono::milliseconds(1));
    }

    QTcpServer m_server;
    std::chrono::milliseconds m_every;
    qint64 m_written = 0;
};

} // namespace

class RequestsTest : public QObject {
    Q_OBJECT

private slots:
    // Three groups: 401 asks for a sign-in; 502, 503 and 504 count as a server out of reach; the
    // other rows are server errors that keep their status. Only the last group takes its text from
    // the body, and then only from a `message` that is a string with more than blanks in it.
    void statusBecomesError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("errorStatus");
        QTest::addColumn<QString>("text");

        const auto json = QByteArray("application/json");
        const int server = int(APIError::Kind::Server);
        const int offline = int(APIError::Kind::Offline);
        const int unauthorized = int(APIError::Kind::Unauthorized);
        // The server's message gives way to a fixed text, and the error carries status 0, as the
        // offline ones do.
        QTest::newRow("401 with a message") << 401 << json << QByteArray(R"({"message":"Token revoked"})")
                                            << unauthorized << 0 << "Sign in to continue.";
        QTest::newRow("503 with a message") << 503 << json << QByteArray(R"({"message":"Down for maintenance"})")
                                            << offline << 0 << "The server isn't answering (503).";
        QTest::newRow("502") << 502 << json << QByteArray() << offline << 0 << "The server isn't answering (502).";
        QTest::newRow("504") << 504 << json << QByteArray("{}") << offline << 0 << "The server isn't answering (504).";
        QTest::newRow("500 with a message") << 500 << json << QByteArray(R"({"message":"Database is down"})")
                                            << server << 500 << "Database is down";
        QTest::newRow("500 as HTML") << 500 << QByteArray("text/html") << QByteArray("<h1>Oops</h1>") << server
                                     << 500 << "The server answered 500.";
        QTest::newRow("404 without message key")
            << 404 << json << QByteArray(R"({"error":"nope"})") << server << 404 << "The server answered 404.";
        // An empty, blank or non-text message counts as none, so the user reads the status and not
        // an empty line or a bare 5.
        QTest::newRow("422 with an empty message")
            << 422 << json << QByteArray(R"({"message":""})") << server << 422 << "The server answered 422.";
        QTest::newRow("422 with a blank message")
            << 422 << json << QByteArray(R"({"message":"  "})") << server << 422 << "The server answered 422.";
        QTest::newRow("400 whose message is a number")
            << 400 << json << QByteArray(R"({"message":5})") << server << 400 << "The server answered 400.";
        QTest::newRow("409 snake_case body") << 409 << json << QByteArray(R"({"message":"Period is locked","code":7})")
                                             << server << 409 << "Period is locked";
    }
    void statusBecomesError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(int, errorStatus);
        QFETCH(QString, text);

        ScriptedHttpServer server;
        server.enqueue(ScriptedResponse::text(status, contentType, body));
        const std::optional<APIError> error = apiErrorOf(clientOf(server).me());
        // The optional has to be checked first, because the lines below dereference it.
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QCOMPARE(error->status(), errorStatus);
        QCOMPARE(error->text(), text);
    }

    void answersThatDoNotDecode()
    {
        ScriptedHttpServer server;
        const APIClient client = clientOf(server);

        // A 204 is a success status, but me() has to decode a body, and nothing is not a user.
        server.enqueue(ScriptedResponse::text(204, "application/json", QByteArray()));
        QCOMPARE(apiErrorOf(client.me()), APIError::badResponse());
        // This is well-formed JSON that lacks parts me() needs, so the failure comes from decoding
        // and not from parsing.
        server.enqueue(ScriptedResponse::json(200, R"({"user": {"id": "u1"}})"));
        QCOMPARE(apiErrorOf(client.me()), APIError::badResponse());
        server.enqueue(ScriptedResponse::text(200, "text/html", "<html></html>"));
        QCOMPARE(apiErrorOf(client.me()), APIError::badResponse());

        // An answer that is not read at all may be empty.
        server.enqueue(ScriptedResponse::text(204, "application/json", QByteArray()));
        QCOMPARE(apiErrorOf(client.revokeToken(QStringLiteral("t1"))), std::nullopt);
    }

    // The number picks a branch in the handler: 0 drops the connection, 1 cuts the body, 2 stays
    // silent. The first two read the same to the user; silence has a text of its own.
    void transportFailures_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("closed before answering") << 0 << "You're offline.";
        QTest::newRow("reset in the middle of the body") << 1 << "You're offline.";
        QTest::newRow("silent") << 2 << "The server took too long to answer.";
    }
    void transportFailures()
    {
        QFETCH(int, failure);
        QFETCH(QString, text);
        ScriptedHttpServer server;
        // Every request fails alike: Qt sends a request again once when the
        // connection closed before any answer.
        server.setHandler([failure](const RecordedRequest &) {
            if (failure == 0)
                return ScriptedResponse::drop();
            if (failure == 2)
                return ScriptedResponse::stall();
            ScriptedResponse cut = ScriptedResponse::json(200, R"({"user":)");
            // The head promises 400 bytes and the body holds 8, so the reset clearly falls inside
            // the answer.
            cut.contentLength = 400;
            cut.ending = ScriptedResponse::Ending::Abort;
            return cut;
        });
        // The short limit ends the silent row. In the other two it is only an upper bound, as
        // their connections close by themselves.
        const APIClient client = clientOf(server).withTimeouts({.request = 300ms});
        QCOMPARE(apiErrorOf(client.me()), APIError::offline(text));
    }

    void unreachableServer()
    {
        // Nothing listens on a port that was just given back.
        quint16 closedPort = 0;
        {
            // The probe makes the system choose a free port and releases it at the end of this
            // block, so a connection to it should be refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closedPort = probe.serverPort();
        }
        const APIClient nowhere(
            QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)), kToken, QStringLiteral("o1"));
        QCOMPARE(apiErrorOf(nowhere.me()), APIError::offline(QStringLiteral("Can't reach the server.")));

        // The same with no network up is being offline.
        const APIClient offline = nowhere.withNetworkCheck([] { return true; });
        QCOMPARE(apiErrorOf(offline.me()), APIError::offline(QStringLiteral("You're offline.")));
        // The event stream takes the same network check as ordinary requests.
        QCOMPARE(apiErrorOf(readStream(offline.events())), APIError::offline(QStringLiteral("You're offline.")));
    }

    void timeoutCountsSilenceNotTotalTime()
    {
        // An answer that keeps trickling in is not cut off by the idle limit.
        ScriptedHttpServer server;
        ScriptedResponse slow;
        slow.headers = {{"Content-Type", "application/json"}};
        slow.contentLength = 3;
        // The three one-byte chunks add up to the announced length of 3. perform() returns the
        // bytes undecoded, so the blank in the middle is still there in the result.
        slow.chunks = {"{", " ", "}"};
        server.enqueue(slow);
        const APIClient client = clientOf(server).withTimeouts({.request = 200ms});
        QCOMPARE(awaitTask(client.perform("GET", {QStringLiteral("slow")})), QByteArray("{ }"));
    }

    // Answers can exceed the limit in two ways: by the length in the head, or by the bytes counted
    // as they come when no length is given. Both have to end in the same error.
    void answersPastTheLimit_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("framing");
        QTest::addColumn<int>("ending");
        const int length = int(ScriptedResponse::Framing::Length);
        const int chunked = int(ScriptedResponse::Framing::Chunked);
        const int untilClose = int(ScriptedResponse::Framing::UntilClose);
        const int close = int(ScriptedResponse::Ending::Close);
        const int keepOpen = int(ScriptedResponse::Ending::KeepOpen);
        QTest::newRow("announced") << 200 << length << close;
        QTest::newRow("chunked") << 200 << chunked << close;
        QTest::newRow("ended by the connection") << 200 << untilClose << close;
        // The limit comes before the status: a 500 that is too large is a bad response, not a
        // server error with status 500.
        QTest::newRow("an error page") << 500 << untilClose << close;
        // Refused as the bytes come, not when the answer is over.
        QTest::newRow("still coming") << 200 << untilClose << keepOpen;
        QTest::newRow("announced, still coming") << 200 << length << keepOpen;
    }
    void answersPastTheLimit()
    {
        QFETCH(int, status);
        QFETCH(int, framing);
        QFETCH(int, ending);
        constexpr qint64 limit = 256 * 1024;
        ScriptedHttpServer server;
        ScriptedResponse large = ScriptedResponse::json(status, "[");
        // Two halves of 131072 bytes make exactly the limit of 262144, and the last 16 bytes take
        // the body past it.
        large.chunks = {QByteArray(limit / 2, ' '), QByteArray(limit / 2, ' '), QByteArray(16, ' ')};
        large.framing = ScriptedResponse::Framing(framing);
        large.ending = ScriptedResponse::Ending(ending);
        if (ending == int(ScriptedResponse::Ending::KeepOpen) && framing == int(ScriptedResponse::Framing::Length)) {
            // Only the head's promise is past the limit so far.
            large.chunks = {QByteArray(16, ' ')};
            // The head announces 1048576 bytes while 16 are sent. The client has to refuse on the
            // announcement alone, as the rest would never come.
            large.contentLength = 4 * limit;
        }
        server.enqueue(large);
        // A silence of a minute would end the last two rows otherwise.
        const APIClient client = clientOf(server).withTimeouts({.request = 60s}).withAnswerLimit(limit);
        QCOMPARE(apiErrorOf(client.perform("GET", {QStringLiteral("large")})), APIError::badResponse());
        // In the rows that keep the connection open the server will not close it, so the client
        // has to.
        QVERIFY(server.waitForNoConnections());

        // At the limit it is an answer.
        server.enqueue(ScriptedResponse::json(200, "[" + QByteArray(limit - 2, ' ') + "]"));
        QCOMPARE(awaitTask(client.perform("GET", {QStringLiteral("fits")})).size(), limit);
    }

    // The lower bound, 32 MiB, is checked on a client built without a limit of its own, the upper
    // one, 256 MiB, on the constant.
    void theDefaultLimitHoldsALargePage()
    {
        // Far above a page of 5000 entries (a few megabytes), below memory trouble.
        QVERIFY(APIClient(QUrl(QStringLiteral("http://localhost"))).answerLimit() >= qint64(32) << 20);
        QVERIFY(APIClient::kAnswerLimit <= qint64(256) << 20);
    }

    void anEndlessAnswerEndsAtTheLimit()
    {
        // Flooded as fast as it is read: ends at the limit, long before the
        // server would stop.
        EndlessServer flood(0ms);
        // 4 << 20 is 4194304 bytes, small enough for the flood to pass it quickly.
        const APIClient client = APIClient(flood.url(), kToken).withAnswerLimit(4 << 20);
        QCOMPARE(apiErrorOf(client.me()), APIError::badResponse());
        // The server counts bytes it has handed to its socket, so it runs ahead of the client by
        // whatever the buffers hold. 64 MiB is sixteen times the limit and leaves room for that,
        // yet shows that the client stopped reading.
        QVERIFY(flood.written() < qint64(64) << 20);
    }

    void aTricklingAnswerMeetsTheDeadline()
    {
        // A byte every 20 ms never lets the idle limit strike.
        EndlessServer trickle(20ms);
        // Two clocks run here. The idle limit of 5 s starts again with each byte, while the
        // deadline counts from the start, so about 15 bytes arrive before 300 ms are over. The
        // error text differs from the one for silence.
        const APIClient client = APIClient(trickle.url(), kToken).withTimeouts({.request = 5s, .deadline = 300ms});
        QCOMPARE(apiErrorOf(client.me()), APIError::offline(QStringLiteral("The server isn't answering.")));
        // Bytes had been sent, so it was a running answer that was cut off and not a request
        // without one.
        QVERIFY(trickle.written() > 0);
        // The default is turned into milliseconds because QCOMPARE wants both sides to have the
        // same type.
        QCOMPARE(APIClient::Timeouts().deadline, std::chrono::milliseconds(std::chrono::minutes(3)));
    }

    void cancellingIsNotATimeout()
    {
        ScriptedHttpServer server;
        server.enqueue(ScriptedResponse::stall());
        const APIClient client = clientOf(server);
        const APIClient copy = client; // copies share their requests in flight
        // The coroutine starts when it is called, so the request is already on its way before
        // anything awaits the task. It was made through `copy` and is cancelled through `client`.
        QCoro::Task<Me> request = copy.me();
        // Without this wait the cancel could come before the request has reached the server.
        QVERIFY(server.waitForRequests(1));
        client.cancelRequests();
        const std::optional<APIError> error = apiErrorOf(std::move(request));
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::Offline);
        // A cancelled request and a timed-out one are both of kind Offline; the text is what tells
        // them apart.
        QVERIFY(error->text() != QStringLiteral("The server took too long to answer."));
        QVERIFY(server.waitForNoConnections());
    }

    void requestShape()
    {
        ScriptedHttpServer server;
        server.setHandler([](const RecordedRequest &) { return ScriptedResponse::json(200, "{}"); });
        const APIClient client = clientOf(server, QStringLiteral("/tracker/sub"));

        awaitTask(client.perform("GET", {QStringLiteral("api"), QStringLiteral("me")}));
        // The id holds a blank, a slash, two dots, a question mark, a hash and a letter outside
        // ASCII. Left unescaped, the slash would split it in two and the question mark would start
        // the query.
        awaitTask(client.perform("GET", {QStringLiteral("api"), QStringLiteral("orgs"), QStringLiteral("o 1/..?#é"),
                                              QStringLiteral("sync")},
                                      {{QStringLiteral("since"), QStringLiteral("0")},
                                       {QStringLiteral("limit"), QStringLiteral("5000")},
                                       {QStringLiteral("q"), QStringLiteral("a&b=c")}}));
        awaitTask(client.perform("POST", {QStringLiteral("x")}, {}, QByteArray(R"({"a":1})")));
        const APIClient anonymous(server.url());
        awaitTask(anonymous.perform("GET", {QStringLiteral("api"), QStringLiteral("me")}));

        // The list is read once all four requests are recorded, and the indexes below follow the
        // order in which they were sent.
        QVERIFY(server.waitForRequests(4));
        const auto &requests = server.requests();
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].target, QByteArray("/tracker/sub/api/me"));
        QVERIFY(!requests[0].hasQuery());
        QCOMPARE(requests[0].header("accept"), QByteArray("application/json"));
        QCOMPARE(requests[0].header("authorization"), "Bearer " + kToken.toUtf8());
        // A GET without a body names no content type; the POST further down does.
        QVERIFY(!requests[0].hasHeader("content-type"));
        QVERIFY(!requests[0].hasHeader("cookie"));

        // Each id is one path component, whatever it holds; pairs keep their order.
        QCOMPARE(requests[1].path(), QByteArray("/tracker/sub/api/orgs/o%201%2F..%3F%23%C3%A9/sync"));
        // Inside a value the & and = are escaped as %26 and %3D, while those between pairs stay,
        // so "a&b=c" arrives as one value.
        QCOMPARE(requests[1].query(), QByteArray("since=0&limit=5000&q=a%26b%3Dc"));

        QCOMPARE(requests[2].method, QByteArray("POST"));
        QCOMPARE(requests[2].header("content-type"), QByteArray("application/json"));
        QCOMPARE(requests[2].body, QByteArray(R"({"a":1})"));

        // A client without a token leaves the header out altogether and does not send an empty
        // "Bearer".
        QVERIFY(!requests[3].hasHeader("authorization"));
    }

    // Escaping cannot help with these: dots are not escaped, a component of "." or ".." would be
    // resolved away, and an empty one names nothing. The call would then reach another path than
    // the one meant.
    void pathComponentsThatWouldMoveThePathAreRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }
    void pathComponentsThatWouldMoveThePathAreRefused()
    {
        QFETCH(QString, id);
        ScriptedHttpServer server;
        QCOMPARE(apiErrorOf(clientOf(server).revokeToken(id)), APIError::badResponse());
        // An org-scoped call on a client without an organization goes nowhere either.
        QCOMPARE(apiErrorOf(APIClient(server.url(), kToken).pull(0, 10)), APIError::badResponse());
        // Gives a request that was sent by mistake time to arrive; checked at once, the count
        // would be zero either way.
        QTest::qWait(50);
        QCOMPARE(server.requests().size(), size_t(0));
    }

    void redirects()
    {
        ScriptedHttpServer server;
        ScriptedHttpServer elsewhere;
        elsewhere.setHandler([](const RecordedRequest &) { return ScriptedResponse::json(200, "{}"); });
        const auto redirectTo = [](const QUrl &target) {
            // A redirect is an ordinary answer with status 302 and a Location header; the body
            // stays empty.
            ScriptedResponse response = ScriptedResponse::json(302, QByteArray());
            response.headers.append(std::pair<QByteArray, QByteArray>("Location", target.toEncoded()));
            return response;
        };

        // Another origin (another port is another origin) never sees the token.
        server.enqueue(redirectTo(elsewhere.url(QStringLiteral("/api/me"))));
        const std::optional<APIError> error = apiErrorOf(clientOf(server).me());
        // A redirect that is not followed ends up as a plain server error with its own status.
        QCOMPARE(error, APIError::server(302, QStringLiteral("The server answered 302.")));
        QTest::qWait(50);
        QCOMPARE(elsewhere.requests().size(), size_t(0));

        // Within the same origin the redirect is followed, token and all.
        server.enqueue(redirectTo(server.url(QStringLiteral("/moved"))));
        server.enqueue(ScriptedResponse::json(200, R"({"ok":true})"));
        QCOMPARE(awaitTask(clientOf(server).perform("GET", {QStringLiteral("old")})), QByteArray(R"({"ok":true})"));
        QCOMPARE(server.requests().back().target, QByteArray("/moved"));
        QCOMPARE(server.requests().back().header("authorization"), "Bearer " + kToken.toUtf8());
    }

    void cookiesAreNeverKept()
    {
        ScriptedHttpServer server;
        ScriptedResponse withCookie = ScriptedResponse::json(200, "{}");
        // Path=/ covers the second request too, so a kept cookie would be sent with it and its
        // absence is not down to the path.
        withCookie.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "session=abc; Path=/"));
        server.enqueue(withCookie);
        server.enqueue(ScriptedResponse::json(200, "{}"));
        awaitTask(clientOf(server).perform("GET", {QStringLiteral("a")}));
        awaitTask(clientOf(server).perform("GET", {QStringLiteral("b")}));
        QVERIFY(!server.requests().back().hasHeader("cookie"));
    }

    void secretsNeverReachErrorTexts()
    {
        // A server that echoes what it was sent, and failures of every kind:
        // no error text may carry the token, the code or the verifier.
        const QString code = QStringLiteral("authcode-7f3a9c");
        const QString verifier = QStringLiteral("verifier-QmFzZTY0VXJsU2FmZVN0cmluZw");
        ScriptedHttpServer server;
        server.setHandler([&](const RecordedRequest &request) {
            // The echo puts the bearer token and the request's body into the error message, where
            // a text copied from the server would show them.
            const QByteArray echo = request.header("authorization") + " " + request.body;
            QJsonObject body{{QStringLiteral("message"), QString::fromUtf8("Refused: " + echo)}};
            return ScriptedResponse::json(400, QJsonDocument(body).toJson(QJsonDocument::Compact));
        });
        // The short limit lets the silent answer further down end as a timeout within 200 ms.
        const APIClient client = clientOf(server).withTimeouts({.request = 200ms});

        std::vector<APIError> errors;
        const auto collect = [&](std::optional<APIError> error) {
            QVERIFY(error);
            errors.push_back(*error);
        };
        // This call has to come first, because errors[0] is checked below as the answer to the
        // exchange.
        collect(apiErrorOf(APIClient::exchange(server.url(), code, verifier)));
        collect(apiErrorOf(client.createTag(QStringLiteral("ops"))));
        server.enqueue(ScriptedResponse::stall());
        collect(apiErrorOf(client.me()));
        server.enqueue(ScriptedResponse::drop());
        collect(apiErrorOf(client.me()));

        QCOMPARE(errors[0].status(), 400);
        // The start of the server's message has to survive. Otherwise the search below would also
        // pass if the whole message had been thrown away.
        QVERIFY2(errors[0].text().startsWith(QStringLiteral("Refused: ")), qPrintable(errors[0].text()));
        for (const APIError &error : errors) {
            for (const QString &secret : {kToken, code, verifier}) {
                QVERIFY2(!error.text().contains(secret), qPrintable(error.text()));
                // what() is checked as well as text(), because it is what generic handlers of
                // std::exception print.
                QVERIFY2(!QByteArray(error.what()).contains(secret.toUtf8()), error.what());
            }
        }
    }

    void offlineTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("host closed") << int(QNetworkReply::RemoteHostClosedError) << "You're offline.";
        QTest::newRow("network failure") << int(QNetworkReply::TemporaryNetworkFailureError) << "You're offline.";
        QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << "Can't reach the server.";
        QTest::newRow("no host") << int(QNetworkReply::HostNotFoundError) << "Can't reach the server.";
        QTest::newRow("timeout") << int(QNetworkReply::TimeoutError) << "The server took too long to answer.";
        QTest::newRow("tls") << int(QNetworkReply::SslHandshakeFailedError) << "The server's certificate isn't trusted.";
        // An error code without a text of its own falls back to the description passed in. The
        // test gives the same description to the other rows, where it must not appear.
        QTest::newRow("other") << int(QNetworkReply::OperationCanceledError) << "Operation canceled";
    }
    void offlineTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(APIClient::offlineMessage(QNetworkReply::NetworkError(code), QStringLiteral("Operation canceled")), text);
    }

    void aNetworkThatIsDownReadsOffline_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("text");
        // Several different failures share this code, so the description has to tell them apart.
        const int unknown = int(QNetworkReply::UnknownNetworkError);
        const QString offline = QStringLiteral("You're offline.");
        // No route to any network: Qt's socket text, whatever is known of the network.
        QTest::newRow("network unreachable") << unknown << "Network unreachable" << false << offline;
        QTest::newRow("another unknown error") << unknown << "Address in use" << false << "Address in use";
        // One host that cannot be reached says nothing about the network, so Qt's text stays as
        // long as the network is not known to be down.
        QTest::newRow("host unreachable") << unknown << "Host unreachable" << false << "Host unreachable";
        // With the network known to be down, every failure to reach is that.
        QTest::newRow("down: unknown") << unknown << "Host unreachable" << true << offline;
        QTest::newRow("down: no host") << int(QNetworkReply::HostNotFoundError) << "" << true << offline;
        QTest::newRow("down: refused") << int(QNetworkReply::ConnectionRefusedError) << "" << true << offline;
        QTest::newRow("down: timeout") << int(QNetworkReply::TimeoutError) << "" << true << offline;
        // A certificate can only be rejected once the server has answered, so this failure keeps
        // its own text even when the network is reported down.
        QTest::newRow("down: certificate")
            << int(QNetworkReply::SslHandshakeFailedError) << "" << true << "The server's certificate isn't trusted.";
    }
    void aNetworkThatIsDownReadsOffline()
    {
        QFETCH(int, code);
        QFETCH(QString, description);
        QFETCH(bool, down);
        QFETCH(QString, text);
        QCOMPARE(APIClient::offlineMessage(QNetworkReply::NetworkError(code), description, down), text);
    }
};

// Requests, timers and the local servers share one event loop, which this main provides through a
// QCoreApplication and without a GUI.
QTEST_GUILESS_MAIN(RequestsTest)
#include "tst_requests.moc"
