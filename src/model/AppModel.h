#pragma once

// The one object that holds the running application's state on the main
// thread: the signed-in session (credentials, local database, server client,
// sync engine), the mirrors of the database that the views show, the sync and
// live-stream state, the entry being composed, the toast and the shared
// clock. Views read its getters and redraw on the matching <field>Changed
// signal, which is emitted only when the value really changed (db, engine,
// api and recentUse announce every assignment).
//
// Work that belongs to a session (observations, the account refresh, the
// retry loop, the live loop, the sync task) holds the session's generation
// number and drops whatever it finishes after that session was torn down, so
// nothing of an old session ever lands in the next one.

#include "domain/Catalog.h"
#include "domain/Days.h"
#include "domain/Durations.h"
#include "domain/ProjectColor.h"
#include "domain/TimeEntry.h"
#include "domain/Typeahead.h"
#include "model/ModelClock.h"
#include "model/ModelTypes.h"
#include "model/Reachability.h"
#include "server/APIClient.h"
#include "server/Credentials.h"
#include "server/WebSignIn.h"
#include "store/LocalDatabase.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SyncEngine;
class TagCreation;
class UndoManager;

class AppModel : public QObject {
    Q_OBJECT

public:
    // The outside effects the model reaches through seams of its own. A field
    // left empty gets the production piece (production() fills them all).
    struct Environment {
        std::shared_ptr<ModelClock> clock;
        std::shared_ptr<CredentialStore> credentialStore;
        std::shared_ptr<Reachability> reachability;
        WebSignIn::BrowserOpener openBrowser;
        // This computer's name for the token the server issues at sign-in.
        std::function<QString()> computerName;
        // Where the local databases live: <XDG_DATA_HOME>/Kestrelmoor by default.
        QString dataFolder;
        // "weekStartOverride" is kept here; the default is the application's QSettings.
        std::shared_ptr<QSettings> settings;
        // Silences after which server requests give up.
        APIClient::Timeouts timeouts;

        // The secret service, QNetworkInformation (followed once
        // reachability->watchSystem() is called), the system browser, the
        // user's data folder and settings.
        static Environment production();
    };

