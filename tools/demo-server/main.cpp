// kestrelmoor-demo-server: the project's stand-in team server on 127.0.0.1,
// holding a sample organization with a few weeks of entries, for trying the
// app without a server of one's own. Its sign-in page approves at once. It
// prints its address on the first line and serves until it is ended.
//
// With --state it keeps its data in a file and starts from it again, and
// with --port it takes the same port, so that an app left running with
// edits still to sync finds its server again after a restart of the demo.
// Not a server to keep real data in.

#include "support/FakeSyncServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QDateTime>
#include <QTimeZone>

#include <cstdio>

namespace {

Project project(const QString &id, const QString &name, const QString &color, const QString &clientId, bool billable,
    std::optional<qint64> rateCents)
{
    Project p;
    p.id = id;
    p.name = name;
    p.color = color;
    p.clientId = clientId;
    p.billable = billable;
    p.rateCents = rateCents;
    return p;
}

// Returns the user the sign-in page signs in.
QString fill(FakeSyncServer &server)
{
    const FakeSyncServer::Account account
        = server.addAccount(QStringLiteral("Ada Lovelace"), QStringLiteral("Kestrel Works"));
    const QString org = account.orgId;

    Client acme;
    acme.id = QStringLiteral("client-acme");
    acme.name = QStringLiteral("Acme Corp");
    server.putClient(org, acme);
    Client globex;
    globex.id = QStringLiteral("client-globex");
    globex.name = QStringLiteral("Globex");
    server.putClient(org, globex);

    const Project projects[] = {
        project(QStringLiteral("p-site"), QStringLiteral("Website Redesign"), QStringLiteral("#3b82f6"), acme.id,
            true, 9500),
        project(QStringLiteral("p-app"), QStringLiteral("Mobile App"), QStringLiteral("#8957e5"), acme.id, true, 11000),
        project(QStringLiteral("p-audit"), QStringLiteral("Security Audit"), QStringLiteral("#e5484d"), globex.id,
            true, 14000),
        project(QStringLiteral("p-internal"), QStringLiteral("Internal"), QStringLiteral("#12998a"), QString(), false,
            std::nullopt),
    };
    for (Project p : projects) {
        if (p.clientId && p.clientId->isEmpty())
            p.clientId.reset();
        server.putProject(org, p);
    }
    const char *tagNames[] = {"meeting", "review", "ops"};
    for (int i = 0; i < 3; ++i) {
        Tag tag;
        tag.id = QStringLiteral("tag-%1").arg(i + 1);
        tag.name = QString::fromLatin1(tagNames[i]);
        server.putTag(org, tag);
    }

    struct Block {
        int startMinute;
        int minutes;
        int project;
        const char *description;
    };
    const Block day[] = {
        {9 * 60, 30, 3, "Standup and planning"},
        {9 * 60 + 40, 110, 0, "Landing page layout"},
        {13 * 60, 90, 1, "Sign-in screen"},
        {14 * 60 + 45, 75, 2, "Review access logs"},
        {16 * 60 + 15, 45, 0, "Fix the contact form"},
    };
    // Three weeks of weekdays up to yesterday, in UTC like the account.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    int n = 0;
    for (int back = 21; back >= 1; --back) {
        const QDate date = today.addDays(-back);
        if (date.dayOfWeek() > 5)
            continue;
        for (const Block &block : day) {
            if ((n + back) % 7 == 0) {
                ++n;
                continue; // days differ a little
            }
            TimeEntry e;
            e.id = QStringLiteral("demo-%1").arg(++n);
            e.memberId = account.memberId;
            e.projectId = projects[block.project].id;
            e.description = QString::fromUtf8(block.description);
            e.startAt = QDateTime(date, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch() + block.startMinute * 60;
            e.endAt = e.startAt + block.minutes * 60;
            e.localDate = date.toString(Qt::ISODate);
            e.billable = projects[block.project].billable;
            e.rateCents = projects[block.project].rateCents;
            e.currency = QStringLiteral("EUR");
            if (block.project == 3)
                e.tagIds = {QStringLiteral("tag-1")};
            server.putEntry(org, e);
        }
    }
    return account.userId;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The stand-in team server of scripts/demo."));
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("Listen on this port of 127.0.0.1 (else a free one)."), QStringLiteral("port"));
    const QCommandLineOption stateOption(QStringLiteral("state"),
        QStringLiteral("Keep the server's data in this file, and start from it when it exists."), QStringLiteral("file"));
    parser.addOption(portOption);
    parser.addOption(stateOption);
    parser.process(app);

    FakeSyncServer server;
    const QString statePath = parser.value(stateOption);
    bool restored = false;
    if (!statePath.isEmpty()) {
        QFile file(statePath);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly) || !server.restoreState(file.readAll())) {
                std::fprintf(stderr, "kestrelmoor-demo-server: cannot read %s\n", qPrintable(statePath));
                return 1;
            }
            restored = true;
        }
    }
    // A restored state names the user its sign-in page approves.
    if (!restored)
        server.approveConnectPage(fill(server));
    server.setAutoEvents(true);
    server.setKeepAlive(std::chrono::seconds(30));
    if (parser.isSet(portOption)) {
        bool ok = false;
        const uint port = parser.value(portOption).toUInt(&ok);
        if (!ok || port == 0 || port > 65535 || !server.listenOn(quint16(port))) {
            std::fprintf(stderr, "kestrelmoor-demo-server: cannot listen on port %s\n", qPrintable(parser.value(portOption)));
            return 1;
        }
    }
    // Every request may have changed the data: it is written at once, so
    // that the server can be ended at any moment and start again from it.
    const auto save = [&server, statePath] {
        QSaveFile file(statePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(server.saveState()) < 0 || !file.commit())
            std::fprintf(stderr, "kestrelmoor-demo-server: cannot write %s\n", qPrintable(statePath));
    };
    if (!statePath.isEmpty()) {
        save();
        QObject::connect(&server, &FakeSyncServer::requestArrived, &app, save);
    }
    std::printf("%s\n", server.url().toString().toUtf8().constData());
    std::fflush(stdout);
    return QCoreApplication::exec();
}
