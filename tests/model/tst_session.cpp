// Sessions against the fake team server: starting from stored credentials,
// the database file, a database that does not open, the account refresh,
// the browser sign-in, sign-out, and a session ended by the server.
#include "ModelFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

class ModelSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void startsFromStoredCredentials()
    {
        ModelHarness h;
        const auto account = h.server.addAccount();
        const TimeEntry onServer = h.server.putEntry(account.orgId, localEntry(QStringLiteral("e1"), account.memberId));
        h.store->stored = h.credentialsOf(account);
        auto model = h.makeModel();
        QVERIFY(!model->isSignedIn());

        awaitTask(model->restore());
        QVERIFY(model->isSignedIn());
        QCOMPARE(*model->credentials(), *h.store->stored);
        QCOMPARE(model->memberId(), account.memberId);
        QCOMPARE(model->db()->path(),
                 QDir(h.dataFolder()).filePath(QStringLiteral("127.0.0.1-%1/%2-%3.sqlite")
                                                   .arg(h.server.port())
                                                   .arg(account.userId, account.orgId)));
        QVERIFY(model->api() && model->engine());

        // The first round pulls the catalog and the entry into the mirrors.
        QTRY_COMPARE(model->syncStatus().kind, SyncStatus::Kind::Synced);
        QTRY_VERIFY(model->catalog().organization.has_value());
        QCOMPARE(model->catalog().organization->id, account.orgId);
        QCOMPARE(model->currency(), QStringLiteral("EUR"));
        QTRY_COMPARE(model->recents().size(), size_t(1));
        QCOMPARE(model->recents().front().id, onServer.id);
        QVERIFY(h.server.waitForEventStreams(1));
        // The account came back unchanged: nothing written to the store.
        QTRY_COMPARE(h.server.requestCount(Route::Me), 2);
        QTest::qWait(20);
        QCOMPARE(h.store->saves, 0);
    }

    void withoutStoredCredentialsOrWithABadAddressNoSessionStarts()
    {
        ModelHarness h;
        auto model = h.makeModel();
        awaitTask(model->restore());
        QVERIFY(!model->isSignedIn());
        QVERIFY(!model->credentials());

        const auto account = h.server.addAccount();
        Credentials bad = h.credentialsOf(account);
        bad.server = QStringLiteral("http://bad host");
        h.store->stored = bad;
        awaitTask(model->restore());
        QVERIFY(!model->isSignedIn());
        QVERIFY(!model->credentials());
        QVERIFY(!model->toast());
        QVERIFY(!QDir(h.dataFolder()).exists());
    }

    void aDatabaseThatDoesNotOpenShowsANotice()
    {
        ModelHarness h;
        const auto account = h.server.addAccount();
        const Credentials credentials = h.credentialsOf(account);
        auto model = h.makeModel();
        const int requests = h.server.requestCount();
        const QString path = model->databasePath(credentials);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();

        model->activate(credentials);
        QVERIFY(!model->isSignedIn());
        QVERIFY(!model->credentials());
        QVERIFY(model->toast());
        QVERIFY2(model->toast()->message.startsWith(QStringLiteral("Couldn't open the local database: ")),
                 qPrintable(model->toast()->message));
        QVERIFY(model->toast()->message.size() > QStringLiteral("Couldn't open the local database: ").size());
        QCOMPARE(h.clock->durations(Wait::ToastDismissal), std::vector<qint64>({4000}));
        QCOMPARE(h.server.requestCount(), requests);
        // The file is left as it was.
        QCOMPARE(QFileInfo(path).size(), qint64(4096));
    }

    void signingOutRemovesADatabaseThatDidNotOpen()
    {
        ModelHarness h;
        const auto account = h.server.addAccount();
        const Credentials credentials = h.credentialsOf(account);
        h.store->stored = credentials;
        auto model = h.makeModel();
        const QString path = model->databasePath(credentials);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
            QFile garbage(path + suffix);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(4096, 'x'));
        }
        awaitTask(model->restore());
        QVERIFY(!model->isSignedIn());
        QVERIFY(model->toast()->message.startsWith(QStringLiteral("Couldn't open the local database: ")));

        awaitTask(model->signOut());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        QVERIFY(!h.store->stored);

        // The next sign-in of the account starts on a new file.
        h.browserSignsIn(*model, account.userId);
        awaitTask(model->signIn(h.server.url().toString()));
        QVERIFY(model->isSignedIn());
        QCOMPARE(model->db()->path(), path);
    }

    void theDataFolderIsTheUsersAlone()
    {
        ModelHarness h;
        const auto account = h.server.addAccount();
        QVERIFY(QDir().mkpath(h.dataFolder()));
        QVERIFY(QFile::setPermissions(h.dataFolder(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther));
        auto model = h.makeModel();
        model->activate(h.credentialsOf(account));
        QVERIFY(model->isSignedIn());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        for (const QString &path : {h.dataFolder(), QFileInfo(model->db()->path()).absolutePath(), model->db()->path()})
            QVERIFY2(!(QFileInfo(path).permissions() & others), qPrintable(path));
    }

    void theDatabasePathNamesOneFileInsideTheDataFolder_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("orgId");
        QTest::addColumn<QString>("relative");
        QTest::newRow("host") << "https://time.example.com" << "u1" << "o1" << "time.example.com/u1-o1.sqlite";
        QTest::newRow("port") << "https://time.example.com:8443" << "u1" << "o1"
                              << "time.example.com-8443/u1-o1.sqlite";
        QTest::newRow("no host") << "nonsense" << "u1" << "o2" << "server/u1-o2.sqlite";
        QTest::newRow("second org") << "http://127.0.0.1:8080" << "u1" << "o2" << "127.0.0.1-8080/u1-o2.sqlite";
        QTest::newRow("slashes and dots") << "https://a.example" << "../../etc" << "x/y"
                                          << "a.example/..%2F..%2Fetc-x%2Fy.sqlite";
        QTest::newRow("dot dot") << "https://a.example" << ".." << ".." << "a.example/..-...sqlite";
        QTest::newRow("ipv6") << "http://[::1]:3000" << "u1" << "o1" << "%3A%3A1-3000/u1-o1.sqlite";
    }
    void theDatabasePathNamesOneFileInsideTheDataFolder()
    {
        QFETCH(QString, server);
        QFETCH(QString, userId);
        QFETCH(QString, orgId);
        QFETCH(QString, relative);
        ModelHarness h;
        auto model = h.makeModel();
        Credentials c;
        c.server = server;
        c.me.user.id = userId;
        c.orgId = orgId;
        QCOMPARE(model->databasePath(c), QDir(h.dataFolder()).absoluteFilePath(relative));
    }

    void aChangedAccountIsStoredAndAnUnchangedOneIsNot()
    {
        ModelHarness h;
        const auto account = h.server.addAccount();
        h.store->stored = h.credentialsOf(account);
        // The account joins a second organization after the credentials were stored.
        const QString other = h.server.addOrganization(QStringLiteral("Beta"));
        h.server.addMember(other, account.userId, QStringLiteral("Ada"));
        auto model = h.makeModel();
        QSignalSpy credentials(model.get(), &AppModel::credentialsChanged);
        awaitTask(model->restore());
        QTRY_COMPARE(h.store->saves, 1);
        QCOMPARE(model->credentials()->me.orgs.size(), size_t(2));
        QCOMPARE(*h.store->stored, *model->credentials());
        QCOMPARE(credentials.count(), 2); // the session's, then the refresh's
        // The session stays with its member and organization.
        QCOMPARE(model->credentials()->orgId, account.orgId);
        QCOMPARE(model->memberId(), account.memberId);
    }

    // The old session runs on while a sign-in stores its account; the old
    // session's account refresh answering meanwhile must not be stored over it.
    void aSignInsStoredAccountOutlastsTheOldSessionsRefresh()
    {
        ModelHarness h;
        const auto old = h.server.addAccount();
        h.store->stored = h.credentialsOf(old);
        const QString other = h.server.addOrganization(QStringLiteral("Beta"));
        h.server.addMember(other, old.userId, QStringLiteral("Ada"));
        const auto next = h.server.addAccount(QStringLiteral("Bea"), QStringLiteral("Corp"));
        h.server.stallNext(Route::Me);
        h.store->delay = std::chrono::milliseconds(300);
        auto model = h.makeModel();
        awaitTask(model->restore());
        QVERIFY(h.server.waitForStalled(1));

        auto signIn = model->completeSignIn(h.server.url(), next.token.id, next.token.token);
        QTRY_COMPARE(h.store->saves, 1); // the sign-in's save is under way
        h.server.releaseStalled();
        awaitTask(std::move(signIn));
        QTest::qWait(700); // room for a late write of the old account to land

        QVERIFY(h.store->stored);
        QCOMPARE(h.store->stored->me.user.id, next.userId);
        QCOMPARE(h.store->stored->orgId, next.orgId);
        QCOMPARE(model->credentials()->orgId, next.orgId);
    }

    void aRefreshFailingOtherwiseChangesNothing()
    {
        ModelHarness h;
        const auto account = h.server.addAccount();
        h.store->stored = h.credentialsOf(account);
        h.server.failNext(500, Route::Me);
        auto model = h.makeModel();
        awaitTask(model->restore());
        QTRY_COMPARE(model->syncStatus().kind, SyncStatus::Kind::Synced);
        QVERIFY(h.server.requestCount(Route::Me) >= 1);
        QVERIFY(!model->sessionEnded());
        QVERIFY(!model->toast());
        QCOMPARE(h.store->saves, 0);
    }

    // Every 401 the model hears of ends the session the same way, keeping
    // the credentials, the local data and local editing.
    void a401EndsTheSessionButKeepsTheData_data()
    {
        QTest::addColumn<int>("route");
        QTest::newRow("sync round") << int(Route::Pull);
        QTest::newRow("live stream") << int(Route::Events);
        QTest::newRow("account refresh") << int(Route::Me);
    }
    void a401EndsTheSessionButKeepsTheData()
    {
        QFETCH(int, route);
        ModelHarness h;
        const auto account = h.server.addAccount();
        h.store->stored = h.credentialsOf(account);
        h.server.failNext(401, Route(route));
        auto model = h.makeModel();
        QSignalSpy ended(model.get(), &AppModel::sessionEndedChanged);
        awaitTask(model->restore());
        QTRY_VERIFY(model->sessionEnded());
        QCOMPARE(model->syncStatus(), SyncStatus::failed(QStringLiteral("Signed out by the server. Sign in again.")));
        QVERIFY(!model->liveConnected());
        QVERIFY(model->isSignedIn());
        QVERIFY(model->credentials());
        QVERIFY(h.store->stored);

        // Local editing goes on; syncing waits. A round that was under way
        // when the 401 came ends without another request.
        QTRY_VERIFY(!model->syncTaskActive());
        const int pulls = h.server.requestCount(Route::Pull);
        const int streams = h.server.requestCount(Route::Events);
        writeLocally(*model, localEntry(QStringLiteral("local"), account.memberId));
        QTRY_VERIFY(model->pendingIds().contains(QStringLiteral("local")));
        model->requestSync();
        QVERIFY(!model->syncTaskActive());
        model->reconnect();
        model->handleWake();
        QCoreApplication::sendPostedEvents(model.get());
        QVERIFY(!model->syncTaskActive());
        QVERIFY(!model->liveConnected());
        QTRY_COMPARE(h.server.openEventStreams(), 0);
        h.credentialsOf(account); // one exchange with the server: a stream asked for meanwhile would be there
        QCOMPARE(h.server.requestCount(Route::Events), streams);
        QCOMPARE(h.server.requestCount(Route::Pull), pulls);
        // A second 401 of the same session changes nothing.
        model->endSessionByServer();
        QCOMPARE(ended.count(), 1);

        // Signing in again resumes on the same file, with the change still queued.
        const QString path = model->db()->path();
        h.browserSignsIn(*model, account.userId);
        awaitTask(model->signIn(h.server.url().toString()));
        QVERIFY(!model->sessionEnded());
        QCOMPARE(model->db()->path(), path);
        QTRY_VERIFY(h.server.entry(account.orgId, QStringLiteral("local")).has_value());
        QTRY_VERIFY(model->pendingIds().isEmpty());
    }

    // A 401 of the stream or the account refresh may come while a round is
    // on its way: the round applies the answer it waits for and asks nothing more.
    void aRoundUnderWayWhenTheServerEndsTheSessionSendsNothingMore()
    {
        ModelHarness h;
        const auto account = h.server.addAccount();
        h.store->stored = h.credentialsOf(account);
        auto model = h.makeModel();
        awaitTask(model->restore());
        QTRY_VERIFY(!model->syncTaskActive());
        h.server.stallNext(Route::Push);
        writeLocally(*model, localEntry(QStringLiteral("local"), account.memberId));
        model->requestSync();
        QVERIFY(h.server.waitForStalled(1));
        const int pulls = h.server.requestCount(Route::Pull);

        model->endSessionByServer();
        h.server.releaseStalled();
        QTRY_VERIFY(!model->syncTaskActive());
        QCOMPARE(h.server.requestCount(Route::Pull), pulls);
        QCOMPARE(model->syncStatus(), SyncStatus::failed(QStringLiteral("Signed out by the server. Sign in again.")));
        // The answer that was on its way is applied: the change is not sent twice.
        QTRY_VERIFY(model->pendingIds().isEmpty());
        QVERIFY(h.server.entry(account.orgId, QStringLiteral("local")).has_value());
    }

    void signInThroughTheBrowser()
    {
        ModelHarness h;
        const auto account = h.server.addAccount();
        const QString second = h.server.addOrganization(QStringLiteral("Second"));
        h.server.addMember(second, account.userId, QStringLiteral("Ada"));
        auto model = h.makeModel();
        h.browserSignsIn(*model, account.userId);
        QSignalSpy webSignIn(model.get(), &AppModel::webSignInChanged);

        awaitTask(model->signIn(QStringLiteral("127.0.0.1:%1").arg(h.server.port())));
        QCOMPARE(h.opened.size(), size_t(1));
        const QUrl page = h.opened.front();
        QCOMPARE(page.path(), QStringLiteral("/connect"));
        const auto items = QUrlQuery(page).queryItems();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].first, QStringLiteral("challenge"));
        QCOMPARE(items[1].first, QStringLiteral("state"));
        QCOMPARE(items[2].first, QStringLiteral("device"));
        QCOMPARE(items[2].second, QStringLiteral("Test Machine"));

        QVERIFY(!model->webSignIn());
        QCOMPARE(webSignIn.count(), 2);
        QVERIFY(model->isSignedIn());
        // The first organization of the account.
        QCOMPARE(model->credentials()->orgId, account.orgId);
        QCOMPARE(model->credentials()->server, h.server.url().toString());
        QCOMPARE(*h.store->stored, *model->credentials());
        QCOMPARE(h.server.liveTokens(account.userId).size(), size_t(2));
        QTRY_COMPARE(model->syncStatus().kind, SyncStatus::Kind::Synced);
    }

    // Without a keyring the sign-in works all the same, and the person is
    // told, once per start, that it won't outlast the application.
    void aSignInNoKeyringKeepsIsToldOnce()
    {
        ModelHarness h;
        h.store->available = false;
        // A toast lasts 40 ms at the test clock's pace: a busy machine could
        // see it gone before the test looks.
        h.clock->speedupFor[Wait::ToastDismissal] = 0.01;
        const auto account = h.server.addAccount();
        auto model = h.makeModel();
        QSignalSpy notKept(model.get(), &AppModel::credentialsNotKeptChanged);
        h.browserSignsIn(*model, account.userId);
        awaitTask(model->signIn(h.server.url().toString()));
        QVERIFY(model->isSignedIn());
        QTRY_VERIFY(model->credentialsNotKept());
        QCOMPARE(notKept.count(), 1);
        QVERIFY(model->toast());
        QCOMPARE(model->toast()->message, AppModel::credentialsNotKeptText());
        QTRY_COMPARE(model->syncStatus().kind, SyncStatus::Kind::Synced);

        // A sign-in again: the store still fails, and nothing more is said.
        model->setToast(std::nullopt);
        awaitTask(model->signOut());
        h.browserSignsIn(*model, account.userId, QStringLiteral("code-2"));
        awaitTask(model->signIn(h.server.url().toString()));
        QTRY_COMPARE(h.store->saves, 2);
        QVERIFY(model->isSignedIn());
        QVERIFY(model->credentialsNotKept());
        QVERIFY(!model->toast() || model->toast()->message != AppModel::credentialsNotKeptText());

        // The keyring comes back: the next save keeps the sign-in.
        h.store->available = true;
        awaitTask(model->signOut());
        h.browserSignsIn(*model, account.userId, QStringLiteral("code-3"));
        awaitTask(model->signIn(h.server.url().toString()));
        QTRY_VERIFY(!model->credentialsNotKept());
        QVERIFY(h.store->stored);
    }

    void anAccountWithoutOrganizationIsRefused()
    {
        ModelHarness h;
        const QString user = h.server.addUser(QStringLiteral("Loner"));
        auto model = h.makeModel();
        h.browserSignsIn(*model, user);
        const std::optional<APIError> error = [&]() -> std::optional<APIError> {
            try {
                awaitTask(model->signIn(h.server.url().toString()));
            } catch (const APIError &e) {
                return e;
            }
            return std::nullopt;
        }();
        QVERIFY(error);
        QCOMPARE(error->text(), QStringLiteral("This account isn't in an organization yet."));
        QVERIFY(h.server.liveTokens(user).empty());
        QCOMPARE(h.store->saves, 0);
        QVERIFY(!model->credentials());
        QVERIFY(!model->webSignIn());
    }

    void aCancelledSignInLeavesTheSessionAlone()
    {
        ModelHarness h;
        const auto account = h.server.addAccount();
        h.store->stored = h.credentialsOf(account);
        auto model = h.makeModel();
        awaitTask(model->restore());
        const Credentials before = *model->credentials();

        h.browser = [&model](const QUrl &) { model->webSignIn()->cancel(); };
        QVERIFY_THROWS_EXCEPTION(BrowserSignIn::Cancelled, awaitTask(model->signIn(h.server.url().toString())));
        QVERIFY(!model->webSignIn());
        QVERIFY(model->isSignedIn());
        QCOMPARE(*model->credentials(), before);
        QCOMPARE(*h.store->stored, before);

        // A refused address is thrown before anything starts.
        QVERIFY_THROWS_EXCEPTION(APIError, awaitTask(model->signIn(QStringLiteral("ftp://x"))));
        QCOMPARE(h.opened.size(), size_t(1));

        // A second sign-in while one waits takes its place; the first one ends as cancelled.
        h.browser = nullptr;
        std::exception_ptr first;
        auto firstAttempt = [](AppModel *m, QString address, std::exception_ptr *out) -> QCoro::Task<void> {
            try {
                co_await m->signIn(address);
            } catch (...) {
                *out = std::current_exception();
            }
        };
        firstAttempt(model.get(), h.server.url().toString(), &first);
        QVERIFY(model->webSignIn());
        h.browserSignsIn(*model, account.userId, QStringLiteral("code-2"));
        awaitTask(model->signIn(h.server.url().toString()));
        QTRY_VERIFY(first);
        QVERIFY_THROWS_EXCEPTION(BrowserSignIn::Cancelled, std::rethrow_exception(first));
        QVERIFY(!model->webSignIn());
    }

    void signOutRevokesTheTokenAndRemovesTheFiles_data()
    {
        QTest::addColumn<bool>("serverFails");
        QTest::newRow("revoked") << false;
        QTest::newRow("revocation fails") << true;
    }
    void signOutRevokesTheTokenAndRemovesTheFiles()
    {
        QFETCH(bool, serverFails);
        ModelHarness h;
        const auto account = h.server.addAccount();
        h.store->stored = h.credentialsOf(account);
        auto model = h.makeModel();
        awaitTask(model->restore());
        QTRY_COMPARE(model->syncStatus().kind, SyncStatus::Kind::Synced);
        writeLocally(*model, localEntry(QStringLiteral("unsynced"), account.memberId));
        const QString path = model->db()->path();
        QVERIFY(QFile::exists(path));
        // Another account's file in the same folder stays.
        const QString neighbour = QFileInfo(path).absolutePath() + QStringLiteral("/other-org.sqlite");
        QFile(neighbour).open(QIODevice::WriteOnly);
        if (serverFails)
            h.server.failNext(500, Route::RevokeToken);

        model->setDraft(EntryDraft {QStringLiteral("keep me")});
        awaitTask(model->signOut());
        QCOMPARE(h.server.requestCount(Route::RevokeToken), 1);
        QCOMPARE(h.server.liveTokens(account.userId).empty(), !serverFails);
        QVERIFY(!model->isSignedIn());
        QVERIFY(!model->credentials());
        QVERIFY(!model->sessionEnded());
        QVERIFY(!h.store->stored);
        QCOMPARE(h.store->removes, 1);
        for (const char *suffix : {"", "-wal", "-shm"})
            QVERIFY2(!QFile::exists(path + QLatin1String(suffix)), suffix);
        QVERIFY(QFile::exists(neighbour));
        QVERIFY(model->pendingIds().isEmpty());
        QCOMPARE(model->draft().description, QStringLiteral("keep me"));

        // Signed out already: nothing to revoke, still safe.
        awaitTask(model->signOut());
        QCOMPARE(h.server.requestCount(Route::RevokeToken), 1);
        QCOMPARE(h.store->removes, 2);
    }

    // The revocation hangs at the server; meanwhile the person signs in
    // again (the server had ended the session). When the revocation is let
    // go, the sign-out of the old session leaves the new one alone.
    void aSignOutOutlastedByASignInLeavesTheNewSessionAlone()
    {
        ModelHarness h;
        const auto first = h.server.addAccount(QStringLiteral("Ada"), QStringLiteral("Acme"));
        const auto second = h.server.addAccount(QStringLiteral("Bea"), QStringLiteral("Beta"));
        h.store->stored = h.credentialsOf(first);
        auto model = h.makeModel();
        awaitTask(model->restore());
        QTRY_COMPARE(model->syncStatus().kind, SyncStatus::Kind::Synced);

        h.server.stallNext(Route::RevokeToken);
        auto signingOut = model->signOut();
        QVERIFY(h.server.waitForStalled(1));
        h.browserSignsIn(*model, second.userId);
        awaitTask(model->signIn(h.server.url().toString()));
        QCOMPARE(model->credentials()->orgId, second.orgId);
        writeLocally(*model, localEntry(QStringLiteral("new"), second.memberId));
        const QString path = model->db()->path();

        h.server.releaseStalled();
        awaitTask(std::move(signingOut));
        QVERIFY(model->isSignedIn());
        QCOMPARE(model->credentials()->orgId, second.orgId);
        QCOMPARE(h.store->stored->orgId, second.orgId);
        QCOMPARE(h.store->removes, 0);
        QVERIFY(QFile::exists(path));
        QVERIFY(model->fetchEntry(QStringLiteral("new")));
    }

    // The round of the old session is held at the server while the person
    // signs out and into another organization; when it is let go, nothing
    // of it shows in the new session.
    void aStalledRoundOfAnOldSessionLandsNowhere()
    {
        ModelHarness h;
        const auto first = h.server.addAccount(QStringLiteral("Ada"), QStringLiteral("Acme"));
        const auto second = h.server.addAccount(QStringLiteral("Bea"), QStringLiteral("Beta"));
        h.store->stored = h.credentialsOf(first);
        // The account changed since it was stored, so its refresh would store it
        // again: that refresh is held at the server too.
        h.server.addMember(h.server.addOrganization(QStringLiteral("Gamma")), first.userId, QStringLiteral("Ada"));
        h.server.stallNext(Route::Me);
        auto model = h.makeModel();
        awaitTask(model->restore());
        QVERIFY(h.server.waitForStalled(1));
        QTRY_COMPARE(model->syncStatus().kind, SyncStatus::Kind::Synced);

        // A change that the server refuses, pushed in a round held at the server.
        writeLocally(*model, localEntry(QStringLiteral("old"), first.memberId));
        h.server.refuseChangesOf(QStringLiteral("old"), QStringLiteral("Nope."));
        h.server.stallNext(Route::Push);
        model->requestSync();
        QVERIFY(h.server.waitForStalled(2));
        const QString oldPath = model->db()->path();

        awaitTask(model->signOut());
        // Aborted by the sign-out, the old round ends now, between the two sessions.
        QTest::qWait(50);
        QCOMPARE(model->syncStatus(), SyncStatus::idle());
        QVERIFY(!model->toast());
        QVERIFY(!model->syncTaskActive());
        h.browserSignsIn(*model, second.userId);
        awaitTask(model->signIn(h.server.url().toString()));
        QCOMPARE(model->credentials()->orgId, second.orgId);
        QTRY_COMPARE(model->syncStatus().kind, SyncStatus::Kind::Synced);
        QTRY_VERIFY(!model->syncTaskActive());
        const SyncStatus settled = model->syncStatus();
        QSignalSpy status(model.get(), &AppModel::syncStatusChanged);
        QSignalSpy toast(model.get(), &AppModel::toastChanged);
        QSignalSpy ended(model.get(), &AppModel::sessionEndedChanged);
        QSignalSpy credentials(model.get(), &AppModel::credentialsChanged);
        const int saves = h.store->saves;

        h.server.releaseStalled();
        QTest::qWait(300);
        QCOMPARE(status.count(), 0);
        QCOMPARE(model->syncStatus(), settled);
        QCOMPARE(toast.count(), 0);
        QVERIFY(!model->toast());
        QCOMPARE(ended.count(), 0);
        QVERIFY(model->refused().isEmpty());
        // The old file stays gone: nothing of the old round wrote to it.
        QVERIFY(!QFile::exists(oldPath));
        QVERIFY(!QFile::exists(oldPath + QStringLiteral("-wal")));
        QVERIFY(model->db()->path() != oldPath);
        QCOMPARE(credentials.count(), 0);
        QCOMPARE(h.store->saves, saves);
        QCOMPARE(h.store->stored->orgId, second.orgId);
        QCOMPARE(model->credentials()->orgId, second.orgId);
    }
};

QTEST_GUILESS_MAIN(ModelSessionTest)
#include "tst_session.moc"
