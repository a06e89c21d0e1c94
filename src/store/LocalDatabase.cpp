#include "store/LocalDatabase.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

namespace {

// Concurrent readers: the main thread, the worker and the observation worker
// each need at most one at a time; one more covers other threads.
constexpr int maxReaders = 4;

// How long a write waits while another process holds the file: on the main
// thread, and elsewhere (in attempts of busyAttempt each).
constexpr std::chrono::milliseconds mainThreadBusyWait {250};
constexpr std::chrono::milliseconds busyWait {5000};
constexpr std::chrono::milliseconds busyAttempt {50};

DatabaseError closedError()
{
    return DatabaseError(QStringLiteral("The local database is closed."));
}

bool intersects(const sql::TableSet &a, const sql::TableSet &b)
{
    for (const std::string &table : a) {
        if (b.contains(table))
            return true;
    }
    return false;
}

// ---- migrations ----

void migrateV1(Db &db)
{
    db.execute(R"(CREATE TABLE "timeEntry" (
        "id" TEXT PRIMARY KEY NOT NULL,
        "memberId" TEXT NOT NULL,
        "projectId" TEXT,
        "taskId" TEXT,
        "description" TEXT NOT NULL DEFAULT '',
        "startAt" INTEGER NOT NULL,
        "endAt" INTEGER,
        "localDate" TEXT NOT NULL,
        "billable" BOOLEAN NOT NULL,
        "rateCents" INTEGER,
        "currency" TEXT NOT NULL,
        "tagIds" TEXT NOT NULL,
        "invoiceId" TEXT,
        "lockedAt" INTEGER,
        "updatedAt" INTEGER NOT NULL,
        "rev" INTEGER NOT NULL,
        "deletedAt" INTEGER))");
    db.execute(R"(CREATE INDEX "timeEntry_member_date" ON "timeEntry" ("memberId", "localDate"))");
    db.execute(R"(CREATE INDEX "timeEntry_member_start" ON "timeEntry" ("memberId", "startAt"))");
    db.execute(R"(CREATE TABLE "pending" (
        "entryId" TEXT PRIMARY KEY NOT NULL,
        "op" TEXT NOT NULL,
        "base" TEXT,
        "queuedOrder" INTEGER NOT NULL,
        "editSeq" INTEGER NOT NULL,
        "editedAt" INTEGER NOT NULL,
        "error" TEXT))");
    db.execute(R"(CREATE TABLE "catalog" (
        "kind" TEXT NOT NULL,
        "id" TEXT NOT NULL,
        "json" BLOB NOT NULL,
        PRIMARY KEY ("kind", "id")))");
    db.execute(R"(CREATE TABLE "meta" (
        "key" TEXT PRIMARY KEY NOT NULL,
        "value" INTEGER NOT NULL))");
}

void migrateV2(Db &db)
{
    db.execute(R"(CREATE TABLE "projectRate" (
        "projectId" TEXT NOT NULL,
        "memberId" TEXT NOT NULL,
        "rateCents" INTEGER NOT NULL,
        "rev" INTEGER NOT NULL,
        PRIMARY KEY ("projectId", "memberId")))");
    // Rates arrive only with a full pull: forgetting the cursor makes the next
    // sync pull everything again from revision 0.
    db.execute("DELETE FROM meta WHERE key = 'since'");
}

// Starting a timer stops the member's other running entries; without this
// index that lookup scans every entry of the member (20 ms at 100,000 entries).
void migrateRunningEntryIndex(Db &db)
{
    db.execute(R"(CREATE INDEX "timeEntry_member_running" ON "timeEntry" ("memberId", "startAt")
        WHERE "endAt" IS NULL AND "deletedAt" IS NULL)");
}

struct Migration {
    const char *name;
    void (*run)(Db &);
};

// Applied in this order, each once per file, each in its own transaction.
// The names applied are kept in the table "migration".
constexpr Migration migrations[] = {
    {"v1", &migrateV1}, {"v2", &migrateV2}, {"runningEntryIndex", &migrateRunningEntryIndex}};

constexpr const char *migrationTableSql
    = R"(CREATE TABLE IF NOT EXISTS "migration" ("name" TEXT PRIMARY KEY NOT NULL))";

// The tables of a file by name, each with its columns: name, declared type,
// NOT NULL and place in the primary key.
using Schema = std::map<QString, std::vector<std::tuple<QString, QString, bool, qint64>>>;

