// Sessions: restoring the stored one, starting one from credentials,
// tearing it down, the database file, the account refresh, the observations,
// the browser sign-in and sign-out.
#include "model/AppModel.h"

#include "server/BrowserSignIn.h"
#include "store/EntryStore.h"
#include "store/SyncEngine.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>

#include <deque>

namespace {

// A name part made of an id or a host: every character outside letters,
// digits and "-._~" is percent-encoded, so it can hold no "/" and no other
// surprise, while the plain ids the server makes keep their own names.
QString fileNamePart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

// ---- the credential store, one write after the other ----

struct AppModel::CredentialWrites {
    struct Write {
        std::optional<Credentials> credentials; // absent: remove the item
        std::shared_ptr<QPromise<void>> done;
    };
    std::deque<Write> queue;
    bool running = false;
    QFuture<void> last; // finishes with the newest queued write
};

QCoro::Task<void> AppModel::runCredentialWrites(QPointer<AppModel> model, std::shared_ptr<CredentialWrites> writes,
                                                std::shared_ptr<CredentialStore> store)
{
    writes->running = true;
    while (!writes->queue.empty()) {
        CredentialWrites::Write write = std::move(writes->queue.front());
        writes->queue.pop_front();
        // A failed write never stops the model, which keeps its values in
        // memory; a save that did not take is only told to the person.
        const bool saving = write.credentials.has_value();
        bool kept = true;
        try {
            if (saving)
                kept = co_await store->save(std::move(*write.credentials));
            else
                co_await store->remove();
        } catch (...) {
            kept = false;
        }
        if (saving && model)
            model->noteCredentialsKept(kept);
        write.done->finish();
    }
    writes->running = false;
}

QString AppModel::credentialsNotKeptText()
{
    return QStringLiteral("No keyring answered, so your sign-in won't be kept after you quit Kestrelmoor.");
}

void AppModel::noteCredentialsKept(bool kept)
{
    // Told before the session starts, when it is a sign-in's save: the
    // signed-in window then shows the notice from its first moment.
    if (m_credentialsNotKept == !kept)
        return;
    m_credentialsNotKept = !kept;
    emit credentialsNotKeptChanged();
    if (m_credentialsNotKept && !std::exchange(m_toldCredentialsNotKept, true))
        showNotice(credentialsNotKeptText());
}

void AppModel::queueCredentialWrite(std::optional<Credentials> credentials)
{
    if (!m_credentialWrites)
        m_credentialWrites = std::make_shared<CredentialWrites>();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_credentialWrites->last = done->future();
    m_credentialWrites->queue.push_back({std::move(credentials), std::move(done)});
    if (!m_credentialWrites->running)
        runCredentialWrites(this, m_credentialWrites, m_env.credentialStore);
}

QCoro::Task<void> AppModel::credentialWritesDone()
{
    // Every promise is finished by the writer, never cancelled.
    if (!m_credentialWrites)
        co_return;
    const QFuture<void> last = m_credentialWrites->last;
    if (last.isValid() && !last.isFinished())
        co_await last;
}

// ---- restoring ----

QCoro::Task<void> AppModel::restore()
{
    return restoreFrom(this, m_env.credentialStore, m_generation);
}

QCoro::Task<void> AppModel::restoreFrom(QPointer<AppModel> model, std::shared_ptr<CredentialStore> store,
                                        quint64 generation)
{
    std::optional<Credentials> stored;
    try {
        stored = co_await store->load();
    } catch (...) {
    }
    // A sign-in or sign-out while the store was answering has the last word.
    if (!model || !stored || !model->isCurrent(generation) || model->m_credentials)
        co_return;
    model->activate(*stored);
}

// ---- starting and stopping ----

QString AppModel::databasePath(const Credentials &credentials) const
{
    const QUrl server(credentials.server);
    const QString host = server.isValid() ? server.host() : QString();
    QString folder = host.isEmpty() ? QStringLiteral("server") : fileNamePart(host);
    if (server.isValid() && server.port() != -1)
        folder += u'-' + QString::number(server.port());
    const QString file =
        fileNamePart(credentials.me.user.id) + u'-' + fileNamePart(credentials.orgId) + QStringLiteral(".sqlite");

    // Encoding leaves no "/" in either part; what is left to catch are
    // names like "." or "..", which would step out of their folder.
    const QString root = QDir::cleanPath(QDir(m_env.dataFolder).absolutePath());
    const QString path = QDir::cleanPath(root + u'/' + folder + u'/' + file);
    const QString inside = path.startsWith(root + u'/') ? path.mid(root.size() + 1) : QString();
    if (inside.count(u'/') != 1 || inside != folder + u'/' + file)
        throw DatabaseError(QStringLiteral("The database of this account would lie outside the data folder."));
    return path;
}

void AppModel::activate(const Credentials &credentials)
{
    teardown();
    m_unopenedCredentials.reset();

    const QUrl server(credentials.server, QUrl::StrictMode);
    if (!server.isValid() || server.isEmpty() || server.isRelative())
        return;

    // The data folder of an older version may be readable by others; the
    // database makes the folders it creates private itself.
    if (QFileInfo(m_env.dataFolder).isDir())
        QFile::setPermissions(m_env.dataFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    LocalDatabase db;
    try {
        db = LocalDatabase::open(databasePath(credentials));
    } catch (...) {
        m_unopenedCredentials = credentials;
        showNotice(QStringLiteral("Couldn't open the local database: ") + describe(std::current_exception()));
        return;
    }

    const APIClient client = APIClient(server, credentials.token, credentials.orgId).withTimeouts(m_env.timeouts);
    const std::optional<Membership> membership = credentials.membership();
    m_sessionMemberId = membership ? membership->memberId : QString();

    setCredentials(credentials);
    m_db = db;
    emit dbChanged();
    m_api = client;
    emit apiChanged();
    // The engine's copy shares the client's requests in flight, so teardown aborts them too.
    m_engine = std::make_shared<SyncEngine>(db, std::make_shared<APIClient>(client));
    m_engine->setPageSize(pageSize);
    m_engine->setPushBatch(pushBatch);
    m_engine->setSecrets({credentials.token});
    emit engineChanged();

    const quint64 generation = m_generation;
    startObservations(db, m_sessionMemberId);
    startLive();
    startPathMonitor();
    requestSync();
    refreshMe(this, generation);
    retryPendingLoop(this, m_env.clock, generation);
}

void AppModel::teardown()
{
    // From here on every coroutine of the session finds itself stale.
    ++m_generation;

    for (Observation &observation : m_observations)
        observation.stop();
    m_observations.clear();
    cancelLive();
    m_liveTask.reset();
    m_syncTask.reset();
    QObject::disconnect(m_pathMonitor);
    m_pathMonitor = {};
    if (m_api)
        m_api->cancelRequests();
    // Closing waits for the transactions already handed to the database's
    // worker; later ones of an abandoned round fail. Nothing of this session
    // writes to its file after this line.
    if (m_db) {
        try {
            m_db->close();
        } catch (...) {
            // Only thrown on the wrong thread or inside a write, neither of
            // which the model does; the last copy released closes it anyway.
        }
    }

    m_db.reset();
    emit dbChanged();
    m_engine.reset();
    emit engineChanged();
    m_api.reset();
    emit apiChanged();
    m_sessionMemberId.clear();

    assign(m_catalog, Catalog(), &AppModel::catalogChanged);
    assign(m_running, std::optional<TimeEntry>(), &AppModel::runningChanged);
    assign(m_recents, std::vector<TimeEntry>(), &AppModel::recentsChanged);
    m_recentUse = Typeahead::Recents();
    emit recentUseChanged();
    assign(m_quickEntryPins, QHash<QString, QString>(), &AppModel::quickEntryPinsChanged);
    assign(m_pendingIds, QSet<QString>(), &AppModel::pendingIdsChanged);
    assign(m_refused, QHash<QString, QString>(), &AppModel::refusedChanged);
    setLiveConnected(false);
    setSyncStatus(SyncStatus::idle());
}

void AppModel::handleWake()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isSignedIn() && !m_sessionEnded) {
                startLive();
                requestSync();
            }
        },
        Qt::QueuedConnection);
}

