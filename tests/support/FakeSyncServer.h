#pragma once

// A stateful stand-in for the team server, on 127.0.0.1 and a free port, for
// every layer's tests. It keeps organizations with their catalog and time
// entries, users, tokens and sign-in codes, and speaks the REST endpoints the
// client uses:
//
//   POST   api/auth/app-token        code exchange -> NewApiToken
//   GET    api/me                    the bearer's account -> Me
//   DELETE api/tokens/<id>           revokes one of the bearer's tokens -> 204
//   GET    api/orgs/<org>/sync       ?since=<rev>&limit=<n> -> SyncPull page
//   POST   api/orgs/<org>/sync       SyncPush -> SyncPushResult
//   POST   api/orgs/<org>/tags       {"name"} -> Tag
//   GET    api/orgs/<org>/events     text/event-stream, "data: {"rev":N}" lines
//
// Bodies are snake_case JSON as the client's wire coder writes them; errors
// are {"message": "..."} with a status. Every request but the exchange needs
// "Authorization: Bearer <token>" of a live token (else 401); org endpoints
// need a membership in that organization (else 403; unknown org 404).
//
// Revisions: each organization has one counter. Every change of an entry or
// a catalog object (a push, a tag creation, a test's change "as another
// device") takes the next revision and stamps it on the object. A pull page
// holds the objects changed after `since`, oldest revision first, at most
// `limit` of them (entries and catalog objects alike); `has_more` says more
// remain, and `rev` is the last object's revision, or the org's current one on
// the last page. The organization record rides along when it changed;
// `project_rates` is always present (a rate with null `rate_cents` was removed).
//
// Push rules, per mutation, in order:
//   - a locked entry (invoice_id or locked_at set) or one the test refused
//     with refuseChangesOf(): "rejected" with the message;
//   - an upsert whose end is before its start: "rejected", "The end is before the start.";
//   - the entry exists and the mutation's base_rev is absent or differs from
//     its rev, or it is deleted: "conflict" with the server's copy (a delete
//     of an already deleted entry is "applied" with that copy instead);
//   - otherwise "applied": the change takes a new revision, updated_at = now
//     (the server's clock), local_date = the day of start_at in the server's
//     zone, rate and currency from the catalog when the entry is new or its
//     project or member changed; the answer carries the new copy. A delete
//     of an entry the server never had is "applied" without a copy.
//
// Faults for the next requests (a Route narrows them; `skip` lets that many
// matching requests through first): an answer with a status or a raw body,
// a stall until releaseStalled(), a dropped connection, or a request applied
// and then dropped before any answer. Note that Qt sends a request again,
// once, when its connection closed before any answer: for the client to see
// a dropped connection, drop twice (`times` = 2).
//
// Lives on the thread that made it (the test's main thread); every call must
// come from that thread. Requests are answered from its event loop.

#include "domain/Messages.h"
#include "domain/Records.h"
#include "domain/TimeEntry.h"
#include "support/RecordedRequest.h"

#include <QObject>
#include <QTcpServer>
#include <QTimeZone>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class FakeSyncServer : public QObject {
    Q_OBJECT