Schema readSchema(Db &db)
{
    Schema schema;
    QStringList tables;
    Query q
        = db.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    while (q.next())
        tables.append(q.get<QString>(0));
    for (const QString &table : std::as_const(tables)) {
        auto &columns = schema[table];
        Query c = db.query(R"(SELECT name, upper(type), "notnull", pk FROM pragma_table_info(?))", table);
        while (c.next())
            columns.emplace_back(c.get<QString>(0), c.get<QString>(1), c.get<bool>(2), c.get<qint64>(3));
    }
    return schema;
}

// What the named migrations make of an empty database.
Schema expectedSchema(const std::set<QString> &applied)
{
    sql::Connection memory(":memory:", sql::Connection::Role::Writer);
    Db db(memory);
    db.execute(migrationTableSql);
    for (const Migration &migration : migrations) {
        if (applied.contains(QLatin1String(migration.name)))
            migration.run(db);
    }
    return readSchema(db);
}

bool isKnownMigration(const QString &name)
{
    return std::any_of(std::begin(migrations), std::end(migrations),
        [&](const Migration &m) { return name == QLatin1String(m.name); });
}

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Refuses, before SQLite ever opens it, a file that is not an SQLite database:
// SQLite would otherwise be asked to put a journal mode into its first page.
void refuseForeignFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return; // missing (created empty) or unreadable (SQLite reports it)
    if (file.size() == 0)
        return; // an empty file is an empty database
    static const QByteArray magic("SQLite format 3\0", 16);
    if (file.read(16) != magic)
        throw DatabaseError(QStringLiteral("%1 is not a database.").arg(shownPath(path)));
}

// Entries, rates and members' addresses are nobody else's business on a
// shared machine: the folder is the user's alone, and so is every file of the
// database (SQLite gives its -wal and -shm files the main file's mode).
constexpr QFile::Permissions privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions privateFile = QFile::ReadOwner | QFile::WriteOwner;

// Creates the folder and any missing folder above it, each for the user
// alone, and tightens the folder itself when it exists already.
void makePrivateFolder(const QString &folder)
{
    QStringList missing;
    for (QString at = QDir::cleanPath(folder); !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).absolutePath();
        if (parent == at)
            break;
        at = parent;
    }
    for (const QString &dir : std::as_const(missing)) {
        if (!QDir().mkdir(dir, privateFolder) && !QFileInfo(dir).isDir())
            throw DatabaseError(QStringLiteral("Couldn't create the folder %1.").arg(shownPath(folder)));
    }
    if (!QFileInfo(folder).isDir())
        throw DatabaseError(QStringLiteral("Couldn't create the folder %1.").arg(shownPath(folder)));
    QFile::setPermissions(folder, privateFolder);
}

// The database file and whichever of its companions exist.
void makePrivateFiles(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + suffix))
            QFile::setPermissions(path + suffix, privateFile);
    }
}

void setUpWriter(sql::Connection &writer, const QString &path)
{
    Db db(writer);
    {
        Query mode = db.query("PRAGMA journal_mode = WAL");
        if (!mode.next() || mode.get<QString>(0).compare(u"wal", Qt::CaseInsensitive) != 0)
            throw DatabaseError(QStringLiteral("%1 cannot be opened in WAL mode.").arg(shownPath(path)));
    }
    // A committed edit must survive a power cut, so every commit reaches the disk.
    writer.database().exec("PRAGMA synchronous = FULL");
    writer.database().exec("PRAGMA foreign_keys = OFF");
}

// The file the connection writes no longer has its path: removed (with its
// folder, say) or renamed while open.
bool hasMoved(sql::Connection &connection)
{
    int moved = 0;
    return sqlite3_file_control(connection.database().getHandle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK
        && moved != 0;
}

} // namespace

// ---- the pool ----

class DatabasePool {
public:
    using Kind = detail::TransactionKind;

    explicit DatabasePool(const QString &path)
        : m_path(path)
        , m_relay(std::make_unique<QObject>())
    {
        m_worker.setMaxThreadCount(1);
        m_observerWorker.setMaxThreadCount(1);
    }

    ~DatabasePool()
    {
        close();
        // A delivery may still be queued for the relay; let the event loop drop it.
        m_relay.release()->deleteLater();
    }

    const QString &path() const { return m_path; }

