// A writer killed at random moments: after each kill the file opens, passes
// SQLite's integrity check, every entry row has its pending row and the
// reverse, and every transaction the writer saw committed is there.
//
// The writer is this program run again with --write-until-killed <path>.
#include "StoreFixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {

constexpr const char *childFlag = "--write-until-killed";

void say(const char *what, const QString &id = QString())
{
    if (id.isEmpty())
        std::printf("%s\n", what);
    else
        std::printf("%s %s\n", what, qPrintable(id));
    std::fflush(stdout);
}

// Creates, edits, starts and deletes entries for ever. A line "saved <id>"
// follows each commit; "deleting <id>" goes before the delete's transaction.
int writeUntilKilled(const QString &path)
{
    const LocalDatabase db = LocalDatabase::open(path);
    QList<QString> live = db.read(&EntryStore::pendingIds).values();
    QRandomGenerator rng = QRandomGenerator::securelySeeded();
    say("ready");
    for (;;) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const int action = rng.bounded(10);
        if (action < 5 || live.isEmpty()) {
            TimeEntry entry = makeEntry(uuidV7(), "m1", now - rng.bounded(3600));
            entry.tagIds = {"b", "a"};
            if (action == 0)
                entry.endAt.reset(); // stops the running one
            db.write([&](Db &d) { EntryStore::save(d, entry, now); });
            live.append(entry.id);
            say("saved", entry.id);
        } else if (action == 5) {
            // A large transaction, so that kills land inside one more often.
            std::vector<TimeEntry> batch;
            for (int i = 0; i < 50; ++i)
                batch.push_back(makeEntry(uuidV7(), "m1", now - i * 60));
            db.write([&](Db &d) {
                for (const TimeEntry &entry : batch)
                    EntryStore::save(d, entry, now);
            });
            for (const TimeEntry &entry : batch) {
                live.append(entry.id);
                say("saved", entry.id);
            }
        } else if (action < 8) {
            const QString id = live.at(rng.bounded(live.size()));
            db.write([&](Db &d) {
                if (std::optional<TimeEntry> entry = EntryStore::entry(d, id)) {
                    entry->description += u'.';
                    EntryStore::save(d, *entry, now);
                }
            });
        } else {
            const QString id = live.takeAt(rng.bounded(live.size()));
            say("deleting", id);
            db.write([&](Db &d) { EntryStore::deleteEntry(d, id, now); });
        }
    }
}

qint64 scalar(Db &d, const char *sql)
{
    Query q = d.query(sql);
    q.next();
    return q.isNull(0) ? 0 : q.get<qint64>(0);
}

} // namespace

class CrashTest : public QObject {
    Q_OBJECT

private slots:
    void aKilledWriterLeavesAWholeDatabase()
    {
        TempDatabase t;
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator rng(seed);
        QSet<QString> saved;
        QSet<QString> deleting;
        int killedBeforeReady = 0;
        qint64 writingRounds = 0;

        for (int round = 0; round < 36; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {childFlag, t.path()});
            QVERIFY(child.waitForStarted());
            // Every fourth round dies while the child opens (and, the first
            // time, migrates) the file; the others while it writes, once it
            // has committed something, however slow the machine is.
            QByteArray output;
            const bool writing = round % 4 != 0;
            if (writing) {
                ++writingRounds;
                while (!output.contains("\nsaved ") && child.state() == QProcess::Running) {
                    child.waitForReadyRead(5000);
                    output += child.readAllStandardOutput();
                }
                QVERIFY2(output.startsWith("ready\n"), output.constData());
            }
            QThread::usleep(rng.bounded(writing ? 40000 : 60000));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(5000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            output += child.readAllStandardOutput();
            const QList<QByteArray> lines = output.split('\n');
            for (const QByteArray &line : lines) {
                if (line.startsWith("saved "))
                    saved.insert(QString::fromLatin1(line.mid(6).trimmed()));
                else if (line.startsWith("deleting "))
                    deleting.insert(QString::fromLatin1(line.mid(9).trimmed()));
            }
            if (round % 4 == 0 && lines.value(0) != "ready")
                ++killedBeforeReady;

            const LocalDatabase db = t.open();
            db.read([&](Db &d) {
                Query check = d.query("PRAGMA integrity_check");
                QVERIFY(check.next());
                QCOMPARE(check.get<QString>(0), QStringLiteral("ok"));
                QCOMPARE(scalar(d, "SELECT count(*) FROM timeEntry WHERE id NOT IN (SELECT entryId FROM pending)"), 0);
                QCOMPARE(scalar(d, "SELECT count(*) FROM pending WHERE entryId NOT IN (SELECT id FROM timeEntry)"), 0);
                QVERIFY(scalar(d, "SELECT max(queuedOrder) FROM pending")
                    <= LocalDatabase::metaValue(d, MetaKey::order).value_or(0));
                QVERIFY(scalar(d, "SELECT max(editSeq) FROM pending")
                    <= LocalDatabase::metaValue(d, MetaKey::edit).value_or(0));
                QVERIFY(scalar(d, "SELECT count(*) FROM timeEntry WHERE endAt IS NULL") <= 1);
                const QSet<QString> stored = EntryStore::pendingIds(d);
                for (const QString &id : saved) {
                    if (!deleting.contains(id))
                        QVERIFY2(stored.contains(id),
                            qPrintable(QStringLiteral("lost %1 after round %2").arg(id).arg(round)));
                }
            });
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("%lld entries committed, %d kills before the writer was ready", qint64(saved.size()), killedBeforeReady);
        // Each writing round committed at least one entry of its own: the
        // checks above had something to find.
        QVERIFY(saved.size() >= writingRounds);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], childFlag) == 0) {
        QCoreApplication app(argc, argv);
        return writeUntilKilled(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    CrashTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash.moc"
