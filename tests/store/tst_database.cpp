// The database file: migrations, refusal of files that are not ours, row
// coding, meta values, transactions (sync and async), the fault hook and close.
#include "StoreFixture.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QThread>

#include <thread>

#include <sys/stat.h>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

namespace {

// An unreadable or missing file gives an empty array, which cannot equal the 32-byte digest of a
// file that could be read.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Lists plain files by name, sorted, so two listings of an untouched folder compare equal. A
// leftover -wal, -shm or journal file next to the database would show up as an extra name.
QStringList folderListing(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// "name TYPE notnull pk default" for each column, in table order.
QString describeTable(const LocalDatabase &db, const QString &table)
{
    return db.read([&](Db &d) {
        QStringList columns;
        Query q = d.query("SELECT name, type, \"notnull\", pk, dflt_value FROM pragma_table_info(?)", table);
        while (q.next()) {
            // dflt_value is the SQL text of the default, so an empty string default appears as two
            // quote characters, while a column with no default is null and becomes "-".
            columns << QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(q.get<QString>(0), q.get<QString>(1))
                           .arg(q.get<qint64>(2))
                           .arg(q.get<qint64>(3))
                           .arg(q.get<std::optional<QString>>(4).value_or(QStringLiteral("-")));
        }
        return columns.join(u", ");
    });
}

// The permission bits of a file or folder; -1 when it is missing.
int modeOf(const QString &path)
{
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky:
    // a regular file of mode 0100600 gives 0600. Expected values must be written in octal too.
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Turns the outcome of a task into a value: an empty string when it finished, the exception text
// when it threw. Exceptions not derived from std::exception still reach the awaiting code.
QCoro::Task<QString> failureOf(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data", if there is one. Tests create their own temporary file or folder, so none depends
// on what another left behind.
class LocalDatabaseTest : public QObject {
    Q_OBJECT

private slots:
    // The expected text is in the format of describeTable, so column order counts as well. For
    // example "memberId TEXT 1 0 -" means NOT NULL, outside the primary key and without a default.
    void migratesANewFile_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::newRow("timeEntry") << "timeEntry"
                                   << "id TEXT 1 1 -, memberId TEXT 1 0 -, projectId TEXT 0 0 -, taskId TEXT 0 0 -, "
                                      "description TEXT 1 0 '', startAt INTEGER 1 0 -, endAt INTEGER 0 0 -, "
                                      "localDate TEXT 1 0 -, billable BOOLEAN 1 0 -, rateCents INTEGER 0 0 -, "
                                      "currency TEXT 1 0 -, tagIds TEXT 1 0 -, invoiceId TEXT 0 0 -, "
                                      "lockedAt INTEGER 0 0 -, updatedAt INTEGER 1 0 -, rev INTEGER 1 0 -, "
                                      "deletedAt INTEGER 0 0 -";
        QTest::newRow("pending") << "pending"
                                 << "entryId TEXT 1 1 -, op TEXT 1 0 -, base TEXT 0 0 -, queuedOrder INTEGER 1 0 -, "
                                    "editSeq INTEGER 1 0 -, editedAt INTEGER 1 0 -, error TEXT 0 0 -";
        QTest::newRow("catalog") << "catalog"
                                 << "kind TEXT 1 1 -, id TEXT 1 2 -, json BLOB 1 0 -";
        QTest::newRow("meta") << "meta"
                              << "key TEXT 1 1 -, value INTEGER 1 0 -";
        QTest::newRow("projectRate") << "projectRate"
                                     << "projectId TEXT 1 1 -, memberId TEXT 1 2 -, rateCents INTEGER 1 0 -, "
                                        "rev INTEGER 1 0 -";
    }

    void migratesANewFile()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        TempDatabase t;
        const LocalDatabase db = t.open();
        QVERIFY(QFileInfo::exists(t.path()));
        QCOMPARE(describeTable(db, table), columns);
        // In a new file these keys have no row at all, which is different from a stored zero.
        QCOMPARE(meta(db, MetaKey::since), std::nullopt);
        QCOMPARE(meta(db, MetaKey::order), std::nullopt);
        QCOMPARE(meta(db, MetaKey::edit), std::nullopt);

        // SQLite creates indexes of its own for primary keys and leaves their sql column null. The
        // filter removes those, so only indexes made by a CREATE INDEX statement are compared.
        const QStringList indexes = db.read([](Db &d) {
            QStringList names;
            Query q = d.query("SELECT name || ':' || tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS "
                              "NOT NULL ORDER BY name");
            while (q.next())
                names << q.get<QString>(0);
            return names;
        });
        QCOMPARE(indexes, QStringList({"timeEntry_member_date:timeEntry", "timeEntry_member_running:timeEntry", "timeEntry_member_start:timeEntry"}));
        const QString journal = db.read([](Db &d) {
            Query q = d.query("PRAGMA journal_mode");
            q.next();
            return q.get<QString>(0);
        });
        QCOMPARE(journal, QStringLiteral("wal"));
    }

    void reopeningAppliesNothingAgain()
    {
        TempDatabase t;
        {
            // The handle goes out of scope before the second open, so the value has to come back
            // from the file.
            LocalDatabase db = t.open();
            db.write([](Db &d) { LocalDatabase::setMeta(d, MetaKey::since, 42); });
        }
        const LocalDatabase db = t.open();
        // "v2" forgets the cursor: had it run again, "since" would be gone.
        QCOMPARE(meta(db, MetaKey::since), std::optional<qint64>(42));
        QCOMPARE(count(db, "migration"), 3);
    }

    void aFileWithOnlyTheFirstMigrationGainsRatesAndLosesItsCursor()
    {
        TempDatabase t;
        // SQLite creates a missing file but not a missing folder, so the folder has to exist
        // before the raw connection opens.
        QVERIFY(QDir().mkpath(QFileInfo(t.path()).absolutePath()));
        {
            // Builds by hand the state after "v1" alone: one recorded name, no projectRate table
            // and a cursor in meta. The raw connection is closed at the end of the block, before
            // the file is opened for migration.
            SQLite::Database raw(t.path().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            raw.exec(R"(CREATE TABLE "migration" ("name" TEXT PRIMARY KEY NOT NULL);
                INSERT INTO migration VALUES ('v1');
                CREATE TABLE "timeEntry" ("id" TEXT PRIMARY KEY NOT NULL, "memberId" TEXT NOT NULL,
                    "projectId" TEXT, "taskId" TEXT, "description" TEXT NOT NULL DEFAULT '',
                    "startAt" INTEGER NOT NULL, "endAt" INTEGER, "localDate" TEXT NOT NULL,
                    "billable" BOOLEAN NOT NULL, "rateCents" INTEGER, "currency" TEXT NOT NULL,
                    "tagIds" TEXT NOT NULL, "invoiceId" TEXT, "lockedAt" INTEGER, "updatedAt" INTEGER NOT NULL,
                    "rev" INTEGER NOT NULL, "deletedAt" INTEGER);
                CREATE TABLE "pending" ("entryId" TEXT PRIMARY KEY NOT NULL, "op" TEXT NOT NULL, "base" TEXT,
                    "queuedOrder" INTEGER NOT NULL, "editSeq" INTEGER NOT NULL, "editedAt" INTEGER NOT NULL,
                    "error" TEXT);
                CREATE TABLE "catalog" ("kind" TEXT NOT NULL, "id" TEXT NOT NULL, "json" BLOB NOT NULL,
                    PRIMARY KEY ("kind", "id"));
                CREATE TABLE "meta" ("key" TEXT PRIMARY KEY NOT NULL, "value" INTEGER NOT NULL);
                INSERT INTO meta VALUES ('since', 42), ('order', 3);)");
        }
        const LocalDatabase db = t.open();
        // The upgrade removes the "since" row only; "order" keeps its 3, so queue numbers go on
        // from there. The migration count is the existing "v1" plus the two applied by this open.
        QCOMPARE(meta(db, MetaKey::since), std::nullopt);
        QCOMPARE(meta(db, MetaKey::order), std::optional<qint64>(3));
        QCOMPARE(count(db, "projectRate"), 0);
        QCOMPARE(count(db, "migration"), 3);
    }

    // The kind picks how the body builds the file: 0 and 1 write raw bytes, 2 to 5 create real
    // SQLite databases. Kinds 4 and 5 both hold a migration table with "v1" in it, so that alone
    // must not be enough: 4 has other columns, 5 has the right column but none of the tables "v1"
    // creates.
    void refusesFilesThatAreNotOurs_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("text file") << 0 << "is not a database.";
        QTest::newRow("damaged database") << 1 << "is not a database or is damaged";
        QTest::newRow("another program's database") << 2 << "is not a Kestrelmoor database.";
        QTest::newRow("newer version") << 3 << "was written by a newer version of Kestrelmoor.";
        QTest::newRow("a table named like ours") << 4 << "is not a Kestrelmoor database.";
        QTest::newRow("our migrations over other tables") << 5 << "is not a Kestrelmoor database.";
    }

    void refusesFilesThatAreNotOurs()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        TempDatabase t;
        const QString folder = QFileInfo(t.path()).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        if (kind <= 1) {
            QFile file(t.path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == 0) {
                file.write("Meeting notes, not a database.\n");
            } else {
                // The length is given because the signature ends in a NUL byte that a plain C
                // string would lose. With the 4080 filler bytes the file is 4096 bytes long: it
                // starts like a database, but the rest of its header is nonsense.
                file.write(QByteArray("SQLite format 3\0", 16));
                file.write(QByteArray(4080, '\xAB'));
            }
        } else {
            SQLite::Database raw(t.path().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            if (kind == 2)
                raw.exec("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me')");
            else if (kind == 3)
                raw.exec("CREATE TABLE migration (name TEXT PRIMARY KEY NOT NULL);"
                         "INSERT INTO migration VALUES ('v1'), ('v2'), ('v3')");
            else if (kind == 4)
                raw.exec("CREATE TABLE migration (id INTEGER PRIMARY KEY, name TEXT, applied_at INTEGER);"
                         "INSERT INTO migration (name) VALUES ('v1')");
            else
                raw.exec("CREATE TABLE migration (name TEXT PRIMARY KEY NOT NULL);"
                         "INSERT INTO migration VALUES ('v1');"
                         "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me')");
        }
        // Taken after the raw connection has closed and before the open under test. A refusal must
        // leave the bytes and the folder as they were; even switching a foreign database to
        // write-ahead logging before recognising it would change its header.
        const QByteArray before = fileHash(t.path());
        const QStringList filesBefore = folderListing(folder);

        // QFAIL records the failure and returns, so a successful open cannot slip past the
        // handler. The message has to name the file in the notation of the platform as well as
        // give the reason.
        try {
            t.open();
            QFAIL("the file was opened");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY(e.message().contains(QDir::toNativeSeparators(t.path())));
        }
        QCOMPARE(fileHash(t.path()), before);
        QCOMPARE(folderListing(folder), filesBefore);
    }

    void theFoldersAndFilesAreTheUsersAlone()
    {
        QTemporaryDir dir;
        // Neither "data" nor "host" exists yet, so the open has to create both levels, and both
        // modes are checked.
        const QString path = dir.filePath(QStringLiteral("data/host/member.sqlite"));
        // Call this while a connection is open and after a write, because SQLite removes -wal and
        // -shm when the last connection closes. A failed QCOMPARE returns from the lambda only,
        // but the test is still marked as failed. The empty suffix stands for the database file
        // itself.
        const auto filesArePrivate = [&] {
            QCOMPARE(modeOf(dir.filePath(QStringLiteral("data/host"))), 0700);
            for (const char *suffix : {"", "-wal", "-shm"})
                QCOMPARE(modeOf(path + QLatin1String(suffix)), 0600);
        };
        {
            const LocalDatabase db = LocalDatabase::open(path);
            db.write([](Db &d) { EntryStore::save(d, makeEntry("e1"), 10); });
            QCOMPARE(modeOf(dir.filePath(QStringLiteral("data"))), 0700);
            filesArePrivate();
        }
        // Those of an earlier version, readable by everyone, are tightened on open.
        QVERIFY(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("data/host"))).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        // SQLite gives new -wal and -shm files the mode of the database file, so a main file left
        // at 0644 would pass its mode on to them.
        const LocalDatabase db = LocalDatabase::open(path);
        db.write([](Db &d) { EntryStore::save(d, makeEntry("e2"), 10); });
        filesArePrivate();
    }

    void rowsReadBackAsWritten()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        // Sets the optional fields to differing values, so two swapped columns would show. The
        // text carries quotes, a character outside the basic plane and a line break, and the tags
        // are deliberately out of alphabetical order to show that their order is kept. The second
        // entry leaves those fields unset to cover the null side.
        TimeEntry full = makeEntry("e1");
        full.projectId = "p";
        full.taskId = "t";
        full.description = QStringLiteral("Fix \"quotes\", émoji 🐦 and\nnew lines");
        full.billable = true;
        full.rateCents = 12000;
        full.tagIds = {"b", "a"};
        full.invoiceId = "inv";
        full.lockedAt = 99;
        full.updatedAt = 1234;
        full.rev = 8;
        full.deletedAt = 77;
        TimeEntry bare = makeEntry("e2");
        const PendingChange change {.entryId = "e1",
            .op = PendingChange::Op::Delete,
            .base = fromServer(makeEntry("e1"), 7),
            .queuedOrder = 3,
            .editSeq = 4,
            .editedAt = 5,
            .error = "Locked."};
        // Leaves op, base and error at their defaults; further down this row must read as "upsert"
        // with a null base.
        const PendingChange noBase {.entryId = "e2", .queuedOrder = 1, .editSeq = 2, .editedAt = 3};
        db.write([&](Db &d) {
            // Saving the rows directly, not through EntryStore::save, keeps the queue numbers
            // exactly as given above, so they can be compared.
            d.save(full);
            d.save(bare);
            d.save(change);
            d.save(noBase);
        });

        db.read([&](Db &d) {
            QCOMPARE(d.fetch<TimeEntry>("e1"), std::optional<TimeEntry>(full));
            QCOMPARE(d.fetch<TimeEntry>("e2"), std::optional<TimeEntry>(bare));
            QCOMPARE(d.fetch<PendingChange>("e1"), std::optional<PendingChange>(change));
            QCOMPARE(d.fetch<PendingChange>("e2"), std::optional<PendingChange>(noBase));
            // A key without a row is an ordinary empty result, not an exception.
            QCOMPARE(d.fetch<TimeEntry>("missing"), std::nullopt);

            Query tags = d.query("SELECT tagIds, billable FROM timeEntry ORDER BY id");
            QVERIFY(tags.next());
            // Tags are stored as JSON text in list order. An entry without tags stores "[]" and
            // not null, since the column is NOT NULL.
            QCOMPARE(tags.get<QString>(0), QStringLiteral(R"(["b","a"])"));
            QCOMPARE(tags.get<qint64>(1), 1);
            QVERIFY(tags.next());
            QCOMPARE(tags.get<QString>(0), QStringLiteral("[]"));
            QCOMPARE(tags.get<qint64>(1), 0);

            Query bases = d.query("SELECT base, op FROM pending ORDER BY entryId");
            QVERIFY(bases.next());
            // The base is compact JSON with its keys in alphabetical order. Unset optional fields
            // such as projectId are left out altogether, and the rev of 7 is the one passed to
            // fromServer.
            QCOMPARE(bases.get<QString>(0),
                QStringLiteral(R"({"billable":false,"currency":"EUR","description":"Work on e1","endAt":4600,)"
                               R"("id":"e1","localDate":"2024-03-05","memberId":"m1","rev":7,"startAt":1000,)"
                               R"("tagIds":[],"updatedAt":0})"));
            QCOMPARE(bases.get<QString>(1), QStringLiteral("delete"));
            QVERIFY(bases.next());
            QVERIFY(bases.isNull(0));
            QCOMPARE(bases.get<QString>(1), QStringLiteral("upsert"));
        });
    }