    // The last holder may let go on a worker (a closure that kept a copy of
    // the database); a pool must not wait for its own thread, so it is then
    // destroyed on the thread that opened it.
    static void release(DatabasePool *pool)
    {
        QObject *relay = pool->m_relay.get();
        if (QThread::currentThread() == relay->thread())
            delete pool;
        else
            QMetaObject::invokeMethod(
                relay, [pool] { delete pool; }, Qt::QueuedConnection);
    }

    QThread *openingThread() const { return m_relay->thread(); }
    bool isWritingOnThisThread() const { return m_writerOwner.load() == std::this_thread::get_id(); }

    bool isOpen() const
    {
        std::lock_guard lock(m_readersMutex);
        return !m_closed;
    }

    void open();
    void close();

    void transact(Kind kind, const std::function<void(Db &)> &body, bool counted, sql::TableSet *tracking = nullptr);

    QFuture<void> submit(std::function<void()> job) { return QtConcurrent::run(&m_worker, std::move(job)); }

    void addObserver(const std::shared_ptr<detail::ObserverBase> &observer);
    void removeObserver(const detail::ObserverBase *observer);

    void failTransaction(int n) { m_failAt = n > 0 ? m_transactions.load() + quint64(n) : 0; }
    quint64 transactionCount() const { return m_transactions; }

private:
    struct Watch {
        std::shared_ptr<detail::ObserverBase> observer;
        sql::TableSet region; // the tables its fetch read last time
        bool regionKnown = false;
        bool scheduled = false;
    };

    class ReaderLease {
    public:
        ReaderLease(DatabasePool &pool, std::unique_ptr<sql::Connection> connection, quint64 file)
            : m_pool(pool)
            , m_connection(std::move(connection))
            , m_file(file)
        {
        }
        ~ReaderLease() { m_pool.giveBack(std::move(m_connection), m_file); }
        sql::Connection &connection() { return *m_connection; }

    private:
        DatabasePool &m_pool;
        std::unique_ptr<sql::Connection> m_connection;
        quint64 m_file; // the file it reads: see m_file below
    };

    void checkSchema(sql::Connection &connection, std::set<QString> &applied);
    void bringBack();
    // Brings the file back when it was removed; false when it was not.
    bool bringBackIfMoved();
    void migrate(sql::Connection &connection, const std::set<QString> &applied);
    void writeTransaction(const std::function<void(Db &)> &body, bool inject);
    void readTransaction(const std::function<void(Db &)> &body, bool inject, sql::TableSet *tracking);
    void readOnce(const std::function<void(Db &)> &body, bool inject, sql::TableSet *tracking);
    ReaderLease checkoutReader();
    void giveBack(std::unique_ptr<sql::Connection> connection, quint64 file);
    void committed(const sql::TableSet &touched);
    void scheduleLocked(Watch &watch);
    void refresh(const std::shared_ptr<detail::ObserverBase> &observer);
    Watch *findLocked(const detail::ObserverBase *observer);

    const QString m_path;
    std::unique_ptr<QObject> m_relay; // lives on the opening thread; deliveries are posted to it

    std::mutex m_writerMutex;
    std::unique_ptr<sql::Connection> m_writer;
    std::atomic<std::thread::id> m_writerOwner {};

    mutable std::mutex m_readersMutex;
    std::condition_variable m_readerFree;
    std::vector<std::unique_ptr<sql::Connection>> m_idleReaders;
    int m_readerCount = 0;
    bool m_closed = false;
    // Moves on when the file was brought back under its path: readers of the
    // one before are closed instead of reused.
    quint64 m_file = 0;

    std::mutex m_hubMutex;
    std::list<Watch> m_watches;

    std::atomic<quint64> m_transactions {0};
    std::atomic<quint64> m_failAt {0};

    // Declared last: destroyed (and drained) first.
    QThreadPool m_worker;
    QThreadPool m_observerWorker;
};

void DatabasePool::open()
{
    refuseForeignFile(m_path);
    auto writer = std::make_unique<sql::Connection>(m_path.toUtf8().toStdString(), sql::Connection::Role::Writer);
    std::set<QString> applied;
    checkSchema(*writer, applied);
    // Before the journal mode brings the -wal and -shm files.
    makePrivateFiles(m_path);
    setUpWriter(*writer, m_path);
    migrate(*writer, applied);
    writer->touched.clear();
    std::lock_guard lock(m_writerMutex);
    m_writer = std::move(writer);
}

