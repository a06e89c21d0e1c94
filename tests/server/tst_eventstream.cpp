// The live event stream: its lines, however the network cuts them, and one
// connection's request, errors, end and stop.

#include "server/APIClient.h"
#include "support/EventFlood.h"
#include "support/ScriptedHttpServer.h"
#include "support/ServerTesting.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// The request test further down expects this very text after "Bearer " in the authorization
// header, so the client and the check read it from one constant.
const QString kToken = QStringLiteral("tok_live_secret");

// What one reading left behind. `ended` is kept apart from `error` because a reading that was
// stopped also finishes without an error, and a test has to tell that from one that is still
// suspended. Readers fill it through a pointer, so it has to outlive the coroutine it was handed
// to.
struct Outcome {
    std::vector<qint64> revisions;
    std::optional<APIError> error;
    bool ended = false;
};

// Reads a sequence to its end into `outcome`; `onRevision` runs after each element.
QCoro::Task<void> consume(QCoro::AsyncGenerator<qint64> revisions, Outcome *outcome,
                          std::function<void(qint64)> onRevision = {})
{
    // Both awaits can throw: the first when the request fails before an element, the later ones
    // when the stream breaks off midway. Elements already stored stay in `outcome`, so a test can
    // check revisions and error together. An exception of another type passes through and leaves
    // `ended` false.
    try {
        auto it = co_await revisions.begin();
        // The loop is written out because finding the first element and moving to the next are
        // both awaited, which a range-based for cannot do.
        while (it != revisions.end()) {
            // Stored before the callback runs, so an element whose callback stops the stream still
            // counts.
            outcome->revisions.push_back(*it);
            // The default is an empty std::function, and calling that would throw
            // std::bad_function_call.
            if (onRevision)
                onRevision(*it);
            // Here the reading suspends until the next revision, the end or an error. After a
            // stop() made in the callback, this await leads to the end of the loop.
            co_await ++it;
        }
    } catch (const APIError &error) {
        outcome->error = error;
    }
    outcome->ended = true;
}

// Reads the events of a stream into `events` until it ends.
QCoro::Task<void> collect(QCoro::AsyncGenerator<EventStream::Event> sequence, std::vector<EventStream::Event> *events)
{
    // Nothing is caught here, so a stream that fails hands its APIError to whoever awaits the
    // task.
    QCORO_FOREACH(const EventStream::Event &event, sequence)
    events->push_back(event);
}

// Reads only the first element, then drops the sequence.
QCoro::Task<void> takeFirst(QCoro::AsyncGenerator<qint64> revisions, Outcome *outcome)
{
    // The sequence is a by-value parameter and so belongs to the coroutine's frame. Returning
    // without advancing it leaves the rest unread, and it is destroyed together with the frame.
    auto it = co_await revisions.begin();
    // A stream that ends without an element gives an iterator equal to end(), which must not be
    // dereferenced.
    if (it != revisions.end())
        outcome->revisions.push_back(*it);
    outcome->ended = true;
}

// The "/base" path shows up again in the expected request target, "/base/api/orgs/o1/events": the
// API path is appended to the server's own path and does not replace it.
APIClient clientOf(const ScriptedHttpServer &server)
{
    return APIClient(server.url(QStringLiteral("/base")), kToken, QStringLiteral("o1"));
}

// Waits until the sequence is over, so it suits scripts that end by themselves through a close, a
// reset, an error status or a timeout. A silent connection that is kept open would hold it until
// the idle limit.
Outcome readAll(const APIClient &client)
{
    Outcome outcome;
    // The temporary stream lives to the end of this full expression, so it is still there during
    // the whole wait.
    awaitTask(consume(client.events().revisions(), &outcome));
    return outcome;
}

} // namespace