// ---- the account refresh ----

QCoro::Task<void> AppModel::refreshMe(QPointer<AppModel> model, quint64 generation)
{
    if (!model || !model->isCurrent(generation) || !model->m_api || !model->m_credentials)
        co_return;
    const APIClient api = *model->m_api;
    const Credentials kept = *model->m_credentials;
    const quint64 signInSaves = model->m_signInSaves;

    std::optional<Me> fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await api.me();
    } catch (...) {
        failure = std::current_exception();
    }
    // An answer for a session that is gone changes nothing: not the next
    // session's credentials, not the store that sign-out emptied.
    if (!model || !model->isCurrent(generation))
        co_return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const APIError &error) {
            if (error.kind() == APIError::Kind::Unauthorized)
                model->endSessionByServer();
        } catch (...) {
        }
        co_return;
    }
    // A sign-in storing its account meanwhile replaces this session: its
    // account, not this one's, is what the next launch must find.
    if (*fetched == kept.me || model->m_signInSaves != signInSaves)
        co_return;
    Credentials updated = kept;
    updated.me = *fetched;
    model->setCredentials(updated);
    model->queueCredentialWrite(updated);
}

// ---- observations ----

void AppModel::startObservations(const LocalDatabase &db, const QString &memberId)
{
    const quint64 generation = m_generation;
    // Each apply step checks the generation too: a value already posted when
    // the session was torn down must not land in the next one.
    const auto apply = [this, generation](auto store) {
        return [this, generation, store](const auto &value) {
            if (isCurrent(generation))
                store(value);
        };
    };

    m_observations.push_back(db.observe([](Db &d) { return LocalDatabase::loadCatalog(d); }, this,
                                        apply([this](const Catalog &value) {
                                            assign(m_catalog, value, &AppModel::catalogChanged);
                                        })));
    m_observations.push_back(db.observe([memberId](Db &d) { return EntryStore::runningEntry(d, memberId); }, this,
                                        apply([this](const std::optional<TimeEntry> &value) {
                                            assign(m_running, value, &AppModel::runningChanged);
                                        })));
    m_observations.push_back(db.observe([memberId](Db &d) { return EntryStore::distinctRecent(d, memberId, 10); },
                                        this, apply([this](const std::vector<TimeEntry> &value) {
                                            assign(m_recents, value, &AppModel::recentsChanged);
                                        })));
    m_observations.push_back(db.observe([memberId](Db &d) { return EntryStore::recentEntries(d, memberId, 400); },
                                        this, apply([this](const std::vector<TimeEntry> &value) {
                                            m_recentUse = Typeahead::recents(value);
                                            emit recentUseChanged();
                                        })));
    m_observations.push_back(db.observe([](Db &d) { return EntryStore::pendingIds(d); }, this,
                                        apply([this](const QSet<QString> &value) {
                                            assign(m_pendingIds, value, &AppModel::pendingIdsChanged);
                                        })));
    m_observations.push_back(db.observe([](Db &d) { return EntryStore::pendingErrors(d); }, this,
                                        apply([this](const QHash<QString, QString> &value) {
                                            assign(m_refused, value, &AppModel::refusedChanged);
                                        })));
}