// Looks without writing: a file of a newer version, or a database that is
// not ours, must stay exactly as it is. A file is ours when its tables are
// exactly those the migrations it names make: a table named like one of ours
// is not enough.
void DatabasePool::checkSchema(sql::Connection &connection, std::set<QString> &applied)
{
    const QString migrationTable = QStringLiteral("migration");
    const DatabaseError foreign(QStringLiteral("%1 is not a Kestrelmoor database.").arg(shownPath(m_path)));
    Schema schema;
    try {
        Db db(connection);
        schema = readSchema(db);
        const auto table = schema.find(migrationTable);
        if (table != schema.end()) {
            if (table->second != expectedSchema({}).at(migrationTable))
                throw foreign;
            Query m = db.query("SELECT name FROM migration");
            while (m.next())
                applied.insert(m.get<QString>(0));
        }
    } catch (const SQLite::Exception &e) {
        const int code = e.getErrorCode() & 0xff;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            throw DatabaseError(
                QStringLiteral("%1 is not a database or is damaged (%2).").arg(shownPath(m_path), e.what()));
        throw;
    }
    schema.erase(migrationTable);
    if (applied.empty()) {
        if (!schema.empty())
            throw foreign;
        return; // new, or nothing in it yet
    }
    for (const QString &name : applied) {
        if (!isKnownMigration(name))
            throw DatabaseError(
                QStringLiteral("%1 was written by a newer version of Kestrelmoor.").arg(shownPath(m_path)));
    }
    Schema expected = expectedSchema(applied);
    expected.erase(migrationTable);
    if (schema != expected)
        throw foreign;
}

void DatabasePool::migrate(sql::Connection &connection, const std::set<QString> &applied)
{
    for (const Migration &migration : migrations) {
        if (applied.contains(QLatin1String(migration.name)))
            continue;
        SQLite::Transaction tx(connection.database(), SQLite::TransactionBehavior::IMMEDIATE);
        Db db(connection);
        db.execute(migrationTableSql);
        // Another process may have got here first.
        const bool done = db.query("SELECT 1 FROM migration WHERE name = ?", migration.name).next();
        if (!done) {
            migration.run(db);
            db.execute("INSERT INTO migration (name) VALUES (?)", migration.name);
        }
        tx.commit();
    }
}

void DatabasePool::close()
{
    {
        std::lock_guard lock(m_hubMutex);
        for (Watch &watch : m_watches)
            watch.observer->stopped = true;
        m_watches.clear();
    }
    // Drained, never cleared: a cleared job would leave its awaiter with a
    // cancelled future.
    m_worker.waitForDone();
    m_observerWorker.waitForDone();
    {
        std::lock_guard lock(m_writerMutex);
        m_writer.reset();
    }
    std::lock_guard lock(m_readersMutex);
    m_closed = true;
    m_idleReaders.clear();
    m_readerFree.notify_all();
}

void DatabasePool::transact(Kind kind, const std::function<void(Db &)> &body, bool counted, sql::TableSet *tracking)
{
    bool inject = false;
    if (counted) {
        const quint64 number = ++m_transactions;
        quint64 target = m_failAt.load();
        inject = target != 0 && number == target && m_failAt.compare_exchange_strong(target, 0);
    }
    if (kind == Kind::Write)
        writeTransaction(body, inject);
    else
        readTransaction(body, inject, tracking);
}