class EventStreamTest : public QObject {
    Q_OBJECT

private slots:
    // Two different results stand for "no number": a data line whose payload has no usable `rev`
    // gives 0, since something did change, while a line that is not a data line gives nullopt and
    // is no event.
    void lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<qint64>>("revision");
        // The column holds std::optional<qint64>, and QTest checks the type of what is streamed
        // into a row, so a bare std::nullopt would not fit.
        const std::optional<qint64> none;
        QTest::newRow("data with a blank") << QByteArray(R"(data: {"rev": 17})") << std::optional<qint64>(17);
        QTest::newRow("data without a blank") << QByteArray(R"(data:{"rev":17})") << std::optional<qint64>(17);
        QTest::newRow("trailing blanks and tabs") << QByteArray("data: \t{\"rev\": 5} \t ") << std::optional<qint64>(5);
        // C2 A0 is the UTF-8 form of the no-break space. It has to be trimmed as one two-byte
        // character on both sides, or the JSON behind it would not parse.
        QTest::newRow("no-break space around")
            << QByteArray("data:\xC2\xA0{\"rev\": 6}\xC2\xA0") << std::optional<qint64>(6);
        QTest::newRow("other keys") << QByteArray(R"(data: {"type":"entry","rev":8,"id":"x"})")
                                    << std::optional<qint64>(8);
        // This is 2^53 + 1, the first whole number a double cannot hold. Read through a double, it
        // would come back as 9007199254740992.
        QTest::newRow("large revision") << QByteArray(R"(data: {"rev": 9007199254740993})")
                                        << std::optional<qint64>(9007199254740993);
        QTest::newRow("not JSON") << QByteArray("data: ping") << std::optional<qint64>(0);
        QTest::newRow("empty payload") << QByteArray("data:") << std::optional<qint64>(0);
        // A number in quotes is not converted: the line counts as a change with revision 0, not
        // 17.
        QTest::newRow("rev as text") << QByteArray(R"(data: {"rev": "17"})") << std::optional<qint64>(0);
        QTest::newRow("no rev") << QByteArray(R"(data: {})") << std::optional<qint64>(0);
        // The field name has to start at the first byte and, as the next row shows, in lower case.
        QTest::newRow("blank before data") << QByteArray(R"( data: {"rev": 1})") << none;
        QTest::newRow("capitals") << QByteArray(R"(DATA: {"rev": 1})") << none;
        QTest::newRow("comment") << QByteArray(": keep-alive") << none;
        QTest::newRow("event name") << QByteArray("event: changed") << none;
        QTest::newRow("id") << QByteArray("id: 7") << none;
        QTest::newRow("blank line") << QByteArray() << none;
    }
    void lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<qint64>, revision);
        QCOMPARE(EventLineReader::revision(line), revision);
    }

    // The stream is 97 bytes long and is cut into three parts at each pair of places, 4851 pairs
    // in total, so a cut falls inside keys, inside the number 22 and between CR and LF.
    void linesSurviveAnyCut()
    {
        // LF, CR and CRLF endings, a comment, an event name, a multi-line event.
        const QByteArray stream = "data: {\"rev\": 1}\n\n: ping\r\nevent: changed\rdata: {\"rev\": 22}\r\n\r\n"
                                  "data: {\"rev\": 3}\ndata: {\"rev\": 4}\n\n";
        // Revisions 3 and 4 stand in one event, with no blank line between them, and still count
        // separately: the reader works by line and does not join the data lines of an event.
        const std::vector<qint64> expected{1, 22, 3, 4};
        for (qsizetype first = 0; first <= stream.size(); ++first) {
            // Starting at `first` includes equal cuts, where the middle part is empty. Feeding
            // nothing must leave a half-read line as it was.
            for (qsizetype second = first; second <= stream.size(); ++second) {
                // A new reader for each cut, since a reader carries an unfinished line from one
                // feed() to the next.
                EventLineReader reader;
                std::vector<qint64> revisions;
                for (const QByteArray &part : {stream.left(first), stream.mid(first, second - first), stream.mid(second)}) {
                    const std::vector<qint64> got = reader.feed(part);
                    revisions.insert(revisions.end(), got.begin(), got.end());
                }
                QVERIFY2(revisions == expected, qPrintable(QStringLiteral("cut at %1 and %2").arg(first).arg(second)));
            }
        }
        EventLineReader byteByByte;
        std::vector<qint64> revisions;
        for (char c : stream) {
            // The view covers a loop variable that is gone after this turn, so the reader passes
            // only if it keeps its own bytes of the unfinished line.
            const std::vector<qint64> got = byteByByte.feed(QByteArrayView(&c, 1));
            revisions.insert(revisions.end(), got.begin(), got.end());
        }
        QVERIFY(revisions == expected);
    }

    // The long line would be valid JSON with revision 1 once its closing quote and brace arrive.
    // Without a bound on the line length the last feed() would return 1 and 2; with it, only 2.
    void overlongLineIsSkipped()
    {
        EventLineReader reader;
        QVERIFY(reader.feed("data: {\"rev\": 1, \"pad\": \"").empty());
        for (int i = 0; i < 100; ++i)
            QVERIFY(reader.feed(QByteArray(4096, 'x')).empty());
        // The line ending does two jobs here: it closes the line being skipped and lets reading
        // resume with the next byte.
        QCOMPARE(reader.feed("\"}\ndata: {\"rev\": 2}\n"), std::vector<qint64>{2});
    }

    void theLastLineWithoutAnEnding()
    {
        EventLineReader reader;
        // Revision 2 is held back, because without a line ending the reader cannot know whether
        // more of that line will follow.
        QCOMPARE(reader.feed("data: {\"rev\": 1}\ndata: {\"rev\": 2}"), std::vector<qint64> {1});
        QCOMPARE(reader.finish(), std::optional<qint64>(2));
        QCOMPARE(reader.finish(), std::nullopt); // taken once
        // An unfinished comment is pending now. finish() has to give nothing for it and also drop
        // it: if it stayed, the next feed() would read ": pingdata: ..." as one comment and lose
        // revision 3.
        QVERIFY(reader.feed(": ping").empty());
        QCOMPARE(reader.finish(), std::nullopt);
        QVERIFY(reader.feed("data: {\"rev\": 3}\n").size() == 1);
        // Revision 3 was already returned by feed() because its line was complete, so finish()
        // must not report it again.
        QCOMPARE(reader.finish(), std::nullopt);
    }

    void theLastLineOverTheNetwork_data()
    {
        QTest::addColumn<int>("framing");
        QTest::addColumn<int>("ending");
        QTest::addColumn<std::vector<qint64>>("revisions");
        QTest::addColumn<bool>("failed");
        const int close = int(ScriptedResponse::Ending::Close);
        const int abort = int(ScriptedResponse::Ending::Abort);
        // In an orderly end the unfinished last line still counts, so both revisions arrive and
        // there is no error.
        QTest::newRow("chunked, closed") << int(ScriptedResponse::Framing::Chunked) << close
                                         << std::vector<qint64> {1, 2} << false;
        QTest::newRow("ended by the connection")
            << int(ScriptedResponse::Framing::UntilClose) << close << std::vector<qint64> {1, 2} << false;
        // A reset connection loses the line it cut.
        QTest::newRow("chunked, reset") << int(ScriptedResponse::Framing::Chunked) << abort << std::vector<qint64> {1}
                                        << true;
    }
    void theLastLineOverTheNetwork()
    {
        QFETCH(int, framing);
        QFETCH(int, ending);
        QFETCH(std::vector<qint64>, revisions);
        QFETCH(bool, failed);
        ScriptedHttpServer server;
        // The second line has no ending on purpose: whether revision 2 is reported depends on how
        // the connection ends.
        ScriptedResponse response = ScriptedResponse::eventStream(
            {"data: {\"rev\": 1}\n", "data: {\"rev\": 2}"}, ScriptedResponse::Ending(ending));
        response.framing = ScriptedResponse::Framing(framing);
        server.enqueue(response);
        const Outcome outcome = readAll(clientOf(server));
        QCOMPARE(outcome.revisions, revisions);
        QCOMPARE(outcome.error.has_value(), failed);
    }

    void anAnswerIsASignOfLife_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("aliveAtOnce");
        // The content type alone decides whether the head of the answer counts as a sign of life.
        // It is compared without regard to case, and parameters such as the charset do not matter.
        QTest::newRow("an event stream") << QByteArray("text/event-stream") << QByteArray() << true;
        QTest::newRow("with parameters") << QByteArray("Text/Event-Stream; charset=utf-8") << QByteArray() << true;
        QTest::newRow("another type, then a comment") << QByteArray("text/plain") << QByteArray(": hello\n") << false;
        // With another type, the first line has to prove that a stream is there. A comment does so
        // as alive(); an event reports itself, and no alive() is added.
        QTest::newRow("another type, then an event")
            << QByteArray("text/plain") << QByteArray("data: {\"rev\":4}\n") << false;
    }
    void anAnswerIsASignOfLife()
    {
        // Connected as soon as the server answers, though it may not send an
        // event for a long time.
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, aliveAtOnce);
        ScriptedHttpServer server;
        ScriptedResponse response = ScriptedResponse::eventStream({}, ScriptedResponse::Ending::KeepOpen);
        // Assigned, not appended, so that no second Content-Type stands beside the one under test.
        response.headers = {{"Content-Type", contentType}};
        server.enqueue(response);
        std::vector<EventStream::Event> events;
        EventStream stream = clientOf(server).events();
        QCoro::Task<void> reading = collect(stream.events(), &events);
        // The connection has to be open before sendToStreams(), which writes to the streams that
        // exist at that moment.
        QVERIFY(QTest::qWaitFor([&] { return server.openConnections() == 1; }, 5000));
        if (aliveAtOnce) {
            QVERIFY(QTest::qWaitFor([&] { return events.size() == 1; }, 5000));
        } else {
            // That nothing arrives can only be seen by giving it time: 100 ms in which a premature
            // alive() would show up.
            QTest::qWait(100);
            QVERIFY(events.empty());
            server.sendToStreams(body);
            QVERIFY(QTest::qWaitFor([&] { return !events.empty(); }, 5000));
        }
        // Revision 9 is an end marker. Once it has arrived, what was sent before it has been read,
        // so the count of alive() below is complete.
        server.sendToStreams("data: {\"rev\": 9}\n");
        // back() needs a filled vector; both branches above have waited for a first event.
        QVERIFY(QTest::qWaitFor([&] { return events.back() == EventStream::Event::changed(9); }, 5000));
        // The server keeps the connection open, so the reading has to be stopped before it is
        // awaited.
        stream.stop();
        awaitTask(std::move(reading));
        // Alive once, first, unless an event came first.
        const bool eventFirst = body.startsWith("data:");
        QCOMPARE(events.front(), eventFirst ? EventStream::Event::changed(4) : EventStream::Event::alive());
        QCOMPARE(std::count(events.begin(), events.end(), EventStream::Event::alive()), eventFirst ? 0 : 1);
    }

    void streamOverTheNetwork_data()
    {
        QTest::addColumn<int>("framing");
        QTest::newRow("chunked") << int(ScriptedResponse::Framing::Chunked);
        QTest::newRow("ended by the connection") << int(ScriptedResponse::Framing::UntilClose);
    }
    void streamOverTheNetwork()
    {
        // Packets cut inside keys, numbers and line endings; then the server closes.
        QFETCH(int, framing);
        ScriptedHttpServer server;
        // The digits of 11 and 13 lie in different packets, so a number taken too early would come
        // out as 1. One CR and its LF are also sent apart.
        ScriptedResponse response = ScriptedResponse::eventStream(
            {": hello\n\nda", "ta: {\"re", "v\": 1", "1}\r", "\ndata: {\"rev\":12}\n", "\n", "data:{\"rev\":1", "3}\n"});
        response.framing = ScriptedResponse::Framing(framing);
        server.enqueue(response);
        const Outcome outcome = readAll(clientOf(server));
        QCOMPARE(outcome.revisions, (std::vector<qint64>{11, 12, 13}));
        QCOMPARE(outcome.error, std::nullopt);

        const RecordedRequest &request = server.requests().at(0);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/base/api/orgs/o1/events"));
        QCOMPARE(request.header("accept"), QByteArray("text/event-stream"));
        QCOMPARE(request.header("authorization"), "Bearer " + kToken.toUtf8());
    }

    void clientWithoutOrganization()
    {
        // Making the sequence cannot fail; reading it reports the problem.
        ScriptedHttpServer server;
        // The client is a temporary that is gone after this line; the stream must carry what it
        // needs to report the error later.
        EventStream stream = APIClient(server.url(), kToken).events();
        Outcome outcome;
        awaitTask(consume(stream.revisions(), &outcome));
        QCOMPARE(outcome.error, APIError::badResponse());
        QCOMPARE(server.requests().size(), size_t(0));
    }

    // A 204 is a success elsewhere but an error here, because an answer without content can carry
    // no events. The texts name the status and leave out the "no" that the body offers as a
    // message.
    void failingAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<APIError>("error");
        QTest::newRow("401") << 401 << APIError::unauthorized();
        QTest::newRow("204") << 204 << APIError::server(204, QStringLiteral("The live stream answered 204."));
        QTest::newRow("503") << 503 << APIError::server(503, QStringLiteral("The live stream answered 503."));
        QTest::newRow("404") << 404 << APIError::server(404, QStringLiteral("The live stream answered 404."));
    }
    void failingAnswers()
    {
        QFETCH(int, status);
        QFETCH(APIError, error);
        ScriptedHttpServer server;
        server.enqueue(ScriptedResponse::json(status, R"({"message": "no"})"));
        const Outcome outcome = readAll(clientOf(server));
        QVERIFY(outcome.revisions.empty());
        QCOMPARE(outcome.error, error);
    }

    void lostConnectionAfterEvents()
    {
        ScriptedHttpServer server;
        // A handler answers repeated requests the same way, where an enqueued answer would serve
        // one.
        server.setHandler([](const RecordedRequest &) {
            return ScriptedResponse::eventStream({"data: {\"rev\": 1}\n", "data: {\"rev\": 2}\n"},
                                                 ScriptedResponse::Ending::Abort);
        });
        const Outcome outcome = readAll(clientOf(server));
        QCOMPARE(outcome.revisions, (std::vector<qint64>{1, 2}));
        QCOMPARE(outcome.error, APIError::offline(QStringLiteral("You're offline.")));
    }

    void silenceTimesOut()
    {
        ScriptedHttpServer server;
        server.enqueue(ScriptedResponse::eventStream({"data: {\"rev\": 1}\n"}, ScriptedResponse::Ending::KeepOpen));
        // The limit counts silence: the first event arrives, and the error follows once 300 ms
        // pass without another byte. The timeouts not named here keep their defaults.
        const APIClient client = clientOf(server).withTimeouts({.events = 300ms});
        const Outcome outcome = readAll(client);
        QCOMPARE(outcome.revisions, std::vector<qint64>{1});
        QCOMPARE(outcome.error, APIError::offline(QStringLiteral("The server took too long to answer.")));
    }

    void stopWhileTheServerIsSilent()
    {
        ScriptedHttpServer server;
        server.enqueue(ScriptedResponse::eventStream({"data: {\"rev\": 1}\n"}, ScriptedResponse::Ending::KeepOpen));
        EventStream stream = clientOf(server).events();
        Outcome outcome;
        QCoro::Task<void> reading = consume(stream.revisions(), &outcome);
        // Waiting for the first revision makes sure that stop() meets a reading that is suspended
        // in the middle of the stream.
        QVERIFY(QTest::qWaitFor([&] { return outcome.revisions.size() == 1; }, 5000));
        QCOMPARE(server.openConnections(), 1);

        stream.stop();
        awaitTask(std::move(reading));
        QVERIFY(outcome.ended);
        QCOMPARE(outcome.error, std::nullopt); // a consumer that stopped gets no error
        // `stream` is still in scope, so it was stop() that closed the connection, not a
        // destructor.
        QVERIFY(server.waitForNoConnections());
    }

    void stopFromInsideTheConsumer()
    {
        // The app model tears a session down in reaction to an event.
        ScriptedHttpServer server;
        // Both events travel in one chunk, so the second may already be with the client when the
        // callback stops the stream. It must not be delivered even so.
        server.enqueue(ScriptedResponse::eventStream({"data: {\"rev\": 1}\ndata: {\"rev\": 2}\n"},
                                                     ScriptedResponse::Ending::KeepOpen));
        EventStream stream = clientOf(server).events();
        Outcome outcome;
        awaitTask(consume(stream.revisions(), &outcome, [&](qint64) { stream.stop(); }));
        QCOMPARE(outcome.revisions, std::vector<qint64>{1});
        QCOMPARE(outcome.error, std::nullopt);
        QVERIFY(server.waitForNoConnections());
    }

    void droppingTheSequenceClosesTheConnection()
    {
        ScriptedHttpServer server;
        server.enqueue(ScriptedResponse::eventStream({"data: {\"rev\": 5}\n"}, ScriptedResponse::Ending::KeepOpen));
        Outcome outcome;
        // No stop() is called: the connection has to close because the sequence, the stream and
        // the client are gone.
        awaitTask(takeFirst(clientOf(server).events().revisions(), &outcome));
        QCOMPARE(outcome.revisions, std::vector<qint64>{5});
        QVERIFY(server.waitForNoConnections());
    }

    void cancellingTheClientEndsTheStream()
    {
        ScriptedHttpServer server;
        server.enqueue(ScriptedResponse::eventStream({}, ScriptedResponse::Ending::KeepOpen));
        const APIClient client = clientOf(server);
        Outcome outcome;
        // The stream is a temporary that ends with this statement, so the sequence has to go on
        // reading without it. The client keeps a name because it is cancelled below.
        QCoro::Task<void> reading = consume(client.events().revisions(), &outcome);
        QVERIFY(QTest::qWaitFor([&] { return server.openConnections() == 1; }, 5000));
        client.cancelRequests();
        awaitTask(std::move(reading));
        QCOMPARE(outcome.error, std::nullopt);
        QVERIFY(server.waitForNoConnections());
    }

    void aFloodIsReadAPieceAtATime()
    {
        // A server that writes faster than events are read: what the client
        // holds unread stays bounded, and the server is held back instead.
        EventFlood flood;
        const APIClient client(flood.url(), kToken, QStringLiteral("o1"));
        constexpr qint64 wanted = 400'000;
        qint64 read = 0;
        qint64 mostAhead = 0;
        EventStream stream = client.events();
        Outcome outcome;
        QCoro::Task<void> reading = consume(stream.revisions(), &outcome, [&](qint64) {
            // `read` times the line length is how many bytes the consumer has used up. Subtracted
            // from what the server has written, it gives the bytes waiting in between; one sample
            // per thousand events is enough to see them grow.
            if (++read % 1000 == 0)
                mostAhead = std::max(mostAhead, flood.written() - read * EventFlood::kLine.size());
            // Stopping inside the callback ends the loop at this element, which is why `read`
            // equals `wanted` exactly afterwards.
            if (read == wanted)
                stream.stop();
        });
        awaitTask(std::move(reading), 60000);
        QCOMPARE(outcome.error, std::nullopt);
        QCOMPARE(read, wanted);
        // Unbounded, the client held gigabytes here. Bounded, what is ahead is
        // the kernel's socket buffers and the layers between them and the
        // reader, which grow on a busy machine: the bound is generous.
        QVERIFY2(mostAhead < qint64(256) << 20, qPrintable(QString::number(mostAhead)));
    }

    void eventsOfALiveConnection()
    {
        // Events written while the client waits arrive one by one.
        ScriptedHttpServer server;
        server.enqueue(ScriptedResponse::eventStream({}, ScriptedResponse::Ending::KeepOpen));
        Outcome outcome;
        QCoro::Task<void> reading = consume(clientOf(server).events().revisions(), &outcome);
        QVERIFY(QTest::qWaitFor([&] { return server.openConnections() == 1; }, 5000));
        server.sendToStreams("data: {\"rev\": 7}\n");
        // Revision 7 has to arrive before 8 is written, so a client that waited for more bytes, or
        // for the blank line that ends an event, would fail here.
        QVERIFY(QTest::qWaitFor([&] { return outcome.revisions.size() == 1; }, 5000));
        server.sendToStreams("data: {\"rev\": 8}\n\n");
        QVERIFY(QTest::qWaitFor([&] { return outcome.revisions.size() == 2; }, 5000));
        server.closeStreams();
        awaitTask(std::move(reading));
        QCOMPARE(outcome.revisions, (std::vector<qint64>{7, 8}));
        QCOMPARE(outcome.error, std::nullopt);
    }
};

// The network code needs an event loop but no window, so the test runs on a QCoreApplication and
// works without a display.
QTEST_GUILESS_MAIN(EventStreamTest)
#include "tst_eventstream.moc"
