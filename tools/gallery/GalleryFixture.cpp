/*
 * Runs a real AppModel on a temporary folder with a fixed clock and inert surroundings, and fills
 * its database with one made-up organization. The constructor fixes the time, activates a session,
 * writes the rows and then pumps events until the model shows them, which is what ready() reports.
 * Times come from that fixed instant or from the model's own day arithmetic, so they agree on the
 * time zone. Between views, reset() brings the shared model back to a known toast, draft and
 * timer, rewriting just the timer's entry.
 */
#include "GalleryFixture.h"

#include "store/EntryStore.h"
#include "store/LocalDatabase.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QSettings>
#include <QTimeZone>
#include <QTimer>

namespace {

// write() creates the timer entry under this id and reset() finds it again by the same id.
constexpr const char *runningId = "e-running";

// Stands still at the fixture's second. The once-a-second tick runs (the
// model's clock is frozen anyway); every other wait (sync, reconnect,
// retries, toast dismissal) never ends, so the gallery never reaches out
// and no toast goes away while it is being shot.
class StillClock : public ModelClock {
public:
    explicit StillClock(double now)
        : m_now(now)
    {
    }

    double now() const override { return m_now; }

    // The waits that should not end are 24 hours long, far more than a gallery run takes. The
    // timer lives in the coroutine's frame, so it stays alive while the coroutine is suspended.
    QCoro::Task<void> sleep(Wait purpose, std::chrono::milliseconds duration) override
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(purpose == Wait::Tick ? duration : std::chrono::hours(24));
        co_await timer;
    }

private:
    double m_now;
};

// Loading finds nothing, so the session comes from the credentials handed to activate(). Saving
// reports success but keeps nothing.
class NoCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<Credentials>> load() override { co_return std::nullopt; }
    QCoro::Task<bool> save(Credentials) override { co_return true; }
    QCoro::Task<void> remove() override { co_return; }
};

// Tests the condition before the deadline, so one that already holds returns true at once without
// processing events. The condition runs on this thread between batches of events and returns false
// only after the full time has passed.
bool waitFor(const std::function<bool()> &condition, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The organization, user and member ids here have to match the rows that write() stores, or the
// signed-in member would not be the one owning the entries.
Credentials credentials()
{
    Credentials c;
    c.server = QStringLiteral("http://127.0.0.1:9");
    c.token = QStringLiteral("gallery-token");
    c.tokenId = QStringLiteral("token-1");
    c.orgId = QStringLiteral("org-kestrel");
    c.me.user.id = QStringLiteral("user-ada");
    c.me.user.email = QStringLiteral("ada@example.com");
    c.me.user.name = QStringLiteral("Ada Lovelace");
    c.me.user.timezone = QString::fromLatin1(GalleryFixture::zoneName);
    c.me.user.weekStart = 1;
    Membership m;
    m.orgId = c.orgId;
    m.orgName = QStringLiteral("Kestrel Works");
    m.memberId = QString::fromLatin1(GalleryFixture::memberId);
    m.role = QStringLiteral("owner");
    m.currency = QStringLiteral("USD");
    c.me.orgs.push_back(m);
    return c;
}

// The name is read as UTF-8, the id and colour as Latin-1. An empty optional leaves the project
// without a client or without a rate of its own.
Project project(const char *id, const char *name, const char *color, std::optional<QString> clientId,
    bool billable = false, std::optional<qint64> rate = std::nullopt)
{
    Project p;
    p.id = QString::fromLatin1(id);
    p.name = QString::fromUtf8(name);
    p.color = QString::fromLatin1(color);
    p.clientId = std::move(clientId);
    p.billable = billable;
    p.rateCents = rate;
    return p;
}

} // namespace

