/*
 * Serves a sync API over HTTP from memory, on the thread of the test that owns it. A request runs
 * from readFrom() to handle(), where a queued fault may take it over, then to respond() and
 * Impl::process(), which picks the endpoint; answer() writes the result and closes the connection.
 * Event streams instead stay open and are written to later by sendEventLine(). Records change
 * through the push and tag endpoints or directly through the put methods, and each change takes a
 * new revision from OrgState::stamp(), the order in which pulls hand out records. Waiting methods
 * spin the event loop, since the server needs it to make progress.
 */
#include "support/FakeSyncServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <stdexcept>
#include <tuple>

namespace {

using Route = FakeSyncServer::Route;

// The default keeps the status line well formed for any number a test injects.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

QByteArray messageBody(const QString &message)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("message"), message}}).toJson(QJsonDocument::Compact);
}

// What an endpoint returns before anything touches the socket. The order of the fields matters:
// json(), error() and connectPage() fill them by position, status first and body second.
struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool stream = false; // an event stream: head only, then kept open
    QByteArray location; // a redirect's target
    // Set only for a stream; respond() copies it to the connection, which subscribes that
    // connection to the organization's events.
    QString streamOrg;

    static Response json(int status, QByteArray body) { return {status, std::move(body)}; }
    static Response error(int status, const QString &message) { return {status, messageBody(message)}; }
};

// saveState() writes these as plain numbers and restoreState() accepts the range from Organization
// to Entry. Reordering them changes the meaning of saved states, and a kind added at the end needs
// that upper bound moved.
enum class Kind { Organization, Member, Client, Project, Task, Tag, Rate, Entry };

// Names a record without holding it, so page() sends the record as it is at the time of the pull.
// key2 stays empty except for rates, which are identified by project and member together.
struct Ref {
    Kind kind;
    QString key;
    QString key2; // the member of a rate
    // Gives the order that the map `latest` needs; all three fields take part, or two rates of one
    // project would count as the same object.
    friend bool operator<(const Ref &a, const Ref &b)
    {
        return std::tie(a.kind, a.key, a.key2) < std::tie(b.kind, b.key, b.key2);
    }
};

} // namespace

// Owned by Impl::connections and not removed from there while the server lives. That is why the
// readyRead handler and Stalled can hold raw pointers to it; after a disconnect only the socket
// goes away, and the QPointer then reads as null.
struct FakeSyncServer::Connection {
    QPointer<QTcpSocket> socket;
    // Bytes received so far of a request that is not complete yet.
    QByteArray buffer;
    bool done = false; // one request per connection
    QString streamOrg; // an open event stream of this organization
};

struct FakeSyncServer::Impl {
    // Everything one organization owns, together with the change log that pulls are answered from.
    // A record and its log entry must change together: page() looks up each logged key with at(),
    // which throws when the record is not there.
    struct OrgState {
        Organization organization;
        // The number of the newest change; it grows by one with each stamp() and starts at 0, so a
        // pull since 0 brings everything.
        qint64 revision = 0;
        std::map<QString, Member> members;
        std::map<QString, Client> clients;
        std::map<QString, Project> projects;
        std::map<QString, ProjectTask> tasks;
        std::map<QString, Tag> tags;
        std::map<std::pair<QString, QString>, ProjectRate> rates;
        std::map<QString, TimeEntry> entries;
        // Every object once, under its latest revision: the pull walks this.
        std::map<qint64, Ref> log;
        // The inverse of `log`. stamp() uses it to find an object's previous place without a
        // search.
        std::map<Ref, qint64> latest;
        // Pages encoded beforehand, by (since, limit), valid while the
        // revision is still `frozenAt`.
        std::map<std::pair<qint64, qint64>, QByteArray> frozenPages;
        // No revision is negative, so -1 means that nothing is frozen.
        qint64 frozenAt = -1;

        // Moves an object to the end of the log and returns its new revision. With the revision at
        // 7 and an entry logged under 3, the entry leaves 3 and goes in under 8. The log therefore
        // has gaps, and its size is the number of objects, not of changes.
        qint64 stamp(Kind kind, const QString &key, const QString &key2 = QString())
        {
            const Ref ref {kind, key, key2};
            const auto old = latest.find(ref);
            // Without this the object would stay under both numbers, and one pull could deliver it
            // twice.
            if (old != latest.end())
                log.erase(old->second);
            const qint64 rev = ++revision;
            log[rev] = ref;
            latest[ref] = rev;
            return rev;
        }
    };

    // Links a user to their member record in one organization. process() grants access by this
    // list and not by OrgState::members, so a member added through putMember() alone gives no user
    // access.
    struct MembershipRec {
        QString orgId;
        QString memberId;
        QString role;
    };

    // A revoked token keeps its record with `live` off; bearer() and liveTokens() pass over it.
    struct TokenRec {
        QString id;
        QString token;
        QString userId;
        bool live = true;
    };

    // A sign-in code that exchange() turns into a token. With no verifier stored, whatever
    // code_verifier the client sends is accepted.
    struct Code {
        QString userId;
        std::optional<QString> verifier;
    };

    // A request held back by a Stall fault. The request is a copy, so it does not depend on the
    // recorded list, which a test may clear meanwhile.
    struct Stalled {
        Connection *connection;
        Request request;
    };

    std::map<QString, User> users;
    std::map<QString, std::vector<MembershipRec>> memberships; // by user
    std::vector<TokenRec> tokens;
    std::map<QString, Code> codes;
    // The user that the connect page signs in; while it is empty, that page answers 404.
    std::optional<QString> connectUser;
    int connectCodes = 0;
    std::map<QString, OrgState> orgs;
    // Entry id to error message. The id need not exist yet, so the creation of an entry can be
    // refused too.
    std::map<QString, QString> refusedEntries;
    std::optional<std::pair<int, QString>> tagRefusal;
    bool tokensInvalid = false;
    bool autoEvents = false;
    QTimer *keepAlive = nullptr;

    // Scanned from the front by handle(), so among faults that fit a request the one injected
    // first wins.
    std::deque<Fault> faults;
    std::vector<Stalled> stalled;
    std::vector<Request> requests;
    std::vector<std::unique_ptr<Connection>> connections;

    // Seconds since the epoch. Timestamps of entries come from here, so a test that replaces it
    // controls them.
    std::function<qint64()> clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    QTimeZone zone = QTimeZone::utc();
    int nextId = 0;

    // One counter serves all prefixes, so a number is not reused between kinds. On a fresh server
    // addAccount() yields user-1, org-2, member-3 and token-4.
    QString makeId(const char *prefix) { return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(++nextId); }

    // For calls made by the test itself, where an unknown id is a mistake in the test and throws.
    // process() looks the id up on its own, because there the same case must become a 404 answer.
    OrgState &org(const QString &orgId)
    {
        const auto it = orgs.find(orgId);
        if (it == orgs.end())
            throw std::out_of_range("FakeSyncServer: unknown organization");
        return it->second;
    }
    const OrgState &org(const QString &orgId) const { return const_cast<Impl *>(this)->org(orgId); }