public:
    enum class Route {
        Any, // for faults: every request
        AppToken, // POST api/auth/app-token
        Me, // GET api/me
        RevokeToken, // DELETE api/tokens/<id>
        Pull, // GET api/orgs/<org>/sync
        Push, // POST api/orgs/<org>/sync
        CreateTag, // POST api/orgs/<org>/tags
        Events, // GET api/orgs/<org>/events
        Connect, // GET connect: the browser's sign-in page, when approveConnectPage() is set
        Unknown, // anything else (answered 404)
    };

    struct Fault {
        enum class Kind {
            Status, // answer `status` with {"message": message} (nothing is applied)
            RawBody, // answer `status` with `body` as it is, "application/json" (nothing is applied)
            Stall, // hold the request unanswered until releaseStalled()
            Drop, // close the connection without a byte of answer (nothing is applied)
            ApplyThenDrop, // process the request fully, then close without answering
        };
        Kind kind = Kind::Status;
        Route route = Route::Any;
        int status = 500;
        QString message; // Status: empty gives "The server failed."
        QByteArray body; // RawBody
        int skip = 0; // matching requests let through before the fault strikes
        int times = 1; // matching requests it strikes
    };

    struct Token {
        QString id;
        QString token;
    };

    // A user with one organization, a member of it, and a live token: what
    // most tests need. Made by addAccount().
    struct Account {
        QString userId;
        QString orgId;
        QString memberId;
        Token token;
    };

    // One request as it arrived, with the route it took.
    struct Request {
        Route route = Route::Unknown;
        RecordedRequest http;
    };

    explicit FakeSyncServer(QObject *parent = nullptr);
    ~FakeSyncServer() override;

    // "http://127.0.0.1:<port>": the server address a client is made with.
    QUrl url() const;
    quint16 port() const;

    // ---- accounts ----

    // A user named `name` (e-mail made from it, zone UTC), an organization
    // `orgName` (currency EUR) and an owner member for the user, with a token.
    Account addAccount(const QString &name = QStringLiteral("Ada"), const QString &orgName = QStringLiteral("Acme"));
    // Ids are made by the server ("user-1", "org-1", "member-1", ...).
    QString addUser(
        const QString &name, const QString &email = QString(), const QString &timezone = QStringLiteral("UTC"));
    QString addOrganization(const QString &name, const QString &currency = QStringLiteral("EUR"));
    // A member of `orgId`; with a user, the user gets a membership (listed in
    // api/me in the order the memberships were made). Role: "owner", "admin"
    // or "member".
    QString addMember(const QString &orgId, const std::optional<QString> &userId, const QString &name,
        const QString &role = QStringLiteral("member"));
    Token issueToken(const QString &userId);
    // A sign-in code that the exchange turns into a new token for the user,
    // once. With a verifier, the exchange must send exactly that verifier.
    void addSignInCode(
        const QString &code, const QString &userId, const std::optional<QString> &verifier = std::nullopt);
    // The sign-in page ("connect?challenge=..&state=..") approves at once as
    // this user: it answers with a redirect to the application's callback
    // "kestrelmoor://auth?state=<state>&code=<a new code>". Unset: 404.
    void approveConnectPage(const std::optional<QString> &userId);
    // The tokens issued to the user that are still live, oldest first.
    std::vector<Token> liveTokens(const QString &userId) const;
    // Makes one token fail with 401 from now on, as if revoked on the web.
    void revokeToken(const QString &tokenId);
    // Every request that carries a token answers 401 while set (the
    // exchange, which carries none, still works).
    void setTokensInvalid(bool invalid);

    // ---- the organization's data, changed as another device or an admin would ----
    // Each call takes the next revision of the organization and stamps it on
    // the object (the `rev` passed in is ignored). Returns the stored object.

    Organization setOrganization(const Organization &organization); // by organization.id
    Member putMember(const QString &orgId, Member member);
    Client putClient(const QString &orgId, Client client);
    Project putProject(const QString &orgId, Project project);
    ProjectTask putTask(const QString &orgId, ProjectTask task);
    Tag putTag(const QString &orgId, Tag tag);
    // A rate with no rateCents removes the pair's rate (pulled as null).
    ProjectRate putRate(const QString &orgId, ProjectRate rate);
    // Stores the entry as given (only rev is the server's); updatedAt is kept.
    TimeEntry putEntry(const QString &orgId, TimeEntry entry);
    // Changes a stored entry (updatedAt = now unless `change` sets it
    // otherwise); throws std::out_of_range for an unknown id.
    TimeEntry changeEntry(const QString &orgId, const QString &entryId, const std::function<void(TimeEntry &)> &change);
    // Soft-deletes it (deletedAt = updatedAt = now).
    TimeEntry deleteEntry(const QString &orgId, const QString &entryId);
    // Sets lockedAt = now: pushes of it are rejected with "This entry is locked.".
    TimeEntry lockEntry(const QString &orgId, const QString &entryId);
    // Pushes of this entry are rejected with `message` until allowed again.
    void refuseChangesOf(const QString &entryId, const QString &message);
    void allowChangesOf(const QString &entryId);
    // Tag creation answers `status` with `message` while set; nullopt allows it again.
    void refuseTagCreation(std::optional<int> status, const QString &message = QString());

    // Encodes now every page that a pull from revision 0 in pages of `limit`
    // walks through; such pulls are then answered with those bytes, without
    // encoding, for as long as the organization's data stays as it is (its
    // next change makes every pull encode its page again). For benchmarks
    // that measure the client and not this server.
    void freezePulls(const QString &orgId, qint64 limit);

    // ---- what the server holds ----

    qint64 revision(const QString &orgId) const;
    std::optional<TimeEntry> entry(const QString &orgId, const QString &entryId) const;
    // Entries that are not deleted, ordered by id.
    std::vector<TimeEntry> liveEntries(const QString &orgId) const;
    // Every stored entry, deleted ones too, ordered by id.
    std::vector<TimeEntry> allEntries(const QString &orgId) const;
    std::optional<Tag> tag(const QString &orgId, const QString &tagId) const;
    std::vector<Tag> tags(const QString &orgId) const;
    Organization organization(const QString &orgId) const;
    std::optional<Member> member(const QString &orgId, const QString &memberId) const;

    // ---- keeping its data across restarts (the demo server) ----

    // What a client could have seen or been given: users, memberships,
    // tokens, the approved sign-in page, and each organization's data with
    // its revisions. Faults, requests, sign-in codes and streams are not kept.
    QByteArray saveState() const;
    // Replaces all of that with a saved state; false, changing nothing, when
    // `state` cannot be read.
    bool restoreState(const QByteArray &state);
    // Listens on this port of 127.0.0.1 instead of the free one it took;
    // false (still on the old port) when the port is taken.
    bool listenOn(quint16 port);

    // ---- the live stream ----

    // Writes "data: {"rev":N}" (N: `rev`, else the org's revision) to every
    // open event stream of the organization.
    void sendEvent(const QString &orgId, std::optional<qint64> rev = std::nullopt);
    // Writes a raw line (and the blank line after it) to the org's streams.
    void sendEventLine(const QString &orgId, const QByteArray &line);
    // Ends every open event stream of the organization (all when empty) normally.
    void endEventStreams(const QString &orgId = QString());
    // Open event streams (of the org; all when empty) whose client is still connected.
    int openEventStreams(const QString &orgId = QString()) const;
    bool waitForEventStreams(int count, int timeoutMs = 5000, const QString &orgId = QString()) const;
    // While set, every change of the org's data (a push applied, a tag made,
    // a change made through this class) sends an event to its streams.
    void setAutoEvents(bool on);
    // While positive, a comment line (": keep-alive") goes to every open
    // event stream this often, as a team server keeps its streams from
    // reaching the client's 75-second timeout while nothing changes.
    void setKeepAlive(std::chrono::milliseconds interval);

    // ---- faults ----

    void inject(Fault fault);
    void failNext(int status, Route route = Route::Any, const QString &message = QString(), int skip = 0);
    void answerNextWith(int status, const QByteArray &body, Route route = Route::Any, int skip = 0);
    void stallNext(Route route = Route::Any, int skip = 0);
    void dropNext(Route route = Route::Any, int times = 2, int skip = 0);
    void applyThenDropNext(Route route = Route::Any, int times = 2, int skip = 0);
    // Faults not yet struck are forgotten.
    void clearFaults();
    // Processes every stalled request, oldest first, and answers those whose
    // client still waits (one that gave up meanwhile is processed all the same,
    // as a server that was only slow would).
    void releaseStalled();
    int stalledCount() const;
    bool waitForStalled(int count, int timeoutMs = 5000) const;

    // ---- the clock and zone of the server ----

    // Seconds since 1970 for updated_at and deleted_at (default: the system clock).
    void setClock(std::function<qint64()> clock);
    qint64 now() const;
    // The zone in which the server writes an entry's local_date (default UTC).
    void setZone(const QTimeZone &zone);
    // The day key of an instant in the server's zone ("2024-03-05").
    QString dayKey(qint64 instant) const;

    // ---- requests seen ----

    const std::vector<Request> &requests() const;
    int requestCount(Route route = Route::Any) const;
    void clearRequests();
    bool waitForRequests(int count, Route route = Route::Any, int timeoutMs = 5000) const;

signals:
    void requestArrived();

private:
    struct Connection;
    struct Impl;
    void readFrom(Connection *connection);
    void handle(Connection *connection, const Request &request);
    void respond(Connection *connection, const Request &request);
    void answer(Connection *connection, int status, const QByteArray &body,
        const QByteArray &contentType = QByteArrayLiteral("application/json"), const QByteArray &location = {});

    std::unique_ptr<Impl> d;
    QTcpServer m_server;
};
