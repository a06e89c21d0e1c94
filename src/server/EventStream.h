#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QNetworkRequest>
#include <QStringList>

#include <QCoroAsyncGenerator>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class APIClient;

// Splits an event stream's bytes into lines (ended by LF, CR or CRLF) as they
// arrive, however the network cut them, and reads the revision of each
// "data:" line.
class EventLineReader {
public:
    // The revisions of the "data:" lines completed by `bytes`, in order.
    std::vector<qint64> feed(QByteArrayView bytes);
    // The stream ended cleanly: the revision of a last "data:" line that had
    // no line ending, if any.
    std::optional<qint64> finish();
    // Whether a comment line (": ...") has come, a server's sign of life.
    bool heardComment() const { return m_heardComment; }

    // A "data:" line's revision: its JSON payload's integer "rev", else 0.
    // Every other line (blank, "event:", "id:", a ":" comment) gives nothing.
    static std::optional<qint64> revision(QByteArrayView line);

private:
    QByteArray m_line;
    bool m_overlong = false; // the current line outgrew the limit and is skipped
    bool m_heardComment = false;
};

// One connection to the organization's live event stream. The request goes
// out when events() is first read. The sequence ends normally when the
// server closes the stream or when stop() is called; it ends with APIError on
// a failure: Unauthorized for a 401, Server (status, "The live stream answered
// <status>.") for any status but 200, Offline for the network or 75 seconds
// without a byte.
class EventStream {
public:
    // What the stream tells its reader.
    struct Event {
        enum class Kind {
            Alive, // the server answered with an event stream, or sent a comment: connected
            Changed, // a "data:" line, with its revision
        };
        Kind kind = Kind::Changed;
        qint64 revision = 0;

        static Event alive() { return {Kind::Alive, 0}; }
        static Event changed(qint64 revision) { return {Kind::Changed, revision}; }
        friend bool operator==(const Event &, const Event &) = default;
    };

    // Call once. Reading:
    //   auto events = stream.events();
    //   QCORO_FOREACH (const EventStream::Event &event, events) { ... }
    // Alive comes at most once, before any Changed. The connection lives as
    // long as the sequence, not this handle: dropping the sequence closes it.
    QCoro::AsyncGenerator<Event> events();
    // Or (instead, not as well) the revisions alone.
    QCoro::AsyncGenerator<qint64> revisions();

    // Closes the connection from outside (a session torn down); a consumer
    // waiting for the next revision sees the sequence end. Safe at any time.
    void stop();

private:
    friend class APIClient;
    struct State;
    explicit EventStream(const APIClient &client);
    static QCoro::AsyncGenerator<Event> read(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};