    // The calendar day depends on the zone: 1700000000 is 2023-11-14 22:13:20 in UTC, which gives
    // "2023-11-14", while a zone two hours ahead gives "2023-11-15".
    QString dayKey(qint64 instant) const
    {
        const QDate date = QDateTime::fromSecsSinceEpoch(instant, zone).date();
        return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
    }

    // The currency of work on a project, decided as the catalog decides it: the
    // client's effective currency, then the client's own, then the organization's.
    // A fake that gave every entry the organization's currency would turn a
    // client's USD entry into EUR in its push answer.
    static QString currencyFor(const OrgState &o, const std::optional<QString> &projectId)
    {
        // An unknown project, a project without a client and an unknown client are not errors;
        // each falls through to the organization's currency.
        if (projectId) {
            const auto project = o.projects.find(*projectId);
            if (project != o.projects.end() && project->second.clientId) {
                const auto client = o.clients.find(*project->second.clientId);
                if (client != o.clients.end()) {
                    if (client->second.effectiveCurrency)
                        return *client->second.effectiveCurrency;
                    if (client->second.currency)
                        return *client->second.currency;
                }
            }
        }
        return o.organization.currency;
    }

    // Takes the first rate that is set, from the narrowest to the widest: this member on this
    // project, the project, the member, the organization. With 8000 on the project and 6000 on the
    // member, work on the project gets 8000 and work without a project gets 6000. A rate record
    // whose rateCents is empty does not end the search.
    static std::optional<qint64> rateFor(
        const OrgState &o, const std::optional<QString> &projectId, const QString &memberId)
    {
        if (projectId) {
            const auto rate = o.rates.find({*projectId, memberId});
            if (rate != o.rates.end() && rate->second.rateCents)
                return rate->second.rateCents;
            const auto project = o.projects.find(*projectId);
            if (project != o.projects.end() && project->second.rateCents)
                return project->second.rateCents;
        }
        // Work billed in another currency takes neither the member's rate nor the default.
        if (currencyFor(o, projectId) != o.organization.currency)
            return std::nullopt;
        const auto member = o.members.find(memberId);
        if (member != o.members.end() && member->second.rateCents)
            return member->second.rateCents;
        return o.organization.defaultRateCents;
    }

    // Finds the live token named by the authorization header, or null. The result points into
    // `tokens`, so it must not be kept across anything that adds a token; process() handles the
    // token exchange before it calls this.
    const TokenRec *bearer(const RecordedRequest &request) const
    {
        const QByteArray header = request.header("authorization");
        if (!header.startsWith("Bearer "))
            return nullptr;
        // "Bearer " is seven characters long.
        const QString token = QString::fromUtf8(header.mid(7));
        for (const TokenRec &rec : tokens) {
            if (rec.token == token && rec.live)
                return &rec;
        }
        return nullptr;
    }

    const MembershipRec *membership(const QString &userId, const QString &orgId) const
    {
        const auto it = memberships.find(userId);
        if (it == memberships.end())
            return nullptr;
        for (const MembershipRec &m : it->second) {
            if (m.orgId == orgId)
                return &m;
        }
        return nullptr;
    }

    // ---- endpoints ----

    Response process(const Request &request, FakeSyncServer &server);
    Response exchange(const RecordedRequest &request);
    Response connectPage(const RecordedRequest &request);
    Response me(const TokenRec &token);
    Response revoke(const TokenRec &token, const QString &tokenId);
    Response pull(OrgState &o, const RecordedRequest &request);
    // Static and free of side effects: pull() and freezePulls() both build their pages here, so a
    // frozen page has the same content as a live one at that revision.
    static SyncPull page(const OrgState &o, qint64 since, qint64 limit);
    Response push(OrgState &o, const QString &memberId, const RecordedRequest &request, FakeSyncServer &server);
    Response createTag(OrgState &o, const RecordedRequest &request, FakeSyncServer &server);
    MutationResult apply(OrgState &o, const QString &callerMember, const Mutation &mutation);
};

namespace {

// Splits first and decodes afterwards, so an id that contains an encoded slash stays one
// component. Empty parts are dropped, which makes "/api/me/" the same as "/api/me".
QStringList pathComponents(const RecordedRequest &request)
{
    QStringList parts;
    for (const QByteArray &part : request.path().split('/')) {
        if (!part.isEmpty())
            parts.append(QUrl::fromPercentEncoding(part));
    }
    return parts;
}

// Decides by method and path alone, without looking at any state. It is called once to record the
// request and again in process(), which also needs the ids from the path.
Route routeOf(const RecordedRequest &request, QString &orgId, QString &tokenId)
{
    const QStringList p = pathComponents(request);
    const QByteArray &m = request.method;
    if (p.size() == 1 && p[0] == u"connect" && m == "GET")
        return Route::Connect;
    if (p.size() < 2 || p[0] != u"api")
        return Route::Unknown;
    if (p.size() == 3 && p[1] == u"auth" && p[2] == u"app-token" && m == "POST")
        return Route::AppToken;
    if (p.size() == 2 && p[1] == u"me" && m == "GET")
        return Route::Me;
    if (p.size() == 3 && p[1] == u"tokens" && m == "DELETE") {
        tokenId = p[2];
        return Route::RevokeToken;
    }
    // The id is filled in before the last component is known to fit, so it means something only
    // together with a route other than Unknown.
    if (p.size() == 4 && p[1] == u"orgs") {
        orgId = p[2];
        if (p[3] == u"sync" && m == "GET")
            return Route::Pull;
        if (p[3] == u"sync" && m == "POST")
            return Route::Push;
        if (p[3] == u"tags" && m == "POST")
            return Route::CreateTag;
        if (p[3] == u"events" && m == "GET")
            return Route::Events;
    }
    return Route::Unknown;
}

} // namespace

// Answers a request and carries out its effect on the state. The checks run from the outside in:
// route, token, organization, membership; the first that fails decides the status. So an unknown
// organization gives 404 even to a user who belongs to none, and an existing one gives 403 to a
// user outside it.
Response FakeSyncServer::Impl::process(const Request &request, FakeSyncServer &server)
{
    QString orgId;
    QString tokenId;
    const Route route = routeOf(request.http, orgId, tokenId);
    if (route == Route::Unknown)
        return Response::error(404, QStringLiteral("No such route."));
    // Comes before the routes that need no token, so even those fail with 401 when the request
    // carries an authorization header.
    if (tokensInvalid && request.http.hasHeader("authorization"))
        return Response::error(401, QStringLiteral("The token is not valid."));
    if (route == Route::AppToken)
        return exchange(request.http);
    if (route == Route::Connect)
        return connectPage(request.http);

    // The sign-in routes are done by now; from here on a live token is required.
    const TokenRec *token = bearer(request.http);
    if (!token)
        return Response::error(401, QStringLiteral("The token is not valid."));
    if (route == Route::Me)
        return me(*token);
    if (route == Route::RevokeToken)
        return revoke(*token, tokenId);

    const auto it = orgs.find(orgId);
    if (it == orgs.end())
        return Response::error(404, QStringLiteral("No such organization."));
    const MembershipRec *member = membership(token->userId, orgId);
    if (!member)
        return Response::error(403, QStringLiteral("You are not a member of this organization."));
    OrgState &o = it->second;
    switch (route) {
    case Route::Pull:
        return pull(o, request.http);
    case Route::Push:
        return push(o, member->memberId, request.http, server);
    case Route::CreateTag:
        return createTag(o, request.http, server);
    // Only marks the answer as a stream. respond() writes the head and registers the connection
    // under this organization.
    case Route::Events: {
        Response r;
        r.contentType = "text/event-stream";
        r.stream = true;
        r.streamOrg = orgId;
        return r;
    }
    default:
        return Response::error(404, QStringLiteral("No such route."));
    }
}