    // How long the model waits for what; the values the application uses.
    static constexpr std::chrono::milliseconds syncDelay {120};
    static constexpr std::chrono::milliseconds retryInterval {60'000};
    static constexpr std::chrono::milliseconds firstReconnectDelay {1'000};
    static constexpr std::chrono::milliseconds longestReconnectDelay {8'000};
    static constexpr double noticeSeconds = 4;
    static constexpr double undoToastSeconds = 8;
    static constexpr double afterHoverSeconds = 3;
    // Page size and push batch of the session's sync engine.
    static constexpr qint64 pageSize = 5000;
    static constexpr qint64 pushBatch = 500;

    // Starts the clock. Nothing is restored until restore() is called.
    explicit AppModel(Environment environment = Environment::production(), QObject *parent = nullptr);
    ~AppModel() override;

    // ---- observable fields ----

    const std::optional<Credentials> &credentials() const { return m_credentials; }
    bool sessionEnded() const { return m_sessionEnded; }
    // The session's database; absent without a session.
    const std::optional<LocalDatabase> &db() const { return m_db; }
    const std::shared_ptr<SyncEngine> &engine() const { return m_engine; }
    const std::optional<APIClient> &api() const { return m_api; }
    const Catalog &catalog() const { return m_catalog; }
    const std::optional<TimeEntry> &running() const { return m_running; }
    const std::vector<TimeEntry> &recents() const { return m_recents; }
    // Recently used project and tag ids, most recent first.
    const Typeahead::Recents &recentUse() const { return m_recentUse; }
    const QSet<QString> &pendingIds() const { return m_pendingIds; }
    // Entry id -> the server's refusal of its pending change.
    const QHash<QString, QString> &refused() const { return m_refused; }
    const SyncStatus &syncStatus() const { return m_syncStatus; }
    bool liveConnected() const { return m_liveConnected; }
    const std::optional<Toast> &toast() const { return m_toast; }
    // The secret store did not keep the last credentials written (no keyring
    // answers): the sign-in lasts only until the application quits. The
    // person is told once per start, by a notice.
    bool credentialsNotKept() const { return m_credentialsNotKept; }
    static QString credentialsNotKeptText();
    const EntryDraft &draft() const { return m_draft; }
    const std::optional<QString> &draftElapsedError() const { return m_draftElapsedError; }
    // Normalised "@" token of the quick-entry line -> the project chosen for it.
    const QHash<QString, QString> &quickEntryPins() const { return m_quickEntryPins; }
    // The shared clock: whole seconds since 1970, written each second while
    // the tick runs. Paused, it is read afresh (silently: nowChanged comes
    // once, when the tick resumes).
    qint64 now() const { return m_tickPaused && !m_clockFrozen ? pausedNow() : m_now; }
    // A server address brought by a connect link, for the sign-in screen.
    const std::optional<QString> &pendingServer() const { return m_pendingServer; }
    // The browser sign-in in progress: the application hands it the callback
    // URLs it receives (deliver) or cancels it.
    WebSignIn *webSignIn() const { return m_webSignIn; }
    const std::optional<CalendarReveal> &calendarReveal() const { return m_calendarReveal; }

    // What the views and the shell may set.
    void setToast(std::optional<Toast> toast);
    void setDraft(EntryDraft draft);
    void setDraftElapsedError(std::optional<QString> error);
    void setQuickEntryPins(QHash<QString, QString> pins);
    void setPendingServer(std::optional<QString> server);
    void setCalendarReveal(std::optional<CalendarReveal> reveal);

    // ---- plain state ----

    // The first weekday chosen in the settings; negative: none.
    int weekStartOverride() const;
    void setWeekStartOverride(int weekday);
    // While frozen the clock leaves `now` alone and currentSecond() returns it.
    bool clockFrozen() const { return m_clockFrozen; }
    void setClockFrozen(bool frozen) { m_clockFrozen = frozen; }
    // Tests and a frozen clock set the shared second directly.
    void setNow(qint64 second);
    // With `onDemand` the second tick runs only while something holds the
    // clock (a window that shows seconds, while on screen): closed to the
    // tray, the views wait instead of following every second. Off (the
    // default) it always runs.
    void setTickOnDemand(bool onDemand);
    // `holder` shows seconds (true) or no longer does. The first hold
    // resumes a paused tick at once: nowChanged is announced with the
    // current second before anything paints.
    void holdClock(const void *holder, bool held);
    // The second tick runs: nowChanged comes each second.
    bool ticking() const { return !m_tickPaused; }
    // The token of the undo action the visible toast offers; absent for a notice.
    const std::shared_ptr<UndoToken> &toastToken() const { return m_toastToken; }
    // The token of the undoable edit registered last, while anything holds it.
    std::shared_ptr<UndoToken> lastUndoToken() const { return m_lastUndoToken.lock(); }
    const Environment &environment() const { return m_env; }
    // A sync task exists: it waits for its first round or runs rounds.
    bool syncTaskActive() const { return m_syncTask.has_value(); }

    // ---- derived values ----

    // Credentials stored and the session's database open.
    bool isSignedIn() const { return m_credentials.has_value() && m_db.has_value(); }
    // The organization's currency, else the current membership's, else "USD".
    QString currency() const;
    bool roundAmountsDown() const;
    // A client exists and the status is neither offline nor failed.
    bool isOnline() const;
    // The system clock in whole seconds (`now` while the clock is frozen):
    // up to a second ahead of `now`, for checks that must not lag behind.
    qint64 currentSecond() const;
    // 0 = Sunday: the override, else the user's, else Monday.
    int weekStart() const;
    // Day arithmetic in the user's zone, else the system's.
    Days days() const;
    // The day key of `now()` in `days()`, made anew only when the clock
    // leaves the day it was made for (or the zone changes).
    QString todayKey() const;
    // The member whose entries the session shows and writes: the current
    // membership's member when the session started (a later account refresh
    // does not move an open session to another member); without a session,
    // that of the stored credentials; "" when there is none.
    QString memberId() const;

    // ---- session ----

    // Loads the stored credentials and starts their session. A sign-in that
    // completes meanwhile wins: the loaded credentials are then dropped.
    QCoro::Task<void> restore();
    // Tears down any session and starts one for `credentials`; on a bad
    // address or a database that does not open, no session runs.
    void activate(const Credentials &credentials);
    // Stops the current session: its work is abandoned, its requests
    // aborted, its database closed, the mirrors emptied.
    void teardown();
    // The session's database file: <data folder>/<host>[-<port>]/<user>-<org>.sqlite,
    // every part encoded so that it names one file inside the data folder.
    // Throws DatabaseError if the path would still leave the data folder.
    QString databasePath(const Credentials &credentials) const;
    // The machine woke up: restart the live stream and sync when signed in.
    void handleWake();

    // ---- sign-in and sign-out ----

    // The browser sign-in: the connect page, the callback, the token
    // exchange, the account, then a new session. Throws the error to show
    // (APIError, BrowserSignIn::CallbackError) or BrowserSignIn::Cancelled.
    QCoro::Task<void> signIn(QString address);
    QCoro::Task<void> completeSignIn(QUrl server, QString tokenId, QString token);
    // Revokes the token (failures ignored), tears the session down, deletes
    // the stored credentials and removes the session's database files.
    QCoro::Task<void> signOut();

    // ---- sync and live stream ----

    // The only way into syncing; never waits. Requests while a sync task
    // exists cost at most one further round.
    void requestSync();
    // Where every 401 ends up: the session is marked ended and the live
    // stream stops; credentials, local data and local editing stay.
    void endSessionByServer();
    // (Re)starts the live loop on the session's client.
    void startLive();
    // Follows the reachability seam for the session.
    void startPathMonitor();
    // The network came back: restart the stream and sync when it is down.
    void reconnect();

    // ---- toasts ----

    // A 4-second message without Undo.
    void showNotice(const QString &message);
    // Cancels the pending dismissal and removes `toast` after `seconds`,
    // unless another toast has replaced it by then.
    void scheduleToastDismissal(const Toast &toast, double seconds);
    // The pointer rests on the toast: it stays; it left: 3 more seconds.
    void setToastHover(bool hovering);

    // The person's text for a failure.
    static QString describe(std::exception_ptr error);
    // Milliseconds from wall-clock second `t` to 5 ms past the next whole second.
    static std::chrono::milliseconds tickDelay(double t);

    // ---- editing operations ----
    // (declared by the editing work, in files of its own)
    //
    // Every change of an entry is one synchronous write transaction through
    // performWrite, followed by a sync request. Refusals and failures are
    // shown as notices. An undo manager argument is the window's; without
    // one nothing is registered, and the toast's Undo still works.

    // The start and end to put back on an entry; with keepEnd only the start
    // (the running timer's start changed).
    struct RetimeSnapshot {
        QString id;
        qint64 startAt = 0;
        std::optional<qint64> endAt;
        bool keepEnd = false;
    };
    // A start chosen for a timer about to start, with the overlap text for it.
    struct StartChoice {
        qint64 start = 0;
        QString overlapSuffix;
    };

    // Runs `action` in one write transaction of the session's database and
    // requests a sync when it committed. Without a session nothing happens;
    // a failure rolls everything back and shows "Couldn't save: ...".
    bool performWrite(const std::function<void(Db &)> &action);
    // A new entry of the session's member from the draft; writes nothing.
    TimeEntry makeEntry(const EntryDraft &draft, qint64 start, std::optional<qint64> end) const;
    // Starts a running entry at `start` (else now), stopping the member's
    // other one; on success the model's draft loses its elapsed text.
    void startTimer(const EntryDraft &draft, std::optional<qint64> start = std::nullopt);
    // Writes a stopped entry; returns its id, also when the write failed.
    QString addEntry(const EntryDraft &draft, qint64 start, qint64 end);
    // End the member's running entry now, or at `instant` (kept between its
    // start and now). Only the end changes, on the entry as it is stored.
    void stopTimer();
    void stopTimerAt(qint64 instant);

    // Checks and writes an edited entry; re-rates it only when its project
    // or member changed. False when refused or not written: an entry that is
    // not stored (deleted, or never added: adds go through addEntry) is
    // refused whatever its rev.
    bool saveEntry(TimeEntry entry);
    // One change applied to several entries, skipping (and counting) locked ones.
    bool bulkSetDescription(const std::vector<TimeEntry> &entries, const QString &description);
    bool bulkEdit(const std::vector<TimeEntry> &entries, const std::function<void(TimeEntry &)> &change);
    // The project change of an entry value: the task goes, the billable flag
    // follows a known project. Writes nothing.
    void applyProject(TimeEntry &entry, const std::optional<QString> &projectId) const;
    std::optional<bool> projectBillable(const QString &projectId) const;

    // Undoable: each shows an 8-second undo toast and registers with the undo manager.
    void deleteEntry(const TimeEntry &entry, UndoManager *undoManager);
    void deleteEntries(const std::vector<TimeEntry> &entries, UndoManager *undoManager);
    // To the same clock times on `day`; true when moved.
    bool moveEntry(const TimeEntry &entry, const QString &day, UndoManager *undoManager);
    // The format of day labels ("Tue, Mar 5" in en_US), and one day's label.
    static QString dayLabelFormat(const QLocale &locale);
    QString dayLabel(const QString &dayKey) const;
    // The stored entry (deleted ones too); absent without a session or on a failed read.
    std::optional<TimeEntry> fetchEntry(const QString &id) const;
    // Writes a copy of a deleted entry under a new id; returns that id.
    QString restoreDeleted(const TimeEntry &deleted);
    // Undo actions shared with the calendar views. The toast paths:
    static void restoreTimes(QPointer<AppModel> model, const TimeEntry &before, bool keepEnd);
    static void undoAddFromToast(QPointer<AppModel> model, const QString &entryId);
    // The undo-manager paths, each registering its reverse for redo:
    static void undoRetime(QPointer<UndoManager> undoManager, QPointer<AppModel> model, RetimeSnapshot snapshot,
                           std::shared_ptr<UndoToken> token, QString name);
    static void undoAdd(QPointer<UndoManager> undoManager, QPointer<AppModel> model, QString entryId,
                        std::shared_ptr<UndoToken> token, QString name);
    static void redoAdd(QPointer<UndoManager> undoManager, QPointer<AppModel> model, TimeEntry before,
                        std::shared_ptr<UndoToken> token, QString name);
    // Discards an entry's refused change; call through performWrite.
    static void revert(Db &db, const QString &entryId);

    // Commits a typed quick-entry line with the draft: starts a timer, or
    // logs time ending now when the line ends in a duration. False when the
    // draft's elapsed text was refused (draftElapsedError tells why) or the
    // session ended while a tag was being created. The same line committed
    // again with the same draft while the first commit waits for its tags
    // adds nothing.
    QCoro::Task<bool> commitQuickEntry(QString line, EntryDraft draft);
    // The id of the live tag with this name, creating it on the server when missing.
    QCoro::Task<std::optional<QString>> ensureTag(QString name);
    // The pinned project of an "@" query, else the best match.
    std::optional<Project> matchProject(const QString &query) const;
    ElapsedCheck checkElapsed(const QString &text, const std::optional<TimeEntry> &entry) const;
    // " · overlaps “Standup”", " · overlaps 3 entries" or "".
    QString overlapSuffix(const std::vector<TimeEntry> &entries) const;
    void startDraftTimer(const EntryDraft &draft, const std::optional<StartChoice> &choice);
    // Moves the running timer's start to `text` ago; absent when done or
    // nothing changed, else the message for the field.
    std::optional<QString> changeTimerStart(const QString &text, UndoManager *undoManager);

    // The two halves of every undoable edit, under one token: the undo
    // manager's registration (the action gets the manager, for redo), then
    // the undo toast, whose Undo takes the same change back only once.
    static void registerUndo(UndoManager *undoManager, const std::shared_ptr<UndoToken> &token, const QString &name,
                             std::function<void(UndoManager *)> action);
    void showUndoToast(const QString &message, const std::shared_ptr<UndoToken> &token, UndoManager *undoManager,
                       const QString &name, std::function<void()> restore);

    // Cents the entry is worth so far (running entries up to `now`).
    qint64 amountCents(const TimeEntry &entry) const;
    // The colour marking a project; grey for none or an unknown one.
    QColor projectColor(const std::optional<QString> &projectId, ColorScheme appearance) const;

signals:
    void credentialsChanged();
    void sessionEndedChanged();
    void dbChanged();
    void engineChanged();
    void apiChanged();
    void catalogChanged();
    void runningChanged();
    void recentsChanged();
    void recentUseChanged();
    void pendingIdsChanged();
    void refusedChanged();
    void syncStatusChanged();
    void liveConnectedChanged();
    void toastChanged();
    void credentialsNotKeptChanged();
    void draftChanged();
    void draftElapsedErrorChanged();
    void quickEntryPinsChanged();
    void nowChanged();
    // The second tick paused or resumed (see setTickOnDemand).
    void tickingChanged();
    void pendingServerChanged();
    void webSignInChanged();
    void calendarRevealChanged();

private:
    // Stores `value`; announces it only when it differs from the stored one.
    template <class T> void assign(T &field, T value, void (AppModel::*changed)())
    {
        const bool differs = !(field == value);
        field = std::move(value);
        if (differs)
            emit(this->*changed)();
    }

    void setCredentials(std::optional<Credentials> credentials);
    void setSessionEnded(bool ended);
    void setSyncStatus(SyncStatus status);
    void setLiveConnected(bool connected);
    void setWebSignIn(WebSignIn *signIn);

    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    void startObservations(const LocalDatabase &db, const QString &memberId);
    void cancelLive();
    // Queues a save (or, without credentials, the removal) after the writes before it.
    void queueCredentialWrite(std::optional<Credentials> credentials);
    // Waits for every queued credential write.
    QCoro::Task<void> credentialWritesDone();

    // Session coroutines: each holds the model weakly and its generation.
    static QCoro::Task<void> tick(QPointer<AppModel> model, std::shared_ptr<ModelClock> clock);
    qint64 pausedNow() const;
    void followClockDemand();
    struct CredentialWrites;
    void noteCredentialsKept(bool kept);
    static QCoro::Task<void> runCredentialWrites(QPointer<AppModel> model, std::shared_ptr<CredentialWrites> writes,
                                                 std::shared_ptr<CredentialStore> store);
    static QCoro::Task<void> restoreFrom(QPointer<AppModel> model, std::shared_ptr<CredentialStore> store,
                                         quint64 generation);
    static QCoro::Task<void> refreshMe(QPointer<AppModel> model, quint64 generation);
    static QCoro::Task<void> retryPendingLoop(QPointer<AppModel> model, std::shared_ptr<ModelClock> clock,
                                              quint64 generation);
    static QCoro::Task<void> syncLoop(QPointer<AppModel> model, std::shared_ptr<ModelClock> clock,
                                      std::shared_ptr<SyncEngine> engine, quint64 generation, quint64 task);
    static QCoro::Task<void> liveLoop(QPointer<AppModel> model, std::shared_ptr<ModelClock> clock, APIClient client,
                                      quint64 generation, quint64 live);
    static QCoro::Task<void> dismissToast(QPointer<AppModel> model, std::shared_ptr<ModelClock> clock, Toast toast,
                                          double seconds, quint64 dismissal);

    Environment m_env;
    mutable std::optional<int> m_weekStartOverride;

    // Observable.
    std::optional<Credentials> m_credentials;
    // The zone of the member's profile, and the name it was made from.
    mutable std::optional<std::pair<QString, Days>> m_days;
    struct TodayCache {
        Days days;
        qint64 from = 0;
        qint64 until = 0;
        QString key;
    };
    mutable std::optional<TodayCache> m_today;
    bool m_sessionEnded = false;
    std::optional<LocalDatabase> m_db;
    std::shared_ptr<SyncEngine> m_engine;
    std::optional<APIClient> m_api;
    Catalog m_catalog;
    std::optional<TimeEntry> m_running;
    std::vector<TimeEntry> m_recents;
    Typeahead::Recents m_recentUse;
    QSet<QString> m_pendingIds;
    QHash<QString, QString> m_refused;
    SyncStatus m_syncStatus;
    bool m_liveConnected = false;
    bool m_credentialsNotKept = false;
    bool m_toldCredentialsNotKept = false;
    std::optional<Toast> m_toast;
    EntryDraft m_draft;
    std::optional<QString> m_draftElapsedError;
    QHash<QString, QString> m_quickEntryPins;
    // Written by now() itself while the tick is paused.
    mutable qint64 m_now = 0;
    std::optional<QString> m_pendingServer;
    QPointer<WebSignIn> m_webSignIn;
    std::optional<CalendarReveal> m_calendarReveal;

    // Plain.
    bool m_clockFrozen = false;
    bool m_tickOnDemand = false;
    bool m_tickPaused = false;
    // A tick loop is waiting for its next second (it ends at the first
    // second it finds the tick paused).
    bool m_tickLoopAlive = false;
    QSet<const void *> m_clockHolders;
    std::shared_ptr<UndoToken> m_toastToken;
    std::weak_ptr<UndoToken> m_lastUndoToken;

    // The session. Every teardown moves the generation on.
    quint64 m_generation = 0;
    QString m_sessionMemberId;
    // The credentials of the last session whose database did not open: sign-out
    // removes that file too, so a damaged one can be left behind.
    std::optional<Credentials> m_unopenedCredentials;
    std::vector<Observation> m_observations;
    QMetaObject::Connection m_pathMonitor;
    // The live loop: its number (moved on to cancel it) and its stream.
    quint64 m_liveCounter = 0;
    std::optional<quint64> m_liveTask;
    std::shared_ptr<EventStream> m_liveStream;
    // The sync task, by number; absent when none runs.
    quint64 m_syncCounter = 0;
    std::optional<quint64> m_syncTask;
    bool m_syncAgain = false;
    // The pending toast dismissal, by number.
    quint64 m_toastCounter = 0;
    std::optional<quint64> m_toastTask;
    // Writes to the credential store, run one after the other by one
    // writer, so a save that was under way when sign-out deleted the item
    // can never bring it back, nor an older save land after a newer one.
    std::shared_ptr<CredentialWrites> m_credentialWrites;
    // Counts sign-ins that reached the point of storing their account: an
    // account refresh of the session they replace must not store over them.
    quint64 m_signInSaves = 0;

    // ---- editing state (the editing work's own) ----

    // Runs once per toast: takes the edit back through the undo manager
    // when its registration is on top, else directly.
    static void performToastUndo(QPointer<AppModel> model, std::shared_ptr<UndoToken> token, QUuid toastId,
                                 QPointer<UndoManager> undoManager, QString name, std::function<void()> restore);
    // An action of `token` ran from the undo manager: its toast can no longer undo.
    void retireToast(const std::shared_ptr<UndoToken> &token);
    // The undo-manager action that puts a snapshot's times back.
    static std::function<void(UndoManager *)> retimeAction(QPointer<AppModel> model, RetimeSnapshot snapshot,
                                                           std::shared_ptr<UndoToken> token, QString name);
    static QCoro::Task<bool> commitQuickEntryIn(QPointer<AppModel> model, quint64 generation, QString line,
                                                EntryDraft draft);
    static QCoro::Task<std::optional<QString>> ensureTagIn(QPointer<AppModel> model, quint64 generation,
                                                           QString name);
    // Lines being committed while they wait for a tag (by session, line and
    // draft), so a second Return on the same line adds nothing.
    QSet<QString> m_committingLines;
    // Tags being created, by session and normal form: a second request waits for the first.
    QHash<QString, std::shared_ptr<TagCreation>> m_tagCreations;
    // Tags created in this session that the catalog may not show yet.
    std::vector<Tag> m_createdTags;
    quint64 m_createdTagsGeneration = 0;
};