// ---- sign-in ----

QCoro::Task<void> AppModel::signIn(QString address)
{
    const QUrl server = APIClient::normalizeServer(address);
    const BrowserSignIn::PKCE pkce = BrowserSignIn::makePKCE();
    const QString state = BrowserSignIn::makeState();
    const QString device = BrowserSignIn::deviceName(m_env.computerName());

    // One sign-in at a time: one still waiting gives way to this one.
    if (m_webSignIn)
        m_webSignIn->cancel();
    QPointer<AppModel> self(this);
    QPointer<WebSignIn> attempt(new WebSignIn(m_env.openBrowser, this));
    setWebSignIn(attempt);

    std::exception_ptr failure;
    try {
        const QUrl page = BrowserSignIn::connectPage(server, pkce.challenge, state, device);
        const QString callback = co_await attempt->start(page);
        const QString code = BrowserSignIn::parseCallback(callback, state);
        const NewApiToken token = co_await APIClient::exchange(server, code, pkce.verifier);
        if (!self)
            throw BrowserSignIn::Cancelled();
        co_await self->completeSignIn(server, token.id, token.token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only this attempt's own field: a newer sign-in may have taken it.
    if (self && self->m_webSignIn == attempt)
        self->setWebSignIn(nullptr);
    if (attempt)
        attempt->deleteLater();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> AppModel::completeSignIn(QUrl server, QString tokenId, QString token)
{
    QPointer<AppModel> self(this);
    const APIClient client = APIClient(server, token).withTimeouts(m_env.timeouts);
    const Me me = co_await client.me();
    if (me.orgs.empty()) {
        try {
            co_await client.revokeToken(tokenId);
        } catch (...) {
        }
        throw APIError::server(0, QStringLiteral("This account isn't in an organization yet."));
    }
    if (!self)
        throw BrowserSignIn::Cancelled();

    Credentials credentials;
    credentials.server = server.toString();
    credentials.token = token;
    credentials.tokenId = tokenId;
    credentials.orgId = me.orgs.front().orgId;
    credentials.me = me;
    ++self->m_signInSaves;
    self->queueCredentialWrite(credentials);
    co_await self->credentialWritesDone();
    if (!self)
        throw BrowserSignIn::Cancelled();

    self->setSessionEnded(false);
    self->activate(credentials);
}

// ---- sign-out ----

QCoro::Task<void> AppModel::signOut()
{
    QPointer<AppModel> self(this);
    if (m_api && m_credentials) {
        const APIClient api = *m_api;
        const QString tokenId = m_credentials->tokenId;
        const quint64 generation = m_generation;
        try {
            co_await api.revokeToken(tokenId);
        } catch (...) {
            // Offline, or a token the server already ended: signing out goes on.
        }
        // A sign-in that completed meanwhile has the last word: this sign-out
        // belonged to the session it replaced, and must not end the new one
        // nor remove its credentials and files.
        if (!self || !self->isCurrent(generation))
            co_return;
    }

    // The session's file, and one that did not open (damaged, or of a newer
    // version): without its removal every later sign-in would meet it again.
    QStringList paths;
    for (const std::optional<Credentials> *account : {&self->m_credentials, &self->m_unopenedCredentials}) {
        if (!*account)
            continue;
        try {
            const QString path = self->databasePath(**account);
            if (!paths.contains(path))
                paths.append(path);
        } catch (...) {
            // A path outside the data folder is never removed.
        }
    }
    // Teardown closes the database after its last transaction: the files
    // are removed only once nothing of the session can write to them.
    self->teardown();
    self->m_unopenedCredentials.reset();
    self->queueCredentialWrite(std::nullopt);
    self->setCredentials(std::nullopt);
    self->setSessionEnded(false);
    for (const QString &path : std::as_const(paths)) {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
    }
    co_await self->credentialWritesDone();
}