// Stands for a user who approves the sign-in at once: each request makes a new code,
// connect-code-1, connect-code-2 and so on, and redirects to the app's own URL scheme with it.
Response FakeSyncServer::Impl::connectPage(const RecordedRequest &request)
{
    if (!connectUser)
        return Response::error(404, QStringLiteral("No such route."));
    const QUrlQuery query(QString::fromUtf8(request.query()));
    const QString code = QStringLiteral("connect-code-") + QString::number(++connectCodes);
    codes[code] = {*connectUser, std::nullopt};
    QUrlQuery callback;
    // The client's own state goes back to it unchanged in meaning, so it can match the callback to
    // the sign-in it started.
    callback.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    callback.addQueryItem(QStringLiteral("code"), code);
    QUrl target(QStringLiteral("kestrelmoor://auth"));
    target.setQuery(callback);
    Response response {302, QByteArray(), "text/plain"};
    response.location = target.toEncoded();
    return response;
}

// Trades a sign-in code for a new token. A code works once, but a failed try does not use it up:
// after a wrong verifier the same code still succeeds with the right one.
Response FakeSyncServer::Impl::exchange(const RecordedRequest &request)
{
    QJsonObject body;
    try {
        body = parseJsonObject(request.body);
    } catch (const DecodeError &) {
        return Response::error(400, QStringLiteral("The request body is not JSON."));
    }
    const QString code = body.value(QStringLiteral("code")).toString();
    const QString verifier = body.value(QStringLiteral("code_verifier")).toString();
    const auto it = codes.find(code);
    if (code.isEmpty() || it == codes.end() || (it->second.verifier && *it->second.verifier != verifier))
        return Response::error(400, QStringLiteral("The sign-in code is not valid."));
    // Copied before the erase, which destroys the record that holds it.
    const QString userId = it->second.userId;
    codes.erase(it);
    // The secret is a 64-bit random number as 16 hexadecimal digits, padded with zeros on the left
    // so the length stays the same.
    TokenRec rec {makeId("token"),
        QStringLiteral("secret-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')), userId};
    tokens.push_back(rec);
    NewApiToken answer {rec.id, QStringLiteral("Kestrelmoor desktop app"), rec.token};
    return Response::json(200, encodeJsonBytes(answer, KeyStyle::Wire));
}

Response FakeSyncServer::Impl::me(const TokenRec &token)
{
    Me answer;
    answer.user = users.at(token.userId);
    // A user without memberships gets an empty list here, and so an answer with no organizations.
    for (const MembershipRec &m : memberships[token.userId]) {
        const OrgState &o = org(m.orgId);
        answer.orgs.push_back({m.orgId, o.organization.name, m.memberId, m.role, o.organization.currency,
            o.organization.roundAmountsDown});
    }
    return Response::json(200, encodeJsonBytes(answer, KeyStyle::Wire));
}

// The token to revoke may be the one that authorizes the request. A token of another user and one
// already revoked both answer 404, like an id that does not exist.
Response FakeSyncServer::Impl::revoke(const TokenRec &token, const QString &tokenId)
{
    for (TokenRec &rec : tokens) {
        if (rec.id == tokenId && rec.userId == token.userId && rec.live) {
            rec.live = false;
            return Response::json(204, QByteArray());
        }
    }
    return Response::error(404, QStringLiteral("No such token."));
}

// A missing parameter fails the number conversion like a malformed one, so both are mandatory.
Response FakeSyncServer::Impl::pull(OrgState &o, const RecordedRequest &request)
{
    const QUrlQuery query(QString::fromLatin1(request.query()));
    bool sinceOk = false;
    bool limitOk = false;
    const qint64 since = query.queryItemValue(QStringLiteral("since")).toLongLong(&sinceOk);
    const qint64 limit = query.queryItemValue(QStringLiteral("limit")).toLongLong(&limitOk);
    if (!sinceOk || !limitOk || since < 0 || limit <= 0)
        return Response::error(400, QStringLiteral("since and limit must be whole numbers."));

    // Any stamp() moves the revision and so switches the frozen pages off without clearing them. A
    // (since, limit) pair that was not prepared gets a page built now.
    if (o.frozenAt == o.revision) {
        const auto frozen = o.frozenPages.find({since, limit});
        if (frozen != o.frozenPages.end())
            return Response::json(200, frozen->second);
    }
    return Response::json(200, encodeJsonBytes(page(o, since, limit), KeyStyle::Wire));
}

// Collects up to `limit` objects changed after `since`, oldest change first. With objects logged
// under 2, 5, 6 and 9, since 2 and limit 2 give 5 and 6, hasMore and rev 6; the next call, since
// 6, gives 9 and ends with rev 9.
SyncPull FakeSyncServer::Impl::page(const OrgState &o, qint64 since, qint64 limit)
{
    SyncPull page;
    // Puts the list in the answer even when no rate has changed, as an empty list and not as an
    // absent one.
    page.projectRates.emplace();
    // upper_bound leaves out `since` itself, which the client already has.
    auto it = o.log.upper_bound(since);
    qint64 taken = 0;
    qint64 last = since;
    for (; it != o.log.end() && taken < limit; ++it, ++taken) {
        last = it->first;
        const Ref &ref = it->second;
        switch (ref.kind) {
        case Kind::Organization:
            page.organization = o.organization;
            break;
        case Kind::Member:
            page.members.push_back(o.members.at(ref.key));
            break;
        case Kind::Client:
            page.clients.push_back(o.clients.at(ref.key));
            break;
        case Kind::Project:
            page.projects.push_back(o.projects.at(ref.key));
            break;
        case Kind::Task:
            page.tasks.push_back(o.tasks.at(ref.key));
            break;
        case Kind::Tag:
            page.tags.push_back(o.tags.at(ref.key));
            break;
        case Kind::Rate:
            page.projectRates->push_back(o.rates.at({ref.key, ref.key2}));
            break;
        case Kind::Entry:
            // A deleted entry is still in the map with its deletedAt set, so a deletion reaches
            // the client as an ordinary changed record.
            page.timeEntries.push_back(o.entries.at(ref.key));
            break;
        }
    }
    page.hasMore = it != o.log.end();
    // With more to come, the client must go on from the last object it got; the current revision
    // would skip the rest. On the last page max() keeps the position from going back when `since`
    // is ahead of the server: since 12 at revision 9 answers 12.
    page.rev = page.hasMore ? last : std::max(o.revision, since);
    return page;
}

// Judges one mutation and carries it out if it passes. Refusals and locks are tested before
// revisions, so a stale change to a locked entry is rejected and not reported as a conflict. Each
// early return leaves the stored data as it was, because stamp() and the writes come last.
MutationResult FakeSyncServer::Impl::apply(OrgState &o, const QString &callerMember, const Mutation &m)
{
    MutationResult result;
    result.id = m.id;
    const auto refused = refusedEntries.find(m.id);
    const auto existing = o.entries.find(m.id);
    const bool exists = existing != o.entries.end();
    auto reject = [&](const QString &message) {
        result.status = MutationResult::Status::Rejected;
        result.error = message;
        return result;
    };
    // Sends the server's own copy along. It reads `existing`, so it may be called only when the
    // entry exists.
    auto conflict = [&] {
        result.status = MutationResult::Status::Conflict;
        result.entry = existing->second;
        return result;
    };
    if (refused != refusedEntries.end())
        return reject(refused->second);
    if (exists && existing->second.isLocked())
        return reject(QStringLiteral("This entry is locked."));
    const qint64 now = clock();

    if (m.op == Mutation::Op::Delete) {
        if (!exists)
            return result; // applied; there is nothing to delete
        // Tested before baseRev, so a delete repeated after a lost answer succeeds with the old
        // revision and takes no new one.
        if (existing->second.isDeleted()) {
            result.entry = existing->second;
            return result;
        }
        // A delete without a base revision counts as stale.
        if (!m.baseRev || *m.baseRev != existing->second.rev)
            return conflict();
        TimeEntry &e = existing->second;
        e.deletedAt = now;
        e.updatedAt = now;
        e.rev = o.stamp(Kind::Entry, e.id);
        result.entry = e;
        return result;
    }

    if (!m.entry)
        return reject(QStringLiteral("An upsert needs the entry."));
    const EntryWrite &w = *m.entry;
    if (w.endAt && *w.endAt < w.startAt)
        return reject(QStringLiteral("The end is before the start."));
    // An upsert cannot bring a deleted entry back. For an id the server does not know, baseRev is
    // not looked at; a creation sent twice without one ends in a conflict the second time.
    if (exists && (existing->second.isDeleted() || !m.baseRev || *m.baseRev != existing->second.rev))
        return conflict();

    // Works on a copy of the stored entry, so fields that an EntryWrite does not carry keep their
    // values.
    TimeEntry e;
    if (exists) {
        e = existing->second;
    } else {
        e.id = m.id;
        e.memberId = callerMember;
    }
    // Remembered before the write replaces them, for the rate decision below.
    const QString oldMember = e.memberId;
    const std::optional<QString> oldProject = e.projectId;
    if (w.memberId)
        e.memberId = *w.memberId;
    e.projectId = w.projectId;
    // A task is kept only along with a project.
    e.taskId = w.projectId ? w.taskId : std::nullopt;
    e.description = w.description;
    e.startAt = w.startAt;
    e.endAt = w.endAt;
    // An explicit value wins. Without one, a new entry takes the setting of its project, if that
    // is known, and an existing entry keeps what it has.
    if (w.billable)
        e.billable = *w.billable;
    else if (!exists && w.projectId && o.projects.count(*w.projectId))
        e.billable = o.projects.at(*w.projectId).billable;
    e.tagIds = w.tagIds;
    e.localDate = dayKey(e.startAt);
    // Rate and currency are fixed when the entry is created and decided again only when its member
    // or project changes. If a member's rate goes from 6000 to 7000, editing the description of an
    // older entry leaves it at 6000.
    if (!exists || oldMember != e.memberId || oldProject != e.projectId) {
        e.rateCents = rateFor(o, e.projectId, e.memberId);
        e.currency = currencyFor(o, e.projectId);
    }
    e.updatedAt = now;
    e.rev = o.stamp(Kind::Entry, e.id);
    o.entries[e.id] = e;
    result.entry = e;
    return result;
}

// Applies the mutations one after another, with one result for each in the same order. There is no
// rollback: a rejected mutation stops neither the ones before it nor the ones after it. A body
// that does not decode changes nothing.
Response FakeSyncServer::Impl::push(
    OrgState &o, const QString &memberId, const RecordedRequest &request, FakeSyncServer &server)
{
    SyncPush body;
    try {
        body = decodeJson<SyncPush>(request.body, KeyStyle::Wire);
    } catch (const DecodeError &e) {
        return Response::error(400, QStringLiteral("The push does not decode: %1").arg(e.message()));
    }
    const qint64 before = o.revision;
    SyncPushResult answer;
    for (const Mutation &m : body.mutations)
        answer.results.push_back(apply(o, memberId, m));
    // One event for the whole push, carrying the final revision. A push in which nothing was
    // applied anew leaves the revision alone and sends none.
    if (autoEvents && o.revision != before)
        server.sendEvent(o.organization.id);
    return Response::json(200, encodeJsonBytes(answer, KeyStyle::Wire));
}

Response FakeSyncServer::Impl::createTag(OrgState &o, const RecordedRequest &request, FakeSyncServer &server)
{
    // Comes before the body is read, so a refused request gets this status even if its body is
    // malformed.
    if (tagRefusal)
        return Response::error(tagRefusal->first, tagRefusal->second);
    QJsonObject body;
    try {
        body = parseJsonObject(request.body);
    } catch (const DecodeError &) {
        return Response::error(400, QStringLiteral("The request body is not JSON."));
    }
    const QString name = body.value(QStringLiteral("name")).toString().trimmed();
    if (name.isEmpty())
        return Response::error(422, QStringLiteral("A tag needs a name."));
    // Names are unique among live tags: asking again gives the tag there is.
    for (const auto &[id, tag] : o.tags) {
        // Returns the existing tag with its old revision, so repeating a request creates nothing.
        // Case is ignored: "design" finds "Design".
        if (!tag.deletedAt && tag.name.compare(name, Qt::CaseInsensitive) == 0)
            return Response::json(200, encodeJsonBytes(tag, KeyStyle::Wire));
    }
    Tag tag;
    tag.id = makeId("tag");
    tag.name = name;
    tag.rev = o.stamp(Kind::Tag, tag.id);
    o.tags[tag.id] = tag;
    if (autoEvents)
        server.sendEvent(o.organization.id);
    return Response::json(200, encodeJsonBytes(tag, KeyStyle::Wire));
}

// ---- the server ----

FakeSyncServer::FakeSyncServer(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    // More than one connection can be waiting when the signal arrives, so the loop empties the
    // queue.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto connection = std::make_unique<Connection>();
            connection->socket = socket;
            socket->setParent(this);
            Connection *raw = connection.get();
            // The record moves into the list, but its address stays the same, so `raw` remains
            // valid when the vector grows.
            d->connections.push_back(std::move(connection));
            connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readFrom(raw); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    if (!m_server.listen(QHostAddress::LocalHost))
        qFatal("FakeSyncServer: cannot listen on 127.0.0.1");
}

// Closes the sockets while the connection records still exist. As children of this object they
// would otherwise be deleted by the base destructor, after the members are gone.
FakeSyncServer::~FakeSyncServer()
{
    m_server.close();
    for (const auto &connection : d->connections) {
        if (connection->socket)
            connection->socket->abort();
    }
}

// Moves the server to a given port, for example back to the one a client already knows. False
// means the port could not be taken.
bool FakeSyncServer::listenOn(quint16 port)
{
    if (port == m_server.serverPort())
        return true;
    // Tries the port with a second server first, so that a port in use is noticed while the real
    // server is still listening.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, port))
        return false;
    probe.close();
    // Kept for the case that the port is lost between the probe and the second listen; the server
    // then tries to return to its old port.
    const quint16 old = m_server.serverPort();
    m_server.close();
    if (m_server.listen(QHostAddress::LocalHost, port))
        return true;
    (void)m_server.listen(QHostAddress::LocalHost, old);
    return false;
}

namespace {

// Leaves out the map keys, because restoreState() derives them again from the records.
template <typename Map>
QJsonArray recordsOf(const Map &map)
{
    QJsonArray out;
    for (const auto &[key, record] : map)
        out.append(encodeJson(record));
    return out;
}

template <typename T, typename KeyOf>
std::map<std::invoke_result_t<KeyOf, const T &>, T> recordsFrom(const QJsonValue &value, KeyOf keyOf)
{
    std::map<std::invoke_result_t<KeyOf, const T &>, T> out;
    for (const QJsonValue &item : value.toArray()) {
        T record = decodeJson<T>(item.toObject());
        // The key is computed in full before emplace() moves the record. If two records share a
        // key, the first one stays.
        out.emplace(keyOf(record), std::move(record));
    }
    return out;
}

QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

} // namespace

// Saves the accounts, tokens and data that a later server needs to carry on. Sign-in codes,
// faults, recorded requests, refusals, frozen pages, the clock and the zone are not part of it.
QByteArray FakeSyncServer::saveState() const
{
    QJsonObject state;
    state[QStringLiteral("nextId")] = d->nextId;
    state[QStringLiteral("connectCodes")] = d->connectCodes;
    state[QStringLiteral("connectUser")] = optionalText(d->connectUser);
    state[QStringLiteral("users")] = recordsOf(d->users);
    QJsonArray memberships;
    for (const auto &[userId, list] : d->memberships) {
        for (const Impl::MembershipRec &m : list)
            memberships.append(QJsonArray{userId, m.orgId, m.memberId, m.role});
    }
    state[QStringLiteral("memberships")] = memberships;
    QJsonArray tokens;
    for (const Impl::TokenRec &t : d->tokens)
        tokens.append(QJsonArray{t.id, t.token, t.userId, t.live});
    state[QStringLiteral("tokens")] = tokens;
    QJsonArray orgs;
    for (const auto &[orgId, o] : d->orgs) {
        QJsonObject org;
        org[QStringLiteral("organization")] = encodeJson(o.organization);
        org[QStringLiteral("revision")] = o.revision;
        org[QStringLiteral("members")] = recordsOf(o.members);
        org[QStringLiteral("clients")] = recordsOf(o.clients);
        org[QStringLiteral("projects")] = recordsOf(o.projects);
        org[QStringLiteral("tasks")] = recordsOf(o.tasks);
        org[QStringLiteral("tags")] = recordsOf(o.tags);
        org[QStringLiteral("rates")] = recordsOf(o.rates);
        org[QStringLiteral("entries")] = recordsOf(o.entries);
        QJsonArray log;
        // Each row holds the revision, the kind as a number and both keys. `latest` is not saved,
        // since it follows from these rows.
        for (const auto &[rev, ref] : o.log)
            log.append(QJsonArray{rev, int(ref.kind), ref.key, ref.key2});
        org[QStringLiteral("log")] = log;
        orgs.append(org);
    }
    state[QStringLiteral("orgs")] = orgs;
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

// Builds the whole state aside and takes it over only after the last part has been read, so a
// false result leaves the server as it was.
bool FakeSyncServer::restoreState(const QByteArray &bytes)
{
    Impl fresh;
    try {
        const QJsonObject state = parseJsonObject(bytes);
        fresh.nextId = state.value(QStringLiteral("nextId")).toInt();
        fresh.connectCodes = state.value(QStringLiteral("connectCodes")).toInt();
        if (const QJsonValue user = state.value(QStringLiteral("connectUser")); user.isString())
            fresh.connectUser = user.toString();
        fresh.users = recordsFrom<User>(state.value(QStringLiteral("users")), [](const User &u) { return u.id; });
        for (const QJsonValue &item : state.value(QStringLiteral("memberships")).toArray()) {
            const QJsonArray m = item.toArray();
            fresh.memberships[m.at(0).toString()].push_back({m.at(1).toString(), m.at(2).toString(), m.at(3).toString()});
        }
        for (const QJsonValue &item : state.value(QStringLiteral("tokens")).toArray()) {
            const QJsonArray t = item.toArray();
            fresh.tokens.push_back({t.at(0).toString(), t.at(1).toString(), t.at(2).toString(), t.at(3).toBool()});
        }
        for (const QJsonValue &item : state.value(QStringLiteral("orgs")).toArray()) {
            const QJsonObject org = item.toObject();
            Impl::OrgState o;
            o.organization = decodeJson<Organization>(org.value(QStringLiteral("organization")).toObject());
            o.revision = org.value(QStringLiteral("revision")).toInteger();
            o.members = recordsFrom<Member>(org.value(QStringLiteral("members")), [](const Member &m) { return m.id; });
            o.clients = recordsFrom<Client>(org.value(QStringLiteral("clients")), [](const Client &c) { return c.id; });
            o.projects
                = recordsFrom<Project>(org.value(QStringLiteral("projects")), [](const Project &p) { return p.id; });
            o.tasks = recordsFrom<ProjectTask>(
                org.value(QStringLiteral("tasks")), [](const ProjectTask &t) { return t.id; });
            o.tags = recordsFrom<Tag>(org.value(QStringLiteral("tags")), [](const Tag &t) { return t.id; });
            o.rates = recordsFrom<ProjectRate>(org.value(QStringLiteral("rates")),
                [](const ProjectRate &r) { return std::pair{r.projectId, r.memberId}; });
            o.entries
                = recordsFrom<TimeEntry>(org.value(QStringLiteral("entries")), [](const TimeEntry &e) { return e.id; });
            for (const QJsonValue &logged : org.value(QStringLiteral("log")).toArray()) {
                const QJsonArray l = logged.toArray();
                // A missing or non-numeric kind becomes -1 and fails the range check, which has to
                // come before the cast to Kind.
                const int kind = l.at(1).toInt(-1);
                if (kind < int(Kind::Organization) || kind > int(Kind::Entry))
                    return false;
                const Ref ref{Kind(kind), l.at(2).toString(), l.at(3).toString()};
                const qint64 rev = l.at(0).toInteger();
                o.log[rev] = ref;
                o.latest[ref] = rev;
            }
            fresh.orgs.emplace(o.organization.id, std::move(o));
        }
    } catch (...) {
        return false;
    }
    // Taken over field by field, because the rest of the present Impl must survive: open
    // connections, the timer, faults and recorded requests.
    d->nextId = fresh.nextId;
    d->connectCodes = fresh.connectCodes;
    d->connectUser = std::move(fresh.connectUser);
    d->users = std::move(fresh.users);
    d->memberships = std::move(fresh.memberships);
    d->tokens = std::move(fresh.tokens);
    d->orgs = std::move(fresh.orgs);
    // Codes are not saved, and those handed out before belong to the state just replaced.
    d->codes.clear();
    return true;
}

QUrl FakeSyncServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

quint16 FakeSyncServer::port() const
{
    return m_server.serverPort();
}

// Runs each time bytes arrive and returns until the buffer holds a whole request.
void FakeSyncServer::readFrom(Connection *connection)
{
    if (!connection->socket || connection->done)
        return;
    connection->buffer += connection->socket->readAll();
    std::optional<RecordedRequest> http = RecordedRequest::takeFrom(connection->buffer);
    if (!http)
        return;
    Request request;
    request.http = std::move(*http);
    // Every answer says "Connection: close", so bytes after the first request are dropped.
    connection->buffer.clear();
    connection->done = true;
    QString orgId;
    QString tokenId;
    request.route = routeOf(request.http, orgId, tokenId);
    // Recorded before any fault is applied, so requests that fail, stall or get dropped count as
    // well.
    d->requests.push_back(request);
    handle(connection, request);
    // Emitted after handling, so a listener finds the effects of the request in place, unless a
    // fault kept it from being processed.
    emit requestArrived();
}

// Looks for the first fault that fits the route and has no skips left; without one the request is
// answered normally. At most one fault acts on a request.
void FakeSyncServer::handle(Connection *connection, const Request &request)
{
    for (auto it = d->faults.begin(); it != d->faults.end(); ++it) {
        if (it->route != Route::Any && it->route != request.route)
            continue;
        // A request passed over uses up one skip of each fitting fault it meets before one acts.
        // With skip 2, two requests get through and the third is hit.
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        // Copied, because the next step may erase the original.
        const Fault fault = *it;
        if (--it->times <= 0)
            d->faults.erase(it);
        switch (fault.kind) {
        case Fault::Kind::Status:
            answer(connection, fault.status,
                messageBody(fault.message.isEmpty() ? QStringLiteral("The server failed.") : fault.message));
            return;
        case Fault::Kind::RawBody:
            answer(connection, fault.status, fault.body);
            return;
        case Fault::Kind::Stall:
            // Nothing is written and nothing is applied yet; both happen in releaseStalled().
            d->stalled.push_back({connection, request});
            return;
        case Fault::Kind::Drop:
            // The request has no effect on the data, unlike ApplyThenDrop, where it takes effect
            // and only the answer is lost.
            connection->socket->disconnectFromHost();
            return;
        case Fault::Kind::ApplyThenDrop: {
            const Response ignored = d->process(request, *this);
            if (!ignored.stream)
                connection->socket->disconnectFromHost();
            else
                connection->socket->abort();
            return;
        }
        }
    }
    respond(connection, request);
}

// The request is processed even when the client has hung up, so a stalled push that is released
// late still changes the data. Only the answer is left out.
void FakeSyncServer::respond(Connection *connection, const Request &request)
{
    const Response response = d->process(request, *this);
    if (!connection->socket)
        return;
    if (response.stream) {
        // A stream has no known length, so it is chunked, and each event later goes out as a chunk
        // of its own.
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                          "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        connection->socket->write(head);
        connection->socket->flush();
        // From here on events and keep-alives for this organization reach the connection.
        connection->streamOrg = response.streamOrg;
        return;
    }
    answer(connection, response.status, response.body, response.contentType, response.location);
}

// Writes a complete answer and closes the connection once the queued bytes are out.
void FakeSyncServer::answer(
    Connection *connection, int status, const QByteArray &body, const QByteArray &contentType, const QByteArray &location)
{
    QTcpSocket *socket = connection->socket;
    if (!socket)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    // A 204 has no body, so the headers that describe one are left out too.
    if (status != 204)
        head += "Content-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (!location.isEmpty())
        head += "Location: " + location + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (status != 204)
        socket->write(body);
    socket->disconnectFromHost();
}

// ---- accounts ----

FakeSyncServer::Account FakeSyncServer::addAccount(const QString &name, const QString &orgName)
{
    // The order follows the needs of the calls: the member refers to the user and the
    // organization, and the token to the user.
    Account account;
    account.userId = addUser(name);
    account.orgId = addOrganization(orgName);
    account.memberId = addMember(account.orgId, account.userId, name, QStringLiteral("owner"));
    account.token = issueToken(account.userId);
    return account;
}

QString FakeSyncServer::addUser(const QString &name, const QString &email, const QString &timezone)
{
    User user;
    user.id = d->makeId("user");
    user.name = name;
    // An email left empty is made from the name in lower case without spaces, so "Test User"
    // becomes "testuser" at the example domain.
    user.email = email.isEmpty() ? name.toLower().remove(u' ') + QStringLiteral("@example.com") : email;
    user.timezone = timezone;
    d->users[user.id] = user;
    return user.id;
}

QString FakeSyncServer::addOrganization(const QString &name, const QString &currency)
{
    Organization organization;
    organization.id = d->makeId("org");
    organization.name = name;
    organization.currency = currency;
    // Creates the state first, because setOrganization() throws for an organization it does not
    // find. The call after it gives the organization its first revision, which puts it into pulls.
    d->orgs[organization.id].organization = organization;
    setOrganization(organization);
    return organization.id;
}

QString FakeSyncServer::addMember(
    const QString &orgId, const std::optional<QString> &userId, const QString &name, const QString &role)
{
    // Called only for its exception: an unknown organization fails before an id is used up or a
    // membership is written.
    d->org(orgId);
    Member member;
    member.id = d->makeId("member");
    member.userId = userId;
    member.name = name;
    member.role = role;
    // A member without a user appears in the data, but nobody can sign in as them.
    if (userId) {
        member.email = d->users.at(*userId).email;
        d->memberships[*userId].push_back({orgId, member.id, role});
    }
    putMember(orgId, member);
    return member.id;
}

// The id must be one that addUser() returned, since me() looks the user up with at().
FakeSyncServer::Token FakeSyncServer::issueToken(const QString &userId)
{
    Impl::TokenRec rec {d->makeId("token"),
        QStringLiteral("secret-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')), userId};
    d->tokens.push_back(rec);
    return {rec.id, rec.token};
}

// Passing no user turns the connect page off again.
void FakeSyncServer::approveConnectPage(const std::optional<QString> &userId)
{
    d->connectUser = userId;
}

// Adding a code that is already there replaces it, along with its user and verifier.
void FakeSyncServer::addSignInCode(const QString &code, const QString &userId, const std::optional<QString> &verifier)
{
    d->codes[code] = {userId, verifier};
}

std::vector<FakeSyncServer::Token> FakeSyncServer::liveTokens(const QString &userId) const
{
    std::vector<Token> live;
    for (const Impl::TokenRec &rec : d->tokens) {
        if (rec.userId == userId && rec.live)
            live.push_back({rec.id, rec.token});
    }
    return live;
}

// Works by id alone, without the check of the owner that the endpoint makes. An unknown id changes
// nothing.
void FakeSyncServer::revokeToken(const QString &tokenId)
{
    for (Impl::TokenRec &rec : d->tokens) {
        if (rec.id == tokenId)
            rec.live = false;
    }
}

// Leaves the tokens themselves alone, so they work again as soon as this is switched off.
void FakeSyncServer::setTokensInvalid(bool invalid)
{
    d->tokensInvalid = invalid;
}

// ---- data ----

namespace {

// Puts the revision into the record before storing it, so the map and the returned copy agree.
template <class R> R stored(std::map<QString, R> &map, R record, qint64 rev)
{
    record.rev = rev;
    map[record.id] = record;
    return record;
}

} // namespace

// Replaces the whole record; the revision in the argument is ignored in favour of a new one. The
// organization must exist already.
Organization FakeSyncServer::setOrganization(const Organization &organization)
{
    Impl::OrgState &o = d->org(organization.id);
    o.organization = organization;
    o.organization.rev = o.stamp(Kind::Organization, organization.id);
    if (d->autoEvents)
        sendEvent(organization.id);
    return o.organization;
}

// Each of these methods replaces a whole record under its id, or adds it. The stamp has to come
// before stored(), which takes the record over by move. The kind must belong to the map named
// beside it, because page() uses the kind to choose the map it reads.
#define KESTREL_FAKE_PUT(Type, method, mapName, kind)                                                                  \
    Type FakeSyncServer::method(const QString &orgId, Type record)                                                     \
    {                                                                                                                  \
        Impl::OrgState &o = d->org(orgId);                                                                             \
        const qint64 rev = o.stamp(kind, record.id);                                                                   \
        Type result = stored(o.mapName, std::move(record), rev);                                                       \
        if (d->autoEvents)                                                                                             \
            sendEvent(orgId);                                                                                          \
        return result;                                                                                                 \
    }

KESTREL_FAKE_PUT(Member, putMember, members, Kind::Member)
KESTREL_FAKE_PUT(Client, putClient, clients, Kind::Client)
KESTREL_FAKE_PUT(Project, putProject, projects, Kind::Project)
KESTREL_FAKE_PUT(ProjectTask, putTask, tasks, Kind::Task)
KESTREL_FAKE_PUT(Tag, putTag, tags, Kind::Tag)
#undef KESTREL_FAKE_PUT

ProjectRate FakeSyncServer::putRate(const QString &orgId, ProjectRate rate)
{
    // A rate has no id of its own; project and member form its key in the map and in the log
    // alike.
    Impl::OrgState &o = d->org(orgId);
    rate.rev = o.stamp(Kind::Rate, rate.projectId, rate.memberId);
    o.rates[{rate.projectId, rate.memberId}] = rate;
    if (d->autoEvents)
        sendEvent(orgId);
    return rate;
}

// Stores the entry as given: the rules of apply() on locks, revisions and refusals are not
// consulted, and rate, currency and local date are not worked out. They are the caller's to fill
// in.
TimeEntry FakeSyncServer::putEntry(const QString &orgId, TimeEntry entry)
{
    Impl::OrgState &o = d->org(orgId);
    entry.rev = o.stamp(Kind::Entry, entry.id);
    o.entries[entry.id] = entry;
    if (d->autoEvents)
        sendEvent(orgId);
    return entry;
}

TimeEntry FakeSyncServer::changeEntry(
    const QString &orgId, const QString &entryId, const std::function<void(TimeEntry &)> &change)
{
    Impl::OrgState &o = d->org(orgId);
    // A copy, and at() throws for an unknown entry before anything has changed.
    TimeEntry entry = o.entries.at(entryId);
    // Set before the callback runs, so the callback can choose another time.
    entry.updatedAt = d->clock();
    change(entry);
    // Put back in case the callback changed it, so the result replaces this entry and does not
    // become a second one.
    entry.id = entryId;
    return putEntry(orgId, entry);
}

// Only marks the entry. It stays in the map under a new revision, and that is how clients learn of
// the deletion.
TimeEntry FakeSyncServer::deleteEntry(const QString &orgId, const QString &entryId)
{
    const qint64 now = d->clock();
    return changeEntry(orgId, entryId, [now](TimeEntry &e) { e.deletedAt = now; });
}

// Counts as a change like any other: the entry gets a new revision and appears in the next pull.
TimeEntry FakeSyncServer::lockEntry(const QString &orgId, const QString &entryId)
{
    const qint64 now = d->clock();
    return changeEntry(orgId, entryId, [now](TimeEntry &e) { e.lockedAt = now; });
}

void FakeSyncServer::refuseChangesOf(const QString &entryId, const QString &message)
{
    d->refusedEntries[entryId] = message;
}

void FakeSyncServer::allowChangesOf(const QString &entryId)
{
    d->refusedEntries.erase(entryId);
}

// Without a status the refusal is lifted; the message then plays no part.
void FakeSyncServer::refuseTagCreation(std::optional<int> status, const QString &message)
{
    if (status)
        d->tagRefusal = std::pair {*status, message};
    else
        d->tagRefusal.reset();
}

// ---- reading the state ----

void FakeSyncServer::freezePulls(const QString &orgId, qint64 limit)
{
    // Walks the organization as a client would, from since 0 on, and keeps each encoded page. With
    // 250 objects logged under 1 to 250 and limit 100, that makes pages for since 0, 100 and 200.
    // The limit must be positive, or `since` would not advance.
    Impl::OrgState &o = d->org(orgId);
    o.frozenPages.clear();
    o.frozenAt = o.revision;
    qint64 since = 0;
    for (;;) {
        const SyncPull page = Impl::page(o, since, limit);
        o.frozenPages.emplace(std::pair(since, limit), encodeJsonBytes(page, KeyStyle::Wire));
        if (!page.hasMore)
            return;
        since = page.rev;
    }
}

qint64 FakeSyncServer::revision(const QString &orgId) const
{
    return d->org(orgId).revision;
}

// Deleted entries are found too, with their deletedAt set.
std::optional<TimeEntry> FakeSyncServer::entry(const QString &orgId, const QString &entryId) const
{
    const Impl::OrgState &o = d->org(orgId);
    const auto it = o.entries.find(entryId);
    if (it == o.entries.end())
        return std::nullopt;
    return it->second;
}

// The order is that of the ids as text, so "entry-10" comes before "entry-2".
std::vector<TimeEntry> FakeSyncServer::liveEntries(const QString &orgId) const
{
    std::vector<TimeEntry> entries;
    for (const auto &[id, e] : d->org(orgId).entries) {
        if (!e.isDeleted())
            entries.push_back(e);
    }
    return entries;
}

std::vector<TimeEntry> FakeSyncServer::allEntries(const QString &orgId) const
{
    std::vector<TimeEntry> entries;
    for (const auto &[id, e] : d->org(orgId).entries)
        entries.push_back(e);
    return entries;
}

std::optional<Tag> FakeSyncServer::tag(const QString &orgId, const QString &tagId) const
{
    const Impl::OrgState &o = d->org(orgId);
    const auto it = o.tags.find(tagId);
    if (it == o.tags.end())
        return std::nullopt;
    return it->second;
}

// Includes tags that are marked as deleted.
std::vector<Tag> FakeSyncServer::tags(const QString &orgId) const
{
    std::vector<Tag> tags;
    for (const auto &[id, t] : d->org(orgId).tags)
        tags.push_back(t);
    return tags;
}

Organization FakeSyncServer::organization(const QString &orgId) const
{
    return d->org(orgId).organization;
}

std::optional<Member> FakeSyncServer::member(const QString &orgId, const QString &memberId) const
{
    const Impl::OrgState &o = d->org(orgId);
    const auto it = o.members.find(memberId);
    if (it == o.members.end())
        return std::nullopt;
    return it->second;
}

// ---- the live stream ----

void FakeSyncServer::sendEvent(const QString &orgId, std::optional<qint64> rev)
{
    // A test may announce a revision other than the current one; the data is not touched by it.
    const qint64 value = rev ? *rev : revision(orgId);
    sendEventLine(orgId, "data: {\"rev\":" + QByteArray::number(value) + '}');
}

void FakeSyncServer::sendEventLine(const QString &orgId, const QByteArray &line)
{
    // The empty line ends the event.
    const QByteArray event = line + "\n\n";
    for (const auto &connection : d->connections) {
        if (connection->socket && connection->streamOrg == orgId) {
            // A chunk starts with its size in hexadecimal. For revision 7 the line has 15 bytes
            // and the event 17, so the chunk begins with "11".
            connection->socket->write(QByteArray::number(event.size(), 16) + "\r\n" + event + "\r\n");
            connection->socket->flush();
        }
    }
}

// An empty organization id means the streams of all organizations.
void FakeSyncServer::endEventStreams(const QString &orgId)
{
    for (const auto &connection : d->connections) {
        if (connection->socket && !connection->streamOrg.isEmpty()
            && (orgId.isEmpty() || connection->streamOrg == orgId)) {
            // The chunk of size zero ends the body properly, so the client sees a finished answer
            // and not a broken one.
            connection->socket->write("0\r\n\r\n");
            connection->socket->disconnectFromHost();
            // Takes the connection off the list of streams at once, before its socket has finished
            // closing, so no later event is written after the end.
            connection->streamOrg.clear();
        }
    }
}

int FakeSyncServer::openEventStreams(const QString &orgId) const
{
    int open = 0;
    for (const auto &connection : d->connections) {
        // Asks for the connected state as well, since a socket may still exist while it is
        // closing.
        if (connection->socket && connection->socket->state() == QAbstractSocket::ConnectedState
            && !connection->streamOrg.isEmpty() && (orgId.isEmpty() || connection->streamOrg == orgId))
            ++open;
    }
    return open;
}

bool FakeSyncServer::waitForEventStreams(int count, int timeoutMs, const QString &orgId) const
{
    // Runs the event loop while it waits, which also lets the server accept and answer. More
    // streams than asked for are enough too.
    return QTest::qWaitFor([&] { return openEventStreams(orgId) >= count; }, timeoutMs);
}

void FakeSyncServer::setAutoEvents(bool on)
{
    d->autoEvents = on;
}

void FakeSyncServer::setKeepAlive(std::chrono::milliseconds interval)
{
    // The timer is made and connected once; further calls only change its interval, so keep-alives
    // do not double.
    if (!d->keepAlive) {
        d->keepAlive = new QTimer(this);
        connect(d->keepAlive, &QTimer::timeout, this, [this] {
            // A line that begins with a colon is a comment in an event stream: it keeps the
            // connection busy without giving the client an event.
            const QByteArray event = QByteArrayLiteral(": keep-alive\n\n");
            for (const auto &connection : d->connections) {
                if (connection->socket && !connection->streamOrg.isEmpty()) {
                    connection->socket->write(QByteArray::number(event.size(), 16) + "\r\n" + event + "\r\n");
                    connection->socket->flush();
                }
            }
        });
    }
    // An interval of zero or less stops the keep-alives.
    if (interval.count() > 0)
        d->keepAlive->start(interval);
    else
        d->keepAlive->stop();
}

// ---- faults ----

void FakeSyncServer::inject(Fault fault)
{
    d->faults.push_back(std::move(fault));
}

// An empty message is replaced by a general one when the fault fires.
void FakeSyncServer::failNext(int status, Route route, const QString &message, int skip)
{
    Fault fault;
    fault.kind = Fault::Kind::Status;
    fault.route = route;
    fault.status = status;
    fault.message = message;
    fault.skip = skip;
    inject(fault);
}

// The body goes out exactly as given, so it can be JSON that does not parse or has the wrong
// shape.
void FakeSyncServer::answerNextWith(int status, const QByteArray &body, Route route, int skip)
{
    Fault fault;
    fault.kind = Fault::Kind::RawBody;
    fault.route = route;
    fault.status = status;
    fault.body = body;
    fault.skip = skip;
    inject(fault);
}

void FakeSyncServer::stallNext(Route route, int skip)
{
    Fault fault;
    fault.kind = Fault::Kind::Stall;
    fault.route = route;
    fault.skip = skip;
    inject(fault);
}

// With times 2 and skip 1, the first fitting request is answered, the next two are dropped and the
// fourth is answered again.
void FakeSyncServer::dropNext(Route route, int times, int skip)
{
    Fault fault;
    fault.kind = Fault::Kind::Drop;
    fault.route = route;
    fault.times = times;
    fault.skip = skip;
    inject(fault);
}

// Produces the case where the client cannot tell whether its request took effect, although it did.
void FakeSyncServer::applyThenDropNext(Route route, int times, int skip)
{
    Fault fault;
    fault.kind = Fault::Kind::ApplyThenDrop;
    fault.route = route;
    fault.times = times;
    fault.skip = skip;
    inject(fault);
}

// Requests that are already stalled stay held until releaseStalled().
void FakeSyncServer::clearFaults()
{
    d->faults.clear();
}

// Answers the held requests in the order they came. It goes straight to respond(), so faults are
// not applied to them a second time.
void FakeSyncServer::releaseStalled()
{
    std::vector<Impl::Stalled> held;
    // Empties the member list first, so the loop runs over a list that nothing else changes.
    held.swap(d->stalled);
    for (const Impl::Stalled &s : held)
        respond(s.connection, s.request);
}

int FakeSyncServer::stalledCount() const
{
    return int(d->stalled.size());
}

bool FakeSyncServer::waitForStalled(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return stalledCount() >= count; }, timeoutMs);
}

// ---- clock and zone ----

void FakeSyncServer::setClock(std::function<qint64()> clock)
{
    // The function must be callable, since it is called for each mutation that passes the first
    // checks.
    d->clock = std::move(clock);
}

qint64 FakeSyncServer::now() const
{
    return d->clock();
}

// Affects days worked out from now on; entries already stored keep their local date.
void FakeSyncServer::setZone(const QTimeZone &zone)
{
    d->zone = zone;
}

QString FakeSyncServer::dayKey(qint64 instant) const
{
    return d->dayKey(instant);
}

// ---- requests ----

const std::vector<FakeSyncServer::Request> &FakeSyncServer::requests() const
{
    // Refers to the live list, which grows with each request, so a reference to an element does
    // not last across the event loop.
    return d->requests;
}

// Route::Any counts everything, including requests to paths the server does not know.
int FakeSyncServer::requestCount(Route route) const
{
    int n = 0;
    for (const Request &r : d->requests) {
        if (route == Route::Any || r.route == route)
            ++n;
    }
    return n;
}

void FakeSyncServer::clearRequests()
{
    d->requests.clear();
}

// Counts from the last clearRequests(), so requests that arrived before the call also count
// towards the number.
bool FakeSyncServer::waitForRequests(int count, Route route, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return requestCount(route) >= count; }, timeoutMs);
}