void DatabasePool::writeTransaction(const std::function<void(Db &)> &body, bool inject)
{
    if (m_writerOwner.load() == std::this_thread::get_id())
        throw DatabaseError(QStringLiteral("A write transaction is already open on this thread."));

    // Another process may hold the file. The main thread gives up soon: a
    // failed save is shown, a frozen window is not. Other threads wait
    // longer, in short attempts, letting go of the writer in between so that
    // the main thread never waits behind their wait.
    using Clock = std::chrono::steady_clock;
    const bool mainThread = QThread::currentThread() == openingThread();
    const Clock::time_point deadline = Clock::now() + (mainThread ? mainThreadBusyWait : busyWait);
    std::unique_lock lock(m_writerMutex, std::defer_lock);
    std::optional<SQLite::Transaction> tx;
    for (;;) {
        lock.lock();
        if (!m_writer)
            throw closedError();
        const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
            std::chrono::milliseconds(0));
        const auto wait = mainThread ? left : std::min(left, busyAttempt);
        sqlite3_busy_timeout(m_writer->database().getHandle(), int(wait.count()));
        try {
            tx.emplace(m_writer->database(), SQLite::TransactionBehavior::IMMEDIATE);
            break;
        } catch (const SQLite::Exception &e) {
            if ((e.getErrorCode() & 0xff) != SQLITE_BUSY || Clock::now() >= deadline)
                throw;
        }
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_writerOwner = std::this_thread::get_id();
    const auto clearOwner = qScopeGuard([this] { m_writerOwner = std::thread::id(); });

    sql::Connection &connection = *m_writer;
    connection.touched.clear();
    try {
        Db db(connection);
        body(db);
        // SQLite rolls back by itself after some failures; a closure that
        // caught such an error must not be reported as committed.
        if (sqlite3_get_autocommit(connection.database().getHandle()))
            throw DatabaseError(QStringLiteral("The transaction was rolled back."));
        if (inject)
            throw DatabaseError(QStringLiteral("The database failed (injected fault)."));
        tx->commit();
    } catch (...) {
        tx.reset();
        connection.touched.clear();
        throw;
    }
    tx.reset();
    const sql::TableSet touched = std::move(connection.touched);
    connection.touched.clear();
    // A commit into a file without a name is gone when the program ends:
    // it counts as saved only once the file is back under its path.
    if (hasMoved(connection))
        bringBack();
    // Still holding the writer: observers are scheduled in commit order.
    if (!touched.empty())
        committed(touched);
}

bool DatabasePool::bringBackIfMoved()
{
    // A read inside this thread's own write waits for nothing: the write
    // itself finds out when it commits.
    if (isWritingOnThisThread())
        return false;
    std::lock_guard lock(m_writerMutex);
    if (!m_writer || !hasMoved(*m_writer))
        return false;
    bringBack();
    return true;
}

