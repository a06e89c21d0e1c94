// Every REST endpoint against a QHttpServer with the server's routes: the
// request each one sends and the decoding of what comes back.

#include "server/APIClient.h"
#include "support/RecordedRequest.h"
#include "support/ServerTesting.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTest>

namespace {

const QString kToken = QStringLiteral("tok_session_secret");

QJsonObject parsed(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

const QByteArray kMe = R"({"user": {"id": "u1", "email": "ann@example.com", "name": "Ann",
                           "timezone": "Europe/Berlin", "week_start": 1},
                           "orgs": [{"org_id": "o1", "org_name": "Acme", "member_id": "m1", "role": "owner",
                                     "currency": "EUR", "round_amounts_down": true}]})";

const QByteArray kPage = R"({"rev": 42, "has_more": true,
  "organization": {"id": "o1", "name": "Acme", "currency": "EUR", "week_start": 1, "round_amounts_down": false, "rev": 3},
  "members": [], "clients": [], "projects": [], "tasks": [],
  "tags": [{"id": "g1", "name": "ops", "rev": 4}],
  "time_entries": [{"id": "e1", "member_id": "m1", "description": "Review", "start_at": 100, "end_at": 200,
                    "local_date": "1970-01-01", "billable": true, "currency": "EUR", "tag_ids": ["g1"],
                    "updated_at": 200, "rev": 41}]})";

} // namespace

class EndpointsTest : public QObject {
    Q_OBJECT

    QHttpServer m_server;
    quint16 m_port = 0;
    std::vector<RecordedRequest> m_requests;

