// The stored credentials: their JSON, the current membership, and the item in
// the real Secret Service (a throwaway gnome-keyring started by scripts/test).

#include "server/Credentials.h"
#include "support/AwaitTask.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>
#include <QTest>
#include <QUuid>
#include <qt6keychain/keychain.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

Membership membership(const QString &orgId, bool roundDown = false)
{
    return {orgId, QStringLiteral("Org ") + orgId, QStringLiteral("m-") + orgId, QStringLiteral("member"),
            QStringLiteral("EUR"), roundDown};
}

Credentials sample()
{
    Credentials c;
    c.server = QStringLiteral("https://time.example.com/tracker");
    c.token = QStringLiteral("tok_keyring_secret");
    c.tokenId = QStringLiteral("tk1");
    c.orgId = QStringLiteral("B");
    c.me.user = {QStringLiteral("u1"), QStringLiteral("ann@example.com"), QStringLiteral("Ann Ö"),
                 QStringLiteral("Europe/Berlin"), 1};
    c.me.orgs = {membership(QStringLiteral("A")), membership(QStringLiteral("B"), true)};
    return c;
}

// Writes raw text into the store's item, as another program might.
QCoro::Task<bool> writeRaw(QString service, QString text)
{
    // Made outside the co_await: GCC 12 frees a temporary made inside one twice.
    QCoro::Task<std::optional<KeyringAnswer>> writing = runKeyringJob(
        [service, text] {
            auto *job = new QKeychain::WritePasswordJob(service);
            job->setKey(QString::fromLatin1(KeychainCredentialStore::account));
            job->setTextData(text);
            return job;
        },
        30s);
    const std::optional<KeyringAnswer> answer = co_await std::move(writing);
    co_return answer && answer->ok;
}

QCoro::Task<std::optional<QString>> readRaw(QString service)
{
    QCoro::Task<std::optional<KeyringAnswer>> reading = runKeyringJob(
        [service] {
            auto *job = new QKeychain::ReadPasswordJob(service);
            job->setKey(QString::fromLatin1(KeychainCredentialStore::account));
            return job;
        },
        30s);
    const std::optional<KeyringAnswer> answer = co_await std::move(reading);
    if (!answer || !answer->ok)
        co_return std::nullopt;
    co_return answer->text;
}

} // namespace

class CredentialsTest : public QObject {
    Q_OBJECT

