#pragma once

// The local SQLite file of one server, user and organization: one writer
// connection (writes serialized, each transaction whole), reader connections
// for concurrent snapshots, a one-thread background worker for asynchronous
// transactions, and observations that re-run a query after each commit that
// touched its tables.
//
// Open it on the main thread: observations deliver there.

#include "domain/Catalog.h"
#include "store/Sql.h"
#include "store/Tables.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class DatabasePool;

namespace detail {

// One observed query; the pool runs refresh() on its observation worker and
// the value reaches the caller on the thread that opened the database.
class ObserverBase {
public:
    virtual ~ObserverBase() = default;
    virtual void refresh(Db &db, QObject *relay) = 0;
    virtual void fail(const QString &message, QObject *relay) = 0;
    // Written on the delivering thread; read everywhere.
    std::atomic<bool> stopped {false};
};

template <class T> class Observer : public ObserverBase, public std::enable_shared_from_this<Observer<T>> {
public:
    Observer(std::function<T(Db &)> fetch, QObject *context, std::function<void(const T &)> onValue,
        std::function<void(const QString &)> onError)
        : m_fetch(std::move(fetch))
        , m_context(context)
        , m_onValue(std::move(onValue))
        , m_onError(std::move(onError))
    {
    }

    void refresh(Db &db, QObject *relay) override
    {
        T value = m_fetch(db);
        if (m_last && *m_last == value)
            return;
        m_last = value;
        QMetaObject::invokeMethod(
            relay,
            [self = this->shared_from_this(), value = std::move(value)] {
                if (!self->stopped && self->m_context)
                    self->m_onValue(value);
            },
            Qt::QueuedConnection);
    }

    void fail(const QString &message, QObject *relay) override
    {
        QMetaObject::invokeMethod(
            relay,
            [self = this->shared_from_this(), message] {
                if (self->stopped || !self->m_context)
                    return;
                self->stopped = true;
                if (self->m_onError)
                    self->m_onError(message);
            },
            Qt::QueuedConnection);
    }

private:
    std::function<T(Db &)> m_fetch;
    QPointer<QObject> m_context;
    std::function<void(const T &)> m_onValue;
    std::function<void(const QString &)> m_onError;
    std::optional<T> m_last; // only touched on the observation worker
};

enum class TransactionKind { Read, Write };

template <class R> struct Outcome {
    std::optional<R> value;
    std::exception_ptr error;
};
template <> struct Outcome<void> {
    std::exception_ptr error;
};

} // namespace detail

// A running observation. Stops when stop() is called or it is destroyed;
// after that nothing more is delivered. Keeps its database open.
class Observation {
public:
    Observation() = default;
    Observation(std::shared_ptr<DatabasePool> pool, std::shared_ptr<detail::ObserverBase> observer);
    Observation(Observation &&other) noexcept = default;
    Observation &operator=(Observation &&other) noexcept;
    ~Observation();

    // Call on the thread that opened the database.
    void stop();
    bool isActive() const { return m_observer && !m_observer->stopped; }

private:
    std::shared_ptr<DatabasePool> m_pool;
    std::shared_ptr<detail::ObserverBase> m_observer;
};

class LocalDatabase {
public:
    // Creates the folder, opens the file and applies the migrations it lacks.
    // The folders it makes and the database's own folder are the user's alone
    // (0700), and so are the database's files (0600): existing ones are
    // tightened. A file that is not a database, is not ours or was written by
    // a newer version is refused with DatabaseError and left as it is.
    static LocalDatabase open(const QString &path);

    LocalDatabase() = default; // no database; every use throws
    QString path() const;
    bool isOpen() const;
    // Stops the observations, waits for the work that is running or queued on
    // the worker, and closes the connections: afterwards the files can be
    // removed. Later transactions throw DatabaseError. Copies share the close.
    // Only on the thread that opened it, outside a write transaction. The
    // last copy released closes the database too.
    void close();

    // ---- transactions ----
    // A closure gets the Db of one transaction; it commits when the closure
    // returns and rolls back when it throws (the error then reaches the caller).

    // A consistent snapshot on a reader connection, on the calling thread.
    template <class F> auto read(F &&body) const -> std::invoke_result_t<F &, Db &>;
    // One write transaction (BEGIN IMMEDIATE ... COMMIT) on the calling
    // thread; waits while another thread writes.
    template <class F> auto write(F &&body) const -> std::invoke_result_t<F &, Db &>;
    // The same, run on the background worker and awaited by the caller's
    // coroutine, which resumes on its own thread.
    template <class F> auto asyncRead(F body) const -> QCoro::Task<std::invoke_result_t<F &, Db &>>;
    template <class F> auto asyncWrite(F body) const -> QCoro::Task<std::invoke_result_t<F &, Db &>>;
    // Other work on the same worker (decoding a pulled page, say).
    template <class F> auto onWorker(F work) const -> QCoro::Task<std::invoke_result_t<F &>>;

    // ---- observation ----
    // Runs `fetch` in a read on the observation worker now and again after
    // every commit that changed a table it read; `onValue` gets the first
    // value and then each value that differs from the one before, in commit
    // order, on the thread that opened the database, while `context` lives.
    // A fetch that throws ends the observation and reports to `onError`.
    // The fetch gets its Db: it must not hold a copy of this LocalDatabase,
    // which would keep the database open until the observation stops.
    template <class Fetch, class OnValue>
    Observation observe(
        Fetch fetch, QObject *context, OnValue onValue, std::function<void(const QString &)> onError = {}) const;