GalleryFixture::GalleryFixture()
{
    const QTimeZone zone(zoneName);
    // New York is on daylight time that day, four hours behind UTC, so this is 18:05 UTC, or
    // 1715796300. It has to be set before the clock below, which copies the value.
    m_now = QDateTime(QDate(2024, 5, 15), QTime(14, 5), zone).toSecsSinceEpoch();

    AppModel::Environment env;
    env.clock = std::make_shared<StillClock>(double(m_now));
    env.credentialStore = std::make_shared<NoCredentialStore>();
    env.reachability = std::make_shared<Reachability>();
    env.openBrowser = [](const QUrl &) { return false; };
    env.computerName = [] { return QStringLiteral("gallery"); };
    env.dataFolder = m_dir.filePath(QStringLiteral("data"));
    env.settings = std::make_shared<QSettings>(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    m_model = std::make_unique<AppModel>(env);
    // The model keeps a current time of its own besides the clock object, so it is frozen and set
    // to the same second.
    m_model->setClockFrozen(true);
    m_model->setNow(m_now);

    m_model->activate(credentials());
    // Without a session nothing is written and ready() stays false.
    if (!m_model->isSignedIn())
        return;
    write();
    // The count of seven includes the archived project and must follow the list in write(). The
    // other conditions wait for the running timer, the refused change and the recents, so that a
    // view isn't drawn from a half-updated model. After five seconds the wait gives up and ready()
    // is false.
    m_ready = waitFor([this] {
        return m_model->catalog().projects.size() == 7 && m_model->running() && !m_model->refused().isEmpty()
            && !m_model->recents().empty();
    });
}

GalleryFixture::~GalleryFixture()
{
    // Members are destroyed in reverse order, which would take the undo manager before the model.
    // Resetting here ends the model first, while both the undo manager and the temporary folder
    // still exist.
    m_model.reset();
}

qint64 GalleryFixture::at(const QString &day, int minute) const
{
    return m_model->days().epochSecond(day, minute);
}

void GalleryFixture::write()
{
    const QString org = QStringLiteral("org-kestrel");
    const QString member = QString::fromLatin1(memberId);
    const Days days = m_model->days();

    // Rows of different types are wrapped as CatalogRow so that one saveAll call can store them
    // together.
    std::vector<CatalogRow> rows;
    Organization organization;
    organization.id = org;
    organization.name = QStringLiteral("Kestrel Works");
    organization.currency = QStringLiteral("USD");
    organization.defaultRateCents = 9000;
    rows.push_back(CatalogRow::of(organization));
    Member ada;
    ada.id = member;
    ada.userId = QStringLiteral("user-ada");
    ada.name = QStringLiteral("Ada Lovelace");
    ada.email = QStringLiteral("ada@example.com");
    ada.role = QStringLiteral("owner");
    rows.push_back(CatalogRow::of(ada));
    for (const auto &[id, name] : {std::pair {"c-globex", "Globex"}, std::pair {"c-initech", "Initech"}}) {
        Client client;
        client.id = QString::fromLatin1(id);
        client.name = QString::fromLatin1(name);
        rows.push_back(CatalogRow::of(client));
    }
    const QString globex = QStringLiteral("c-globex");
    const QString initech = QStringLiteral("c-initech");
    Project legacy = project("p-legacy", "Legacy CRM", "#cf222e", initech);
    // Thirty days before the fixed instant, which is 15 April at 14:05. Having this time set is
    // what marks the project as archived.
    legacy.archivedAt = m_now - 30 * 86400;
    // The rates of the two billable projects are repeated by hand on the entries below, so change
    // them together. Hiring has an empty colour to show the case without one.
    for (const Project &p : {project("p-website", "Website redesign", "#1f6feb", globex, true, 12000),
             project("p-mobile", "Mobile app", "#8957e5", globex, true, 11000),
             project("p-support", "Support", "#2da44e", initech), legacy,
             project("p-research", "Research", "#d29922", std::nullopt),
             project("p-internal", "Internal", "#1c1c1c", std::nullopt),
             project("p-hiring", "Hiring", "", std::nullopt)})
        rows.push_back(CatalogRow::of(p));
    for (const auto &[id, projectId, name] : {std::tuple {"t-design", "p-website", "Design"},
             std::tuple {"t-build", "p-website", "Build"}, std::tuple {"t-triage", "p-support", "Triage"}}) {
        ProjectTask task;
        task.id = QString::fromLatin1(id);
        task.projectId = QString::fromLatin1(projectId);
        task.name = QString::fromLatin1(name);
        rows.push_back(CatalogRow::of(task));
    }
    // The last tag holds markup, so a label that interprets it instead of printing it shows up in
    // the pictures.
    for (const auto &[id, name] : {std::pair {"tag-urgent", "urgent"}, std::pair {"tag-meeting", "meeting"},
             std::pair {"tag-rnd", "R&D"}, std::pair {"tag-markup", "<b>bold</b>"}}) {
        Tag tag;
        tag.id = QString::fromLatin1(id);
        tag.name = QString::fromLatin1(name);
        rows.push_back(CatalogRow::of(tag));
    }

    // Each working day from Monday 6 May: a morning, a midday and an afternoon stretch.
    struct Stretch {
        // Minutes since midnight: 10 * 60 + 45 is 645, or 10:45.
        int from;
        int to;
        const char *project;
        const char *task;
        const char *description;
        std::vector<const char *> tags;
    };
    // Keep these in order of start time, because the loop below leaves today at the first stretch
    // from 13:00 on. A null task leaves the entry without one.
    const std::vector<Stretch> pattern {
        {9 * 60, 10 * 60 + 30, "p-website", "t-design", "Homepage layout", {}},
        {10 * 60 + 45, 12 * 60 + 15, "p-support", "t-triage", "Ticket queue", {"tag-urgent"}},
        {13 * 60, 13 * 60 + 30, "p-internal", nullptr, "Standup", {"tag-meeting"}},
        {14 * 60, 16 * 60 + 45, "p-mobile", nullptr, "Review <b>PR</b> & merge", {"tag-rnd"}},
    };
    std::vector<TimeEntry> entries;
    int serial = 0;
    QString refusedId;
    // Days are ISO strings, whose alphabetical order is also their date order, so the comparison
    // works without parsing. The loop covers eight weekdays, seven full ones and today, and gives
    // 7 * 4 + 2 = 30 entries.
    for (QString day = QStringLiteral("2024-05-06"); day <= QString::fromLatin1(today); day = days.addingDays(day, 1)) {
        // Days 0 and 6 are the weekend here, so 11 and 12 May get no entries.
        const int weekday = days.weekday(day);
        if (weekday == 0 || weekday == 6)
            continue;
        for (const Stretch &s : pattern) {
            // Today: the morning, then the running timer.
            if (day == QString::fromLatin1(today) && s.from >= 13 * 60)
                break;
            const qint64 start = days.epochSecond(day, s.from);
            TimeEntry e;
            // The number is padded to three digits: the first entry is e-001, and the last one in
            // this loop is e-030. It also serves as the entry's revision.
            e.id = QStringLiteral("e-%1").arg(++serial, 3, 10, QLatin1Char('0'));
            e.memberId = member;
            e.projectId = QString::fromLatin1(s.project);
            if (s.task)
                e.taskId = QString::fromLatin1(s.task);
            e.description = QString::fromLatin1(s.description);
            e.startAt = start;
            e.endAt = days.epochSecond(day, s.to);
            e.localDate = day;
            e.currency = QStringLiteral("USD");
            for (const char *tag : s.tags)
                e.tagIds.append(QString::fromLatin1(tag));
            if (QString::fromLatin1(s.project) == u"p-website" || QString::fromLatin1(s.project) == u"p-mobile") {
                e.billable = true;
                e.rateCents = QString::fromLatin1(s.project) == u"p-website" ? 12000 : 11000;
            }
            e.rev = serial;
            e.updatedAt = start;
            // Three entries get a special state, each picked by day and start time: e-005 is
            // locked, e-012 is invoiced, and e-028 is remembered for the refused change. Changing
            // the start times in the pattern without changing these tests would lose those states.
            if (day == u"2024-05-07" && s.from == 9 * 60)
                e.lockedAt = days.epochSecond(QStringLiteral("2024-05-11"), 0);
            if (day == u"2024-05-08" && s.from == 14 * 60)
                e.invoiceId = QStringLiteral("inv-2024-019");
            if (day == u"2024-05-14" && s.from == 14 * 60)
                refusedId = e.id;
            entries.push_back(e);
        }
    }
    // Having no end time is what makes this entry the running timer.
    TimeEntry running;
    running.id = QString::fromLatin1(runningId);
    running.memberId = member;
    running.projectId = QStringLiteral("p-website");
    running.taskId = QStringLiteral("t-build");
    running.description = QStringLiteral("Checkout flow");
    running.startAt = days.epochSecond(QString::fromLatin1(today), 13 * 60 + 2) + 53;
    running.localDate = QString::fromLatin1(today);
    running.billable = true;
    running.rateCents = 12000;
    running.currency = QStringLiteral("USD");
    running.rev = ++serial;
    entries.push_back(running);

    m_model->db()->write([&](Db &db) {
        // The order matters: the refused entry is read back by id, so the entries must be stored
        // before it is looked up.
        db.saveAll<CatalogRow>(rows);
        EntryStore::saveRows(db, entries);
        // Yesterday's afternoon entry: edited here, and refused by the server.
        TimeEntry refused = *EntryStore::entry(db, refusedId);
        refused.description = QStringLiteral("Retro notes");
        // The edit is dated ten minutes before the fixed instant, at 13:55. It goes through save()
        // rather than saveRows() because the next step needs the pending change for this entry and
        // dereferences it unchecked.
        EntryStore::save(db, refused, m_now - 600);
        PendingChange change = *EntryStore::pending(db, refused.id);
        // An error text on the pending change is what marks it as refused; no server takes part.
        change.error = QStringLiteral("This entry is in a locked period.");
        db.save(change);
    });
}

void GalleryFixture::reset(bool withTimer)
{
    m_model->setToast(std::nullopt);
    m_model->setDraft(EntryDraft());
    m_model->setDraftElapsedError(std::nullopt);
    const Days days = m_model->days();
    m_model->db()->write([&](Db &db) {
        std::optional<TimeEntry> entry = EntryStore::entry(db, QString::fromLatin1(runningId));
        if (!entry)
            return;
        // Clearing the end makes the entry run again from its old start. Stopping it at 13:40
        // leaves a finished entry of 37 minutes and 7 seconds, as it began at 13:02:53.
        if (withTimer)
            entry->endAt.reset();
        else
            entry->endAt = days.epochSecond(QString::fromLatin1(today), 13 * 60 + 40);
        EntryStore::saveRows(db, {*entry});
    });
    // The model learns of the write through events, so a view built before this wait could still
    // show the previous timer state. If the state already matches, the wait returns at once.
    waitFor([&] { return m_model->running().has_value() == withTimer; });
}