    // A service of its own, so that runs and other tests never share the item.
    QString m_service;

private slots:
    void initTestCase()
    {
        m_service = QStringLiteral("KestrelmoorTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void cleanupTestCase()
    {
        if (QDBusConnection::sessionBus().isConnected())
            awaitTask(KeychainCredentialStore(m_service).remove());
    }

    void currentMembership()
    {
        Credentials c = sample();
        QCOMPARE(c.membership()->orgId, QStringLiteral("B"));
        c.orgId = QStringLiteral("C");
        QCOMPARE(c.membership()->orgId, QStringLiteral("A"));
        c.me.orgs.clear();
        QCOMPARE(c.membership(), std::nullopt);
    }

    void equality()
    {
        Credentials other = sample();
        QCOMPARE(other, sample());
        other.me.orgs[0].roundAmountsDown = true;
        QVERIFY(!(other == sample()));
    }

    void jsonKeepsFieldNames()
    {
        const QJsonObject object = encodeJson(sample());
        QCOMPARE(object.keys(), (QStringList{QStringLiteral("me"), QStringLiteral("orgId"), QStringLiteral("server"),
                                             QStringLiteral("token"), QStringLiteral("tokenId")}));
        const QJsonObject org = object[QStringLiteral("me")][QStringLiteral("orgs")][1].toObject();
        QVERIFY(org.contains(QStringLiteral("roundAmountsDown")));
        QVERIFY(object[QStringLiteral("me")][QStringLiteral("user")].toObject().contains(QStringLiteral("weekStart")));
        QCOMPARE(decodeJson<Credentials>(object), sample());

        QJsonObject missing = object;
        missing.remove(QStringLiteral("tokenId"));
        QVERIFY_THROWS_EXCEPTION(DecodeError, decodeJson<Credentials>(missing));
    }

    void keyringRoundTrip()
    {
        QVERIFY2(QDBusConnection::sessionBus().interface()
                     && QDBusConnection::sessionBus().interface()->isServiceRegistered(
                         QStringLiteral("org.freedesktop.secrets")),
                 "No Secret Service on the session bus: run the credentials tests with scripts/test.");
        KeychainCredentialStore store(m_service);

        QCOMPARE(awaitTask(store.load()), std::nullopt); // no item yet
        QVERIFY(awaitTask(store.save(sample())));
        QCOMPARE(awaitTask(store.load()), std::optional<Credentials>(sample()));

        // A second save replaces the one item.
        Credentials changed = sample();
        changed.token = QStringLiteral("tok_rotated");
        changed.me.user.name = QStringLiteral("Ann B.");
        QVERIFY(awaitTask(store.save(changed)));
        QCOMPARE(awaitTask(KeychainCredentialStore(m_service).load()), std::optional<Credentials>(changed));

        awaitTask(store.remove());
        QCOMPARE(awaitTask(store.load()), std::nullopt);
        awaitTask(store.remove()); // deleting a missing item is no failure
        QCOMPARE(awaitTask(store.load()), std::nullopt);

        // Saving after a delete makes the item again.
        QVERIFY(awaitTask(store.save(sample())));
        QCOMPARE(awaitTask(store.load()), std::optional<Credentials>(sample()));
    }

    void unreadableItemIsNoCredentials_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("not JSON") << QStringLiteral("not json at all");
        QTest::newRow("a JSON list") << QStringLiteral("[1, 2]");
        QJsonObject lacking = encodeJson(sample());
        lacking.remove(QStringLiteral("orgId"));
        QTest::newRow("a key missing") << QString::fromUtf8(QJsonDocument(lacking).toJson());
    }
    void unreadableItemIsNoCredentials()
    {
        QFETCH(QString, content);
        QVERIFY(awaitTask(writeRaw(m_service, content)));
        QCOMPARE(awaitTask(KeychainCredentialStore(m_service).load()), std::nullopt);
        // Left as it was, for the next save to overwrite.
        QCOMPARE(awaitTask(readRaw(m_service)), std::optional<QString>(content));
        QVERIFY(awaitTask(KeychainCredentialStore(m_service).save(sample())));
        QCOMPARE(awaitTask(KeychainCredentialStore(m_service).load()), std::optional<Credentials>(sample()));
    }

    void answersWhileTheAskingThreadIsBusy()
    {
        // The keyring's round trips go on while the thread that asked does
        // other work (the window loading) and never looks at its events.
        awaitTask(KeychainCredentialStore(m_service).remove());
        std::atomic_bool ended = false;
        QCoro::Task<std::optional<KeyringAnswer>> reading = runKeyringJob(
            [&] {
                auto *job = new QKeychain::ReadPasswordJob(m_service);
                job->setKey(QString::fromLatin1(KeychainCredentialStore::account));
                QObject::connect(job, &QKeychain::Job::finished, [&ended] { ended = true; });
                return job;
            },
            30s);
        const QDeadlineTimer deadline(30s);
        while (!ended && !deadline.hasExpired())
            QThread::msleep(1);
        QVERIFY(ended);
        const std::optional<KeyringAnswer> answer = awaitTask(std::move(reading));
        QVERIFY(answer && !answer->ok); // no item: answered, and not found
    }

    void storeThatAnswersTooLate()
    {
        // Given up on at once: whatever comes back is no crash and no garbage,
        // and the store goes on working afterwards.
        KeychainCredentialStore impatient(m_service, 0ms);
        const std::optional<Credentials> loaded = awaitTask(impatient.load());
        QVERIFY(!loaded || *loaded == sample());
        awaitTask(impatient.save(sample()));
        QCOMPARE(awaitTask(KeychainCredentialStore(m_service).load()), std::optional<Credentials>(sample()));
    }
};

QTEST_GUILESS_MAIN(CredentialsTest)
#include "tst_credentials.moc"