    QUrl serverURL() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    APIClient session() const { return APIClient(serverURL(), kToken, QStringLiteral("o1")); }
    const RecordedRequest &last() const { return m_requests.back(); }

private slots:
    void initTestCase()
    {
        using Method = QHttpServerRequest::Method;
        using Status = QHttpServerResponder::StatusCode;
        const auto json = [](const QByteArray &body) { return QHttpServerResponse("application/json", body); };
        m_server.route("/api/auth/app-token", Method::Post, [=, this](const QHttpServerRequest &request) {
            m_requests.push_back(RecordedRequest::from(request));
            return json(R"({"id": "tk1", "name": "laptop", "token": "tok_new_secret"})");
        });
        m_server.route("/api/me", Method::Get, [=, this](const QHttpServerRequest &request) {
            m_requests.push_back(RecordedRequest::from(request));
            return json(kMe);
        });
        m_server.route("/api/tokens/<arg>", Method::Delete, [this](const QString &, const QHttpServerRequest &request) {
            m_requests.push_back(RecordedRequest::from(request));
            return QHttpServerResponse(Status::NoContent);
        });
        m_server.route("/api/orgs/<arg>/sync", Method::Post, [=, this](const QString &, const QHttpServerRequest &request) {
            m_requests.push_back(RecordedRequest::from(request));
            return json(R"({"results": [
                {"id": "e1", "status": "applied", "entry": {"id": "e1", "member_id": "m1", "description": "Fix",
                 "start_at": 100, "end_at": 160, "local_date": "1970-01-01", "billable": true, "currency": "EUR",
                 "tag_ids": [], "updated_at": 170, "rev": 9}},
                {"id": "e2", "status": "rejected", "error": "The entry is locked."}]})");
        });
        m_server.route("/api/orgs/<arg>/sync", Method::Get, [=, this](const QString &, const QHttpServerRequest &request) {
            m_requests.push_back(RecordedRequest::from(request));
            return json(kPage);
        });
        m_server.route("/api/orgs/<arg>/tags", Method::Post, [=, this](const QString &, const QHttpServerRequest &request) {
            m_requests.push_back(RecordedRequest::from(request));
            const QString name = parsed(request.body()).value(QStringLiteral("name")).toString();
            QJsonObject tag{{QStringLiteral("id"), QStringLiteral("g9")},
                            {QStringLiteral("name"), name},
                            {QStringLiteral("rev"), 12}};
            return json(QJsonDocument(tag).toJson(QJsonDocument::Compact));
        });
        m_port = m_server.listen(QHostAddress::LocalHost);
        QVERIFY(m_port != 0);
    }

    void exchange()
    {
        const NewApiToken token = awaitTask(APIClient::exchange(serverURL(), QStringLiteral("code-1"),
                                                                QStringLiteral("verifier-1")));
        QCOMPARE(token.id, QStringLiteral("tk1"));
        QCOMPARE(token.token, QStringLiteral("tok_new_secret"));
        QCOMPARE(last().method, QByteArray("POST"));
        QCOMPARE(last().target, QByteArray("/api/auth/app-token"));
        QVERIFY(!last().hasHeader("authorization"));
        QCOMPARE(last().header("content-type"), QByteArray("application/json"));
        QCOMPARE(parsed(last().body), parsed(R"({"code": "code-1", "code_verifier": "verifier-1"})"));
    }

    void account()
    {
        const Me me = awaitTask(session().me());
        QCOMPARE(me.user.timezone, QStringLiteral("Europe/Berlin"));
        QCOMPARE(me.orgs.size(), size_t(1));
        QCOMPARE(me.orgs[0].orgName, QStringLiteral("Acme"));
        QVERIFY(me.orgs[0].roundAmountsDown);
        QCOMPARE(last().method, QByteArray("GET"));
        QCOMPARE(last().target, QByteArray("/api/me"));
        QCOMPARE(last().header("authorization"), "Bearer " + kToken.toUtf8());
        QCOMPARE(last().header("accept"), QByteArray("application/json"));

        // The sign-in client: a new token, no organization yet.
        awaitTask(APIClient(serverURL(), QStringLiteral("tok_fresh")).me());
        QCOMPARE(last().header("authorization"), QByteArray("Bearer tok_fresh"));
    }

    void revokeToken()
    {
        awaitTask(session().revokeToken(QStringLiteral("tk1")));
        QCOMPARE(last().method, QByteArray("DELETE"));
        QCOMPARE(last().target, QByteArray("/api/tokens/tk1"));
        QCOMPARE(last().header("authorization"), "Bearer " + kToken.toUtf8());
        QVERIFY(!last().hasHeader("content-type"));
        QVERIFY(last().body.isEmpty());
    }

    void push()
    {
        TimeEntry entry;
        entry.id = QStringLiteral("e1");
        entry.memberId = QStringLiteral("m1");
        entry.description = QStringLiteral("Fix");
        entry.startAt = 100;
        entry.endAt = 160;
        entry.billable = true;
        entry.tagIds = {QStringLiteral("t2"), QStringLiteral("t1")};
        SyncPush push;
        push.mutations.push_back({QStringLiteral("e1"), Mutation::Op::Upsert, 3, EntryWrite(entry)});
        push.mutations.push_back({QStringLiteral("e2"), Mutation::Op::Delete, 4, std::nullopt});

        APIClient client = session();
        SyncAPI &api = client; // the sync engine's view
        const SyncPushResult result = awaitTask(api.push(push));

        QCOMPARE(last().method, QByteArray("POST"));
        QCOMPARE(last().target, QByteArray("/api/orgs/o1/sync"));
        QCOMPARE(last().header("authorization"), "Bearer " + kToken.toUtf8());
        QCOMPARE(parsed(last().body), parsed(R"({"mutations": [
            {"id": "e1", "op": "upsert", "base_rev": 3,
             "entry": {"member_id": "m1", "project_id": null, "task_id": null, "description": "Fix",
                       "start_at": 100, "end_at": 160, "billable": true, "tag_ids": ["t1", "t2"]}},
            {"id": "e2", "op": "delete", "base_rev": 4}]})"));

        QCOMPARE(result.results.size(), size_t(2));
        QCOMPARE(result.results[0].status, MutationResult::Status::Applied);
        QCOMPARE(result.results[0].entry->rev, qint64(9));
        QCOMPARE(result.results[0].entry->endAt, std::optional<qint64>(160));
        QCOMPARE(result.results[1].status, MutationResult::Status::Rejected);
        QCOMPARE(result.results[1].error, std::optional<QString>(QStringLiteral("The entry is locked.")));
    }

    void pull()
    {
        APIClient client = session();
        SyncAPI &api = client;
        const SyncPull page = awaitTask(api.pull(0, 5000));
        QCOMPARE(last().method, QByteArray("GET"));
        QCOMPARE(last().target, QByteArray("/api/orgs/o1/sync?since=0&limit=5000"));
        QCOMPARE(last().header("authorization"), "Bearer " + kToken.toUtf8());
        QCOMPARE(page.rev, qint64(42));
        QVERIFY(page.hasMore);
        QCOMPARE(page.organization->name, QStringLiteral("Acme"));
        QVERIFY(!page.projectRates); // the page says nothing of rates
        QCOMPARE(page.tags.size(), size_t(1));
        QCOMPARE(page.timeEntries.size(), size_t(1));
        QCOMPARE(page.timeEntries[0].tagIds, QStringList{QStringLiteral("g1")});

        awaitTask(api.pull(1234567890123, 1));
        QCOMPARE(last().target, QByteArray("/api/orgs/o1/sync?since=1234567890123&limit=1"));
    }

    void createTag()
    {
        const QString name = QStringLiteral("Café team – ops");
        const Tag tag = awaitTask(session().createTag(name));
        QCOMPARE(last().method, QByteArray("POST"));
        QCOMPARE(last().target, QByteArray("/api/orgs/o1/tags"));
        // The name travels unchanged inside the JSON body.
        QVERIFY(last().body.contains(name.toUtf8()));
        QCOMPARE(parsed(last().body), QJsonObject({{QStringLiteral("name"), name}}));
        QCOMPARE(tag, (Tag{QStringLiteral("g9"), name, 12, std::nullopt}));
    }
};

QTEST_GUILESS_MAIN(EndpointsTest)
#include "tst_endpoints.moc"