    // ---- meta values ----
    static std::optional<qint64> metaValue(Db &db, const QString &key);
    // Inside a write transaction only.
    static void setMeta(Db &db, const QString &key, qint64 value);
    // The stored value (0 when absent) plus 1, stored back and returned.
    static qint64 takeCounter(Db &db, const QString &key);

    // ---- catalog ----
    // Rows that do not decode, and rows of unknown kinds, are skipped.
    static Catalog loadCatalog(Db &db);

    // ---- fault injection for tests ----
    // The n-th transaction begun from now on (1 = the next one; reads and
    // writes, synchronous or not, observations excluded) runs its closure and
    // then fails with DatabaseError instead of committing, as a failing disk
    // would. 0 disarms.
    void failTransaction(int n) const;
    // Transactions begun so far (observations excluded).
    quint64 transactionCount() const;

    friend bool operator==(const LocalDatabase &a, const LocalDatabase &b) { return a.m_pool == b.m_pool; }

private:
    using Kind = detail::TransactionKind;
    explicit LocalDatabase(std::shared_ptr<DatabasePool> pool);
    DatabasePool &pool() const;
    static void transact(DatabasePool &pool, Kind kind, const std::function<void(Db &)> &body);
    static QFuture<void> submit(DatabasePool &pool, std::function<void()> job);
    Observation observeWith(std::shared_ptr<detail::ObserverBase> observer) const;

    template <class R, class F> static QCoro::Task<R> runAsync(std::shared_ptr<DatabasePool> pool, Kind kind, F body);
    template <class R, class F> static QCoro::Task<R> runWork(std::shared_ptr<DatabasePool> pool, F work);

    std::shared_ptr<DatabasePool> m_pool;
};

// ---- templates ----

template <class F> auto LocalDatabase::read(F &&body) const -> std::invoke_result_t<F &, Db &>
{
    using R = std::invoke_result_t<F &, Db &>;
    if constexpr (std::is_void_v<R>) {
        transact(pool(), Kind::Read, [&](Db &db) { body(db); });
    } else {
        std::optional<R> result;
        transact(pool(), Kind::Read, [&](Db &db) { result.emplace(body(db)); });
        return std::move(*result);
    }
}

template <class F> auto LocalDatabase::write(F &&body) const -> std::invoke_result_t<F &, Db &>
{
    using R = std::invoke_result_t<F &, Db &>;
    if constexpr (std::is_void_v<R>) {
        transact(pool(), Kind::Write, [&](Db &db) { body(db); });
    } else {
        std::optional<R> result;
        transact(pool(), Kind::Write, [&](Db &db) { result.emplace(body(db)); });
        return std::move(*result);
    }
}

template <class R, class F>
QCoro::Task<R> LocalDatabase::runAsync(std::shared_ptr<DatabasePool> pool, Kind kind, F body)
{
    DatabasePool *raw = pool.get();
    return runWork<R>(std::move(pool), [raw, kind, body = std::move(body)]() mutable -> R {
        if constexpr (std::is_void_v<R>) {
            transact(*raw, kind, [&](Db &db) { body(db); });
        } else {
            std::optional<R> result;
            transact(*raw, kind, [&](Db &db) { result.emplace(body(db)); });
            return std::move(*result);
        }
    });
}

template <class R, class F> QCoro::Task<R> LocalDatabase::runWork(std::shared_ptr<DatabasePool> pool, F work)
{
    // The coroutine frame holds the pool until the work is done, so the pool
    // is never released on the worker.
    auto outcome = std::make_shared<detail::Outcome<R>>();
    QFuture<void> done = submit(*pool, [outcome, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<R>)
                work();
            else
                outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    co_await done;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome->value);
}

template <class F> auto LocalDatabase::asyncRead(F body) const -> QCoro::Task<std::invoke_result_t<F &, Db &>>
{
    pool(); // throws now when there is no database
    return runAsync<std::invoke_result_t<F &, Db &>>(m_pool, Kind::Read, std::move(body));
}

template <class F> auto LocalDatabase::asyncWrite(F body) const -> QCoro::Task<std::invoke_result_t<F &, Db &>>
{
    pool();
    return runAsync<std::invoke_result_t<F &, Db &>>(m_pool, Kind::Write, std::move(body));
}

template <class F> auto LocalDatabase::onWorker(F work) const -> QCoro::Task<std::invoke_result_t<F &>>
{
    pool();
    return runWork<std::invoke_result_t<F &>>(m_pool, std::move(work));
}

template <class Fetch, class OnValue>
Observation LocalDatabase::observe(
    Fetch fetch, QObject *context, OnValue onValue, std::function<void(const QString &)> onError) const
{
    using T = std::decay_t<std::invoke_result_t<Fetch &, Db &>>;
    auto observer = std::make_shared<detail::Observer<T>>(std::function<T(Db &)>(std::move(fetch)), context,
        std::function<void(const T &)>(std::move(onValue)), std::move(onError));
    return observeWith(std::move(observer));
}
