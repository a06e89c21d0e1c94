#pragma once

// A signed-in model for the editing tests: a session against the fake team
// server with a small catalog, a wall clock stopped at a known second, and a
// window's undo manager.
//
//   Globex (client, USD)
//   Website  p-web  Globex, billable, 10000 cents/h, colour #1f6feb, task t-design
//   Internal p-int  no client (EUR), not billable, colour "zz", task t-ops;
//                   the member's own rate on it: 6000 cents/h
//   Old      p-old  deleted
//   tag "Urgent" (tag-urgent)

#include "ModelFixture.h"

#include "model/UndoManager.h"

// 2024-03-05 12:00:00 UTC; the account's zone is UTC.
constexpr qint64 noon = 1709640000;

struct EditSession {
    ModelHarness h;
    FakeSyncServer::Account account;
    std::unique_ptr<AppModel> model;
    UndoManager undo;

    // Signs in, pulls the catalog and waits for the first round to end.
    bool start()
    {
        account = h.server.addAccount();
        const QString org = account.orgId;
        Client globex;
        globex.id = QStringLiteral("c-globex");
        globex.name = QStringLiteral("Globex");
        globex.currency = QStringLiteral("USD");
        globex.effectiveCurrency = QStringLiteral("USD");
        h.server.putClient(org, globex);
        h.server.putProject(org,
            project(QStringLiteral("p-web"), QStringLiteral("Website"), true, 10000, QStringLiteral("#1f6feb"),
                QStringLiteral("c-globex")));
        h.server.putProject(org,
            project(QStringLiteral("p-int"), QStringLiteral("Internal"), false, std::nullopt, QStringLiteral("zz")));
        Project old = project(QStringLiteral("p-old"), QStringLiteral("Old"), false, std::nullopt, QString());
        old.deletedAt = noon - 86400;
        h.server.putProject(org, old);
        h.server.putTask(org, task(QStringLiteral("t-design"), QStringLiteral("p-web"), QStringLiteral("Design")));
        h.server.putTask(org, task(QStringLiteral("t-ops"), QStringLiteral("p-int"), QStringLiteral("Ops")));
        ProjectRate rate;
        rate.projectId = QStringLiteral("p-int");
        rate.memberId = account.memberId;
        rate.rateCents = 6000;
        h.server.putRate(org, rate);
        Tag urgent;
        urgent.id = QStringLiteral("tag-urgent");
        urgent.name = QStringLiteral("Urgent");
        h.server.putTag(org, urgent);

        h.clock->fixedNow = double(noon) + 0.25;
        // Toasts stay long enough (0.4 and 0.8 s) to be read on a busy machine.
        h.clock->speedup = 10;
        model = h.makeModel();
        model->activate(h.credentialsOf(account));
        if (!model->isSignedIn())
            return false;
        return QTest::qWaitFor([&] {
            return model->catalog().projects.size() == 3 && model->catalog().tags.size() == 1;
        }) && settle();
    }

    // Until no sync task is left and the observations have caught up.
    bool settle(int timeoutMs = 5000)
    {
        const bool quiet = QTest::qWaitFor([&] { return !model->syncTaskActive(); }, timeoutMs);
        QTest::qWait(20);
        return quiet && !model->syncTaskActive();
    }

    std::optional<TimeEntry> stored(const QString &id) const { return model->fetchEntry(id); }

    // The member's entries in the local database, deleted ones too, by start.
    std::vector<TimeEntry> allStored() const
    {
        return model->db()->read([](Db &db) { return db.fetchAll<TimeEntry>("ORDER BY startAt, id"); });
    }
    std::vector<TimeEntry> liveStored() const
    {
        std::vector<TimeEntry> live;
        for (const TimeEntry &e : allStored()) {
            if (!e.isDeleted())
                live.push_back(e);
        }
        return live;
    }

    // A stopped entry of this member written as a local edit.
    TimeEntry put(const QString &id, qint64 start, qint64 end, std::optional<QString> description = std::nullopt)
    {
        TimeEntry e;
        e.id = id;
        e.memberId = account.memberId;
        e.description = description.value_or(QStringLiteral("Work on ") + id);
        e.startAt = start;
        e.endAt = end;
        e.localDate = model->days().dayKey(start);
        e.currency = QStringLiteral("EUR");
        model->db()->write([&](Db &db) { EntryStore::save(db, e, noon); });
        return *stored(id);
    }

    QString toastMessage() const { return model->toast() ? model->toast()->message : QString(); }

    static Project project(const QString &id, const QString &name, bool billable, std::optional<qint64> rate,
        const QString &color, std::optional<QString> clientId = std::nullopt)
    {
        Project p;
        p.id = id;
        p.name = name;
        p.billable = billable;
        p.rateCents = rate;
        p.color = color;
        p.clientId = clientId;
        return p;
    }

    static ProjectTask task(const QString &id, const QString &projectId, const QString &name)
    {
        ProjectTask t;
        t.id = id;
        t.projectId = projectId;
        t.name = name;
        return t;
    }
};

inline EntryDraft draftFor(const QString &description, std::optional<QString> projectId = std::nullopt,
    std::optional<QString> taskId = std::nullopt)
{
    EntryDraft d;
    d.description = description;
    d.projectId = std::move(projectId);
    d.taskId = std::move(taskId);
    return d;
}