// The open writer still holds every commit: written out to the path again
// (SQLite's backup), the database goes on in that file, and the connections
// of the lost one are replaced. A path someone else has put a file at is
// left alone.
void DatabasePool::bringBack()
{
    const QString lost = QStringLiteral("The local database %1 was removed while open and couldn't be put back")
                             .arg(shownPath(m_path));
    if (QFileInfo::exists(m_path))
        throw DatabaseError(lost + QStringLiteral(": another file has taken its place."));
    const QString copy = m_path + QStringLiteral(".restoring");
    try {
        makePrivateFolder(QFileInfo(m_path).absolutePath());
        // Those of the removed file would be taken for the new one's.
        for (const QString &companion :
            {m_path + QStringLiteral("-wal"), m_path + QStringLiteral("-shm"), copy, copy + QStringLiteral("-journal")})
            QFile::remove(companion);
        {
            SQLite::Database target(copy.toUtf8().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            QFile::setPermissions(copy, privateFile);
            SQLite::Backup backup(target, m_writer->database());
            if (backup.executeStep() != SQLITE_DONE)
                throw DatabaseError(QStringLiteral("the copy was not finished"));
        }
        if (!QFile::rename(copy, m_path))
            throw DatabaseError(QStringLiteral("the copy could not take its place"));
        auto writer = std::make_unique<sql::Connection>(m_path.toUtf8().toStdString(), sql::Connection::Role::Writer);
        setUpWriter(*writer, m_path);
        m_writer = std::move(writer);
    } catch (const std::exception &e) {
        QFile::remove(copy);
        throw DatabaseError(lost + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    std::lock_guard lock(m_readersMutex);
    ++m_file;
    m_readerCount -= int(m_idleReaders.size());
    m_idleReaders.clear();
    m_readerFree.notify_all();
}

void DatabasePool::readTransaction(const std::function<void(Db &)> &body, bool inject, sql::TableSet *tracking)
{
    // The readers of a file removed while open fail once they need its -wal
    // or -shm again; brought back, the read runs once more on the file.
    for (bool again = false;; again = true) {
        try {
            readOnce(body, inject, tracking);
            return;
        } catch (const SQLite::Exception &) {
            if (again || !bringBackIfMoved())
                throw;
        }
    }
}

void DatabasePool::readOnce(const std::function<void(Db &)> &body, bool inject, sql::TableSet *tracking)
{
    ReaderLease reader = checkoutReader();
    sql::Connection &connection = reader.connection();
    connection.tracking = tracking;
    const auto untrack = qScopeGuard([&] { connection.tracking = nullptr; });
    SQLite::Transaction tx(connection.database(), SQLite::TransactionBehavior::DEFERRED);
    Db db(connection);
    body(db);
    if (inject)
        throw DatabaseError(QStringLiteral("The database failed (injected fault)."));
    tx.commit();
}

DatabasePool::ReaderLease DatabasePool::checkoutReader()
{
    bool broughtBack = false;
    std::unique_lock lock(m_readersMutex);
    for (;;) {
        if (m_closed)
            throw closedError();
        if (!m_idleReaders.empty()) {
            std::unique_ptr<sql::Connection> connection = std::move(m_idleReaders.back());
            m_idleReaders.pop_back();
            return ReaderLease(*this, std::move(connection), m_file);
        }
        if (m_readerCount < maxReaders) {
            ++m_readerCount;
            const quint64 file = m_file;
            lock.unlock();
            try {
                return ReaderLease(*this,
                    std::make_unique<sql::Connection>(m_path.toUtf8().toStdString(), sql::Connection::Role::Reader),
                    file);
            } catch (...) {
                lock.lock();
                --m_readerCount;
                m_readerFree.notify_one();
                // A file removed while open is found by the first new reader
                // as often as by the next write.
                lock.unlock();
                if (broughtBack || !bringBackIfMoved())
                    throw;
                broughtBack = true;
                lock.lock();
                continue;
            }
        }
        m_readerFree.wait(lock);
    }
}

void DatabasePool::giveBack(std::unique_ptr<sql::Connection> connection, quint64 file)
{
    std::lock_guard lock(m_readersMutex);
    if (m_closed || file != m_file) {
        --m_readerCount;
        m_readerFree.notify_one();
        return; // closed with the lease's end
    }
    m_idleReaders.push_back(std::move(connection));
    m_readerFree.notify_one();
}

// ---- observations ----

DatabasePool::Watch *DatabasePool::findLocked(const detail::ObserverBase *observer)
{
    for (Watch &watch : m_watches) {
        if (watch.observer.get() == observer)
            return &watch;
    }
    return nullptr;
}

void DatabasePool::addObserver(const std::shared_ptr<detail::ObserverBase> &observer)
{
    if (!isOpen())
        throw closedError();
    std::lock_guard lock(m_hubMutex);
    m_watches.push_back(Watch {observer});
    scheduleLocked(m_watches.back());
}

void DatabasePool::removeObserver(const detail::ObserverBase *observer)
{
    std::lock_guard lock(m_hubMutex);
    m_watches.remove_if([&](const Watch &watch) { return watch.observer.get() == observer; });
}

void DatabasePool::scheduleLocked(Watch &watch)
{
    if (watch.scheduled)
        return;
    watch.scheduled = true;
    std::shared_ptr<detail::ObserverBase> observer = watch.observer;
    m_observerWorker.start([this, observer] { refresh(observer); });
}

void DatabasePool::committed(const sql::TableSet &touched)
{
    std::lock_guard lock(m_hubMutex);
    for (Watch &watch : m_watches) {
        // Until its first fetch has finished, an observer cannot say what it
        // reads: any commit may be one it missed.
        if (!watch.regionKnown || intersects(watch.region, touched))
            scheduleLocked(watch);
    }
}

void DatabasePool::refresh(const std::shared_ptr<detail::ObserverBase> &observer)
{
    {
        std::lock_guard lock(m_hubMutex);
        Watch *watch = findLocked(observer.get());
        if (!watch)
            return; // stopped
        // A commit from now on needs another fetch after this one.
        watch->scheduled = false;
    }
    sql::TableSet region;
    try {
        transact(
            Kind::Read, [&](Db &db) { observer->refresh(db, m_relay.get()); }, false, &region);
    } catch (const std::exception &e) {
        removeObserver(observer.get());
        observer->fail(QString::fromUtf8(e.what()), m_relay.get());
        return;
    } catch (...) {
        removeObserver(observer.get());
        observer->fail(QStringLiteral("The observed query failed."), m_relay.get());
        return;
    }
    std::lock_guard lock(m_hubMutex);
    if (Watch *watch = findLocked(observer.get())) {
        watch->region = std::move(region);
        watch->regionKnown = true;
    }
}

// ---- Observation ----

Observation::Observation(std::shared_ptr<DatabasePool> pool, std::shared_ptr<detail::ObserverBase> observer)
    : m_pool(std::move(pool))
    , m_observer(std::move(observer))
{
}

Observation &Observation::operator=(Observation &&other) noexcept
{
    if (this != &other) {
        stop();
        m_pool = std::move(other.m_pool);
        m_observer = std::move(other.m_observer);
    }
    return *this;
}

Observation::~Observation()
{
    stop();
}

void Observation::stop()
{
    if (!m_observer)
        return;
    m_observer->stopped = true;
    if (m_pool)
        m_pool->removeObserver(m_observer.get());
    m_observer.reset();
    m_pool.reset();
}

// ---- LocalDatabase ----

LocalDatabase::LocalDatabase(std::shared_ptr<DatabasePool> pool)
    : m_pool(std::move(pool))
{
}

LocalDatabase LocalDatabase::open(const QString &path)
{
    const QFileInfo info(path);
    makePrivateFolder(info.absolutePath());
    std::shared_ptr<DatabasePool> pool(new DatabasePool(info.absoluteFilePath()), &DatabasePool::release);
    pool->open();
    return LocalDatabase(std::move(pool));
}

QString LocalDatabase::path() const
{
    return m_pool ? m_pool->path() : QString();
}

bool LocalDatabase::isOpen() const
{
    return m_pool && m_pool->isOpen();
}

void LocalDatabase::close()
{
    if (!m_pool)
        return;
    // Closing waits for the workers, which may be waiting for this very
    // transaction, or be the caller.
    if (QThread::currentThread() != m_pool->openingThread())
        throw DatabaseError(QStringLiteral("The local database can only be closed where it was opened."));
    if (m_pool->isWritingOnThisThread())
        throw DatabaseError(QStringLiteral("The local database cannot be closed inside a write transaction."));
    m_pool->close();
}

DatabasePool &LocalDatabase::pool() const
{
    if (!m_pool)
        throw closedError();
    return *m_pool;
}

void LocalDatabase::transact(DatabasePool &pool, Kind kind, const std::function<void(Db &)> &body)
{
    pool.transact(kind, body, true);
}

QFuture<void> LocalDatabase::submit(DatabasePool &pool, std::function<void()> job)
{
    return pool.submit(std::move(job));
}

Observation LocalDatabase::observeWith(std::shared_ptr<detail::ObserverBase> observer) const
{
    pool().addObserver(observer);
    return Observation(m_pool, std::move(observer));
}

void LocalDatabase::failTransaction(int n) const
{
    pool().failTransaction(n);
}

quint64 LocalDatabase::transactionCount() const
{
    return pool().transactionCount();
}

// ---- meta ----

std::optional<qint64> LocalDatabase::metaValue(Db &db, const QString &key)
{
    Query q = db.query("SELECT value FROM meta WHERE key = ?", key);
    if (!q.next())
        return std::nullopt;
    return q.get<qint64>(0);
}

void LocalDatabase::setMeta(Db &db, const QString &key, qint64 value)
{
    db.execute("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value", key,
        value);
}

qint64 LocalDatabase::takeCounter(Db &db, const QString &key)
{
    const qint64 next = metaValue(db, key).value_or(0) + 1;
    setMeta(db, key, next);
    return next;
}

// ---- catalog ----

namespace {

template <class R> void keep(QHash<QString, R> &map, const QByteArray &json)
{
    try {
        R record = decodeJson<R>(json);
        const QString id = record.id;
        map.insert(id, std::move(record));
    } catch (const DecodeError &) {
        // A row this version cannot read is left in place for the next pull to replace.
    }
}

} // namespace

Catalog LocalDatabase::loadCatalog(Db &db)
{
    Catalog catalog;
    Query rows = db.query("SELECT kind, json FROM catalog");
    while (rows.next()) {
        const QString kind = rows.get<QString>(0);
        const QByteArray json = rows.get<QByteArray>(1);
        if (kind == u"organization") {
            try {
                catalog.organization = decodeJson<Organization>(json);
            } catch (const DecodeError &) {
                catalog.organization.reset();
            }
        } else if (kind == u"member") {
            keep(catalog.members, json);
        } else if (kind == u"client") {
            keep(catalog.clients, json);
        } else if (kind == u"project") {
            keep(catalog.projects, json);
        } else if (kind == u"task") {
            keep(catalog.tasks, json);
        } else if (kind == u"tag") {
            keep(catalog.tags, json);
        }
    }
    for (const ProjectRate &rate : db.fetchAll<ProjectRate>()) {
        if (rate.rateCents)
            catalog.projectRates[rate.projectId][rate.memberId] = *rate.rateCents;
    }
    return catalog;
}
