#pragma once

// A live stream that floods, served from a thread of its own so that it
// writes as fast as the connection takes the bytes, whatever the test's
// thread is doing. A request whose path ends in "/events" gets a 200
// "text/event-stream" answer of "data:" lines without end; any other request
// is passed on to an upstream server on 127.0.0.1 (the fake team server) and
// its answer back, so that a whole model can run against it.

#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

class EventFlood {
public:
    // One line of the flood.
    static constexpr QByteArrayView kLine = "data: {\"rev\":1}\n";

    // `upstreamPort` 0: requests other than the stream are answered 404.
    explicit EventFlood(quint16 upstreamPort = 0);
    ~EventFlood();
    EventFlood(const EventFlood &) = delete;
    EventFlood &operator=(const EventFlood &) = delete;

    // "http://127.0.0.1:<port>".
    QUrl url() const;
    // Bytes of events handed to the network so far, all streams together.
    qint64 written() const { return m_counts->written; }
    // Streams answered so far.
    int streams() const { return m_counts->streams; }

    struct Counts {
        std::atomic<qint64> written {0};
        std::atomic<int> streams {0};
    };

private:
    class Worker;
    QThread m_thread;
    std::shared_ptr<Counts> m_counts = std::make_shared<Counts>();
    quint16 m_port = 0;
};