    // Each statement spoils one column and needs no WHERE, because the body saves a single entry.
    // Text such as 'soon' can sit in an INTEGER column because SQLite keeps a value it cannot
    // convert, so the type has to be checked when reading.
    void aRowThatDoesNotDecodeFailsTheRead_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown op") << "UPDATE pending SET op = 'archive'"
                                    << R"(Column "op" has an unknown value.)";
        QTest::newRow("base not an entry") << R"(UPDATE pending SET base = '{"id":"e1"}')"
                                           << R"(Column "base": Field "memberId" is missing.)";
        QTest::newRow("tags not JSON") << "UPDATE timeEntry SET tagIds = 'a,b'"
                                       << R"(Column "tagIds" is not a JSON list.)";
        QTest::newRow("start not a number") << "UPDATE timeEntry SET startAt = 'soon'"
                                            << R"(Column "startAt" is not a whole number.)";
    }

    void aRowThatDoesNotDecodeFailsTheRead()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        TempDatabase t;
        const LocalDatabase db = t.open();
        db.write([&](Db &d) {
            // One save fills both timeEntry and pending, so the update finds a row whichever table
            // it names.
            EntryStore::save(d, fromServer(makeEntry("e1"), 2), 10);
            d.execute(sql.toStdString());
        });
        try {
            // The first two rows damage pending and the last two timeEntry, so both tables are
            // read. The decoding error must pass through the read transaction with its message
            // unchanged.
            db.read([](Db &d) {
                EntryStore::pending(d, "e1");
                EntryStore::recentEntries(d, "m1", 10);
            });
            QFAIL("the read succeeded");
        } catch (const DecodeError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    // The rate is left unset here and the rateCents column is NOT NULL, so the database itself
    // refuses the row. The error arrives as SQLite's own exception type and not as a
    // DatabaseError.
    void aRateWithoutValueIsRefusedByTheTable()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        QVERIFY_THROWS_EXCEPTION(
            SQLite::Exception, db.write([](Db &d) { d.save(ProjectRate {.projectId = "p", .memberId = "m"}); }));
        QCOMPARE(count(db, "projectRate"), 0);
    }

    void metaValues()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        db.write([](Db &d) {
            QCOMPARE(LocalDatabase::metaValue(d, "since"), std::nullopt);
            LocalDatabase::setMeta(d, "since", 5);
            QCOMPARE(LocalDatabase::metaValue(d, "since"), std::optional<qint64>(5));
            // A second set replaces the value and may lower it, here from 5 to 3; there is no
            // maximum being kept.
            LocalDatabase::setMeta(d, "since", 3);
            QCOMPARE(LocalDatabase::metaValue(d, "since"), std::optional<qint64>(3));
            // A counter without a row starts at 1, and each call stores the number it hands out.
            // "since" and "order" therefore make up the two rows counted below.
            QCOMPARE(LocalDatabase::takeCounter(d, "order"), 1);
            QCOMPARE(LocalDatabase::takeCounter(d, "order"), 2);
        });
        QCOMPARE(count(db, "meta"), 2);
        // A read transaction must not be able to change anything, even through helpers that write.
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, db.read([](Db &d) { LocalDatabase::setMeta(d, "since", 1); }));
    }

    void aThrowingWriteLeavesNothing()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        // The exception reaches the caller with its own type. By then the entry, its pending row
        // and the "edit" counter must all be undone together, or a number would be used up by a
        // save that did not happen.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.write([](Db &d) {
            EntryStore::save(d, makeEntry("e1"), 10);
            throw std::runtime_error("stop");
        }));
        QCOMPARE(count(db, "timeEntry"), 0);
        QCOMPARE(count(db, "pending"), 0);
        QCOMPARE(meta(db, MetaKey::edit), std::nullopt);
        // A write started inside another write is refused; it does not join the outer transaction.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.write([&](Db &) { db.write([](Db &) {}); }));
    }

    void theInjectedFaultFailsTheNthTransaction()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        const quint64 start = db.transactionCount();
        // Counts from the next transaction on: the save of e1 is the first, the count after it the
        // second, and the save of e2 the third, which fails.
        db.failTransaction(3);
        db.write([](Db &d) { EntryStore::save(d, makeEntry("e1"), 10); });
        QCOMPARE(count(db, "timeEntry"), 1); // a read counts too
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.write([](Db &d) { EntryStore::save(d, makeEntry("e2"), 10); }));
        QCOMPARE(count(db, "timeEntry"), 1);
        QCOMPARE(count(db, "pending"), 1);
        // Still 1, the number taken for e1: the failed save of e2 did not use one up.
        QCOMPARE(meta(db, MetaKey::order), std::optional<qint64>(1));
        db.write([](Db &d) { EntryStore::save(d, makeEntry("e3"), 10); }); // disarmed after firing
        // The failed transaction counts too: e1, one count, the failed e2, three reads and e3 make
        // 7.
        QCOMPARE(db.transactionCount() - start, 7);

        // The next transaction fails whatever its kind: first a read on this thread, then a write
        // on the worker, whose exception has to travel back to the awaiting side.
        db.failTransaction(1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.read([](Db &d) { return EntryStore::entry(d, "e1"); }));

        db.failTransaction(1);
        const QString failure
            = QCoro::waitFor(failureOf(db.asyncWrite([](Db &d) { EntryStore::save(d, makeEntry("e4"), 10); })));
        QVERIFY2(failure.contains(QStringLiteral("injected")), qPrintable(failure));
        // Only e1 and e3 were stored.
        QCOMPARE(count(db, "timeEntry"), 2);
    }

    void asynchronousTransactionsRunOnTheWorker()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        QThread *const main = QThread::currentThread();
        // The QCOMPARE macros contain a plain return, which a coroutine does not allow, so
        // problems are reported as -1 for a wrong thread and -2 for a missing entry. The lambda
        // captures by reference and must stay alive until waitFor has finished with its coroutine.
        auto round = [&]() -> QCoro::Task<qint64> {
            QThread *writer = nullptr;
            co_await db.asyncWrite([&](Db &d) {
                writer = QThread::currentThread();
                EntryStore::save(d, makeEntry("e1"), 10);
            });
            // Back on the awaiting thread, after the worker did the work.
            if (QThread::currentThread() != main || writer == main || writer == nullptr)
                co_return -1;
            const std::optional<TimeEntry> read
                = co_await db.asyncRead([](Db &d) { return EntryStore::entry(d, "e1"); });
            const qint64 decoded = co_await db.onWorker([] { return qint64(41) + 1; });
            // The save time of 10 comes back as updatedAt, and 10 + 42 gives the 52 expected
            // below.
            co_return read ? read->updatedAt + decoded : -2;
        };
        QCOMPARE(QCoro::waitFor(round()), 52);

        const QString failure
            = QCoro::waitFor(failureOf(db.asyncWrite([](Db &d) { d.execute("INSERT INTO nowhere VALUES (1)"); })));
        QVERIFY2(failure.contains(QStringLiteral("no such table")), qPrintable(failure));
    }

    void writersOnTwoThreadsNeverInterleave()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        constexpr int perThread = 40;
        // Each transaction takes an "edit" value, pauses, then saves an entry,
        // which takes the next one. A write slipping in between would take it.
        auto transaction = [](QString id) {
            // The id is captured by value because the returned function runs later on the worker,
            // when the argument is long gone. The pause widens the gap in which another writer
            // could take the next number.
            return [id](Db &d) {
                const qint64 first = LocalDatabase::takeCounter(d, MetaKey::edit);
                QThread::usleep(200);
                EntryStore::save(d, makeEntry(id), 10);
                return std::pair(first, EntryStore::pending(d, id)->editSeq);
            };
        };
        // QCoro tasks start when they are called, so the background writes are already queued
        // while this thread runs its own writes. They are collected only afterwards, which makes
        // the two sides compete for the file.
        std::vector<QCoro::Task<std::pair<qint64, qint64>>> background;
        for (int i = 0; i < perThread; ++i)
            background.push_back(db.asyncWrite(transaction(QStringLiteral("worker-%1").arg(i))));
        std::vector<std::pair<qint64, qint64>> seen;
        for (int i = 0; i < perThread; ++i)
            seen.push_back(db.write(transaction(QStringLiteral("main-%1").arg(i))));
        for (auto &task : background)
            seen.push_back(QCoro::waitFor(task));

        // There are 80 transactions and each takes two numbers, so 160 different values are
        // expected. The set would shrink if a number were handed out twice, and a final counter of
        // 160 shows that none was skipped.
        std::set<qint64> values;
        for (const auto &[first, second] : seen) {
            QCOMPARE(second, first + 1);
            values.insert(first);
            values.insert(second);
        }
        QCOMPARE(qsizetype(values.size()), 4 * perThread);
        QCOMPARE(meta(db, MetaKey::edit), std::optional<qint64>(4 * perThread));
        QCOMPARE(count(db, "pending"), 2 * perThread);
    }

    void anotherProcessHoldingTheFileNeverFreezesTheMainThread()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        // A separate connection plays the other process. BEGIN IMMEDIATE takes the write lock at
        // once, without having to change anything.
        SQLite::Database other(t.path().toStdString(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN IMMEDIATE");
        const quint64 begun = db.transactionCount();
        // Stays empty while the worker is still trying; once set, an empty string means that the
        // save went through.
        std::optional<QString> workerFailure;
        auto background = [&]() -> QCoro::Task<void> {
            workerFailure = co_await failureOf(
                db.asyncWrite([](Db &d) { EntryStore::save(d, makeEntry(QStringLiteral("worker")), 10); }));
        };
        QCoro::Task<void> worker = background();
        QTRY_COMPARE(db.transactionCount(), begun + 1); // the worker waits for the file

        // The main thread gives up on its own, without waiting for the worker's wait.
        try {
            db.write([](Db &d) { EntryStore::save(d, makeEntry(QStringLiteral("main")), 10); });
            QFAIL("the write went through");
        } catch (const SQLite::Exception &e) {
            // SQLite may report an extended code whose low byte is the primary one. For example
            // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, which is SQLITE_BUSY.
            QCOMPARE(e.getErrorCode() & 0xff, SQLITE_BUSY);
        }
        // The worker is still trying, and gets through once the file is free.
        other.exec("ROLLBACK");
        // The limit is well above the five seconds QTRY_VERIFY allows by default, as the worker
        // may be in the middle of a wait when the lock is released.
        QTRY_VERIFY_WITH_TIMEOUT(workerFailure.has_value(), 20000);
        QCOMPARE(*workerFailure, QString());
        QVERIFY(db.read([](Db &d) { return EntryStore::entry(d, QStringLiteral("worker")).has_value(); }));
        QVERIFY(!db.read([](Db &d) { return EntryStore::entry(d, QStringLiteral("main")).has_value(); }));
    }

    void aRemovedFileIsBroughtBackBeforeAWriteCounts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data/host/member.sqlite"));
        LocalDatabase db = LocalDatabase::open(path);
        db.write([](Db &d) { EntryStore::save(d, makeEntry("e1"), 10); });
        QObject context;
        QSet<QString> observed;
        // The returned observation is kept in a variable so that it lasts for the whole test.
        // Waiting for the first result makes sure it has read the old file before that file
        // disappears.
        const Observation observation = db.observe(
            [](Db &d) { return EntryStore::pendingIds(d); }, &context, [&](const QSet<QString> &v) { observed = v; });
        QTRY_COMPARE(observed.size(), 1);

        // On Unix an open file keeps its content after its name is removed, so e1 can still be
        // recovered through the open connection. The path itself must be valid again before the
        // next write returns.
        QVERIFY(QDir(dir.filePath(QStringLiteral("data"))).removeRecursively());
        db.write([](Db &d) { EntryStore::save(d, makeEntry("e2"), 10); });
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("data/host"))), 0700);
        QCOMPARE(modeOf(path), 0600);
        // Readers and observations follow the file that is there now.
        db.write([](Db &d) { EntryStore::save(d, makeEntry("e3"), 10); });
        const QSet<QString> all {"e1", "e2", "e3"};
        QCOMPARE(db.read([](Db &d) { return EntryStore::pendingIds(d); }), all);
        QTRY_COMPARE(observed, all);

        // Closing and opening by path proves that the rows are in the file that has this name now,
        // not merely visible through connections that were already open.
        db.close();
        QCOMPARE(LocalDatabase::open(path).read([](Db &d) { return EntryStore::pendingIds(d); }), all);
    }

    void aReaderOpenedAfterTheFileWasRemovedBringsItBack()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        db.write([](Db &d) { EntryStore::save(d, makeEntry("e1"), 10); });
        QVERIFY(QFile::remove(t.path()));
        // No reader was open yet: the first one needs the file under its path.
        // (Readers opened before need their -wal and -shm again now and then.)
        QCOMPARE(db.read([](Db &d) { return EntryStore::pendingIds(d); }), QSet<QString> {"e1"});
        QVERIFY(QFileInfo::exists(t.path()));
        db.write([](Db &d) { EntryStore::save(d, makeEntry("e2"), 10); });
        // The extra parentheses keep the preprocessor from splitting the macro argument at the
        // comma between the ids.
        QCOMPARE(db.read([](Db &d) { return EntryStore::pendingIds(d); }), (QSet<QString> {"e1", "e2"}));
    }

    void aReaderThatLosesTheFileOnItsFirstReadBringsItBack()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("host"));
        const LocalDatabase db = LocalDatabase::open(folder + QStringLiteral("/member.sqlite"));
        db.write([](Db &d) { EntryStore::save(d, makeEntry("e1"), 10); });
        // The reader opened the file; its first statement needs the -wal,
        // which went with the folder.
        bool removed = false;
        // The callback runs again once the file has been brought back, and the flag keeps the
        // second run from deleting it once more. Functions passed to read must therefore tolerate
        // being repeated.
        const QSet<QString> ids = db.read([&](Db &d) {
            if (!removed)
                removed = QDir(folder).removeRecursively();
            return EntryStore::pendingIds(d);
        });
        // Without this check a failed removal would let the test pass with nothing tested.
        QVERIFY(removed);
        QCOMPARE(ids, QSet<QString> {"e1"});
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/member.sqlite")));
    }

    void aRemovedFileThatCannotComeBackFailsEveryWrite_data()
    {
        QTest::addColumn<bool>("fileInItsPlace");
        QTest::newRow("a file where the folder was") << false;
        QTest::newRow("another file in its place") << true;
    }

    void aRemovedFileThatCannotComeBackFailsEveryWrite()
    {
        QFETCH(bool, fileInItsPlace);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("host"));
        const QString path = folder + QStringLiteral("/member.sqlite");
        const LocalDatabase db = LocalDatabase::open(path);
        db.write([](Db &d) { EntryStore::save(d, makeEntry("e1"), 10); });
        QVERIFY(QDir(folder).removeRecursively());
        // In one case a plain file takes the name of the folder, so the folder cannot be created
        // again. In the other the folder is back, but a foreign file holds the database's name and
        // must not be overwritten.
        QFile blocker(fileInItsPlace ? path : folder);
        if (fileInItsPlace)
            QVERIFY(QDir().mkpath(folder));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("someone else's\n");
        blocker.close();

        // Two attempts, because the error has to last: a second write must not be reported as
        // saved after the first one failed.
        for (const char *id : {"e2", "e3"}) {
            try {
                db.write([&](Db &d) { EntryStore::save(d, makeEntry(id), 10); });
                QFAIL("the write was reported as saved");
            } catch (const DatabaseError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("was removed while open")), qPrintable(e.message()));
            }
        }
        // The foreign file must still hold exactly what was written to it.
        QCOMPARE(
            fileHash(blocker.fileName()), QCryptographicHash::hash("someone else's\n", QCryptographicHash::Sha256));
    }

    void closeWaitsForQueuedWorkAndReleasesTheFiles()
    {
        TempDatabase t;
        LocalDatabase db = t.open();
        // Copies share one database, so closing it through either handle closes it for both.
        const LocalDatabase copy = db;
        std::vector<QCoro::Task<void>> queued;
        for (int i = 0; i < 5; ++i)
            queued.push_back(db.asyncWrite([i](Db &d) { EntryStore::save(d, makeEntry(QString::number(i)), 10); }));
        // The five saves are queued but none has been awaited yet. Closing must let them finish,
        // and their tasks can still be collected afterwards; waitFor would rethrow if one had been
        // dropped.
        db.close();
        QVERIFY(!copy.isOpen());
        for (auto &task : queued)
            QCoro::waitFor(task);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, copy.write([](Db &) {}));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, copy.read([](Db &) {}));
        // The last connection checkpointed and removed its log.
        QVERIFY(!QFileInfo::exists(t.path() + "-wal"));

        const LocalDatabase reopened = t.open();
        QCOMPARE(count(reopened, "timeEntry"), 5);
    }

    void theLastCopyCanBeReleasedOnAnotherThread()
    {
        TempDatabase t;
        // Declared outside the block so that it outlives the handle, and joined before the end,
        // since destroying a joinable std::thread terminates the program.
        std::thread other;
        {
            LocalDatabase db = t.open();
            db.write([](Db &d) { EntryStore::save(d, makeEntry("e1"), 10); });
            // The handle is moved in, not copied, so this thread keeps none, and the assignment on
            // the other thread lets go of the last one. The lambda is mutable because it changes
            // its capture.
            other = std::thread([copy = std::move(db)]() mutable { copy = LocalDatabase(); });
        }
        other.join();
        // Closed on this thread once its event loop runs.
        QTRY_VERIFY(!QFileInfo::exists(t.path() + "-wal"));
        // The saved entry must survive this way of closing as well.
        QCOMPARE(count(t.open(), "timeEntry"), 1);
    }
};

// Provides an event loop without a GUI, which the awaited tasks and the QTRY checks need. The moc
// output is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(LocalDatabaseTest)
#include "tst_database.moc"
