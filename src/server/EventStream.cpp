#include "server/EventStream.h"

#include "server/APIClient.h"
#include "server/Transfer.h"

#include <QNetworkAccessManager>

#include <coroutine>
#include <memory>

namespace {

// The payload of one event.
struct Changed {
    qint64 rev = 0;

    static constexpr auto fields() { return std::tuple{json::field("rev", &Changed::rev)}; }
};

// A line this long is no event of this server; it is skipped instead of
// being collected without end.
constexpr qsizetype kMaxLine = 64 * 1024;

// Lines held by Qt for the stream before they are read: a flood of events
// is taken a bounded piece per turn of the event loop, never all at once.
constexpr qint64 kStreamReadBuffer = 64 * 1024;

// Events handed on before the reader goes back to the event loop. The reader
// and its consumers resume each other on the same stack for every event, so a
// piece holding thousands of events would nest thousands of frames deep (and
// overflow the stack where frames are large, as under AddressSanitizer).
constexpr int kEventsPerTurn = 256;

// co_await NextTurn(context): the coroutine goes on from the event loop, on a
// fresh stack. A frame destroyed meanwhile (a generator dropped by its
// consumer) is not resumed.
class NextTurn {
public:
    explicit NextTurn(QObject *context)
        : m_context(context)
    {
    }
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        const std::weak_ptr<int> alive = m_alive;
        QMetaObject::invokeMethod(
            m_context,
            [handle, alive] {
                if (!alive.expired())
                    handle.resume();
            },
            Qt::QueuedConnection);
    }
    void await_resume() const { }

private:
    QObject *m_context;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QCoro::AsyncGenerator<qint64> onlyRevisions(QCoro::AsyncGenerator<EventStream::Event> events)
{
    QCORO_FOREACH (const EventStream::Event &event, events) {
        if (event.kind == EventStream::Event::Kind::Changed) {
            qint64 revision = event.revision;
            co_yield revision;
        }
    }
}

bool isEventStream(const QNetworkReply *reply)
{
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    return type.section(u';', 0, 0).trimmed().compare(u"text/event-stream", Qt::CaseInsensitive) == 0;
}

} // namespace

struct EventStream::State {
    explicit State(const APIClient &client)
        : client(client)
    {
    }

    APIClient client;
    QPointer<QNetworkReply> reply;
    bool stopped = false;
    bool read = false;
};

std::vector<qint64> EventLineReader::feed(QByteArrayView bytes)
{
    std::vector<qint64> revisions;
    const auto append = [this](QByteArrayView part) {
        if (m_overlong)
            return;
        if (m_line.size() + part.size() > kMaxLine) {
            m_overlong = true;
            m_line.clear();
            return;
        }
        m_line.append(part);
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        // CRLF ends a line and then an empty one, which means nothing.
        append(bytes.sliced(start, i - start));
        if (!m_overlong) {
            if (const std::optional<qint64> rev = revision(m_line))
                revisions.push_back(*rev);
            else if (m_line.startsWith(':'))
                m_heardComment = true;
        }
        m_line.clear();
        m_overlong = false;
        start = i + 1;
    }
    append(bytes.sliced(start));
    return revisions;
}

std::optional<qint64> EventLineReader::finish()
{
    const std::optional<qint64> last = m_overlong ? std::nullopt : revision(m_line);
    m_line.clear();
    m_overlong = false;
    return last;
}

std::optional<qint64> EventLineReader::revision(QByteArrayView line)
{
    if (!line.startsWith("data:"))
        return std::nullopt;
    QString payload = QString::fromUtf8(line.sliced(5));
    qsizetype begin = 0;
    qsizetype end = payload.size();
    while (begin < end && isBlank(payload.at(begin)))
        ++begin;
    while (end > begin && isBlank(payload.at(end - 1)))
        --end;
    try {
        return decodeJson<Changed>(payload.sliced(begin, end - begin).toUtf8()).rev;
    } catch (const DecodeError &) {
        // Still a sign that something changed: sync anyway.
        return 0;
    }
}

EventStream::EventStream(const APIClient &client)
    : m_state(std::make_shared<State>(client))
{
}

QCoro::AsyncGenerator<EventStream::Event> EventStream::events()
{
    Q_ASSERT(!m_state->read);
    m_state->read = true;
    return read(m_state);
}

QCoro::AsyncGenerator<qint64> EventStream::revisions()
{
    return onlyRevisions(events());
}

void EventStream::stop()
{
    if (!m_state)
        return;
    m_state->stopped = true;
    transfer::stop(m_state->reply);
}

QCoro::AsyncGenerator<EventStream::Event> EventStream::read(std::shared_ptr<State> state)
{
    using transfer::ReplyWait;
    if (state->stopped)
        co_return;
    const APIClient &client = state->client;
    QNetworkRequest request = client.request(client.orgPath("events"));
    request.setRawHeader("Accept", "text/event-stream");
    QNetworkReply *reply = transfer::networkManager()->get(request);
    transfer::ReplyOwner owner(reply);
    state->reply = reply;
    transfer::watchIdle(reply, client.timeouts().events);
    reply->setReadBufferSize(kStreamReadBuffer);
    client.m_inFlight->add(reply);
    const auto failure = [&] { return transfer::transportError(reply, client.m_secrets, client.networkIsDown()); };

    EventLineReader reader;
    bool streaming = false;
    bool alive = false;
    for (;;) {
        const bool finished = reply->isFinished();
        if (finished && transfer::wasStopped(reply))
            co_return;
        if (!streaming) {
            if (finished && transfer::isTransportFailure(reply->error()))
                throw failure();
            const std::optional<int> status = transfer::httpStatus(reply);
            // A redirect's status is not the answer yet, unless Qt refused to follow it.
            if (status && (finished || *status < 300 || *status > 399)) {
                if (*status == 401)
                    throw APIError::unauthorized();
                if (*status != 200)
                    throw APIError::server(*status, QStringLiteral("The live stream answered %1.").arg(*status));
                streaming = true;
                // Connected now, though the server may stay silent for long.
                if (isEventStream(reply)) {
                    alive = true;
                    co_yield Event::alive();
                    if (state->stopped)
                        co_return;
                }
            } else if (finished) {
                if (reply->error() != QNetworkReply::NoError)
                    throw failure();
                throw APIError::badResponse();
            }
        }
        if (streaming) {
            // An aborted reply (a timeout) is closed and has nothing left to read.
            const std::vector<qint64> revisions = reply->isOpen() ? reader.feed(reply->readAll()) : std::vector<qint64>();
            if (!alive && (reader.heardComment() || !revisions.empty())) {
                alive = true;
                if (revisions.empty()) {
                    co_yield Event::alive();
                    if (state->stopped)
                        co_return;
                }
            }
            int handedOn = 0;
            for (qint64 rev : revisions) {
                if (++handedOn > kEventsPerTurn) {
                    handedOn = 1;
                    co_await NextTurn(reply);
                    if (state->stopped)
                        co_return;
                }
                co_yield Event::changed(rev);
                if (state->stopped)
                    co_return;
            }
            if (reply->isFinished() && reply->bytesAvailable() == 0) {
                if (transfer::wasStopped(reply))
                    co_return;
                if (reply->error() != QNetworkReply::NoError)
                    throw failure(); // a partial last line is lost with the connection
                // The server closed the stream: its last line counts even
                // without a line ending.
                if (const std::optional<qint64> last = reader.finish())
                    co_yield Event::changed(*last);
                co_return;
            }
        }
        co_await ReplyWait(reply, ReplyWait::Until::Activity);
    }
}
