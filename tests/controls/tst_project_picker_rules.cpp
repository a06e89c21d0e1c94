// The project picker's groups for a search and its keys.
#include "controls/ProjectPickerRules.h"

#include <QTest>

namespace {

// Passing std::nullopt makes an entry that belongs to no project. groups() reuses the project id
// as the entry id, so entry ids can repeat there.
TimeEntry used(const QString &id, std::optional<QString> project)
{
    TimeEntry e;
    e.id = id;
    e.projectId = std::move(project);
    return e;
}

//   Acme: Site, Shop (archived), zeta app
//   beta: Alpha tool
//   Alpha: Beta tool
//   no client: Internal; Orphan (client not in the catalog); Gone (deleted)
Catalog sample()
{
    Catalog c;
    c.clients.insert("acme", Client {.id = "acme", .name = "Acme"});
    c.clients.insert("cb", Client {.id = "cb", .name = "beta"});
    c.clients.insert("ca", Client {.id = "ca", .name = "Alpha"});
    // The key is taken from the project itself, so the map key and Project::id cannot drift apart.
    const auto add = [&](Project p) { c.projects.insert(p.id, p); };
    add({.id = "site", .clientId = "acme", .name = "Site"});
    add({.id = "shop", .clientId = "acme", .name = "Shop", .archivedAt = 1});
    add({.id = "zeta", .clientId = "acme", .name = "zeta app"});
    add({.id = "atool", .clientId = "cb", .name = "Alpha tool"});
    add({.id = "btool", .clientId = "ca", .name = "Beta tool"});
    add({.id = "int", .name = "Internal"});
    // No client "nobody" is inserted, so this project has to fall into the "No client" group
    // rather than vanish.
    add({.id = "orphan", .clientId = "nobody", .name = "Orphan"});
    add({.id = "gone", .name = "Gone", .deletedAt = 1});
    return c;
}

// "title: item ids" per group; the none group reads "-: none".
QStringList shape(const std::vector<ProjectPickerGroup> &groups)
{
    QStringList out;
    for (const ProjectPickerGroup &g : groups) {
        QStringList items;
        for (const ProjectPickerItem &i : g.items)
            items << i.id;
        // The parentheses matter: + binds tighter than ?:, so without them the item ids would be
        // added to the untitled case's neighbour, the title alone.
        out << (g.title.isEmpty() ? QStringLiteral("-") : g.title) + ": " + items.join(' ');
    }
    return out;
}

} // namespace

class ProjectPickerRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Fixed before the first test, so that anything depending on the default locale gives the same
    // result on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void groups_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("recent"); // project ids of the newest entries, "" for none
        QTest::addColumn<QStringList>("expected");

        // Groups sort by client name ignoring case, with "No client" last. The archived shop and
        // the deleted gone are missing here.
        const QStringList clients {"Acme: site zeta", "Alpha: btool", "beta: atool", "No client: int orphan"};
        QTest::newRow("no recent entries: no Recent group")
            << ""
            << "" << QStringList {} << QStringList {"-: none"} + clients;
        // Traced: the second site is a duplicate, "" has no project, and btool fills the fifth
        // place, so orphan is cut. The "recent-" prefix keeps these ids apart from the same
        // projects' rows further down.
        QTest::newRow("recent: distinct, at most five, in order")
            << ""
            << "" << QStringList {"site", "site", "int", "", "zeta", "atool", "btool", "orphan"}
            << QStringList {"-: none", "Recent: recent-site recent-int recent-zeta recent-atool recent-btool"}
                + clients;
        // The five places are given out before archived projects are dropped: shop uses up the
        // second, so btool, the sixth distinct project, stays out and four rows remain.
        QTest::newRow("an archived recent project is skipped, not replaced")
            << ""
            << "" << QStringList {"site", "shop", "int", "zeta", "atool", "btool"}
            << QStringList {"-: none", "Recent: recent-site recent-int recent-zeta recent-atool"} + clients;
        // Being selected lifts the archived filter, and shop then takes its sorted place before
        // site.
        QTest::newRow("the selected archived project is listed, in Recent too")
            << ""
            << "shop" << QStringList {"shop"}
            << QStringList {"-: none", "Recent: recent-shop", "Acme: shop site zeta", "Alpha: btool", "beta: atool",
                   "No client: int orphan"};
        // Deletion outranks the selection. With its one entry dropped, the Recent group disappears
        // as well.
        QTest::newRow("a deleted project never, even selected")
            << ""
            << "gone" << QStringList {"gone"} << QStringList {"-: none"} + clients;
        QTest::newRow("spaces only: as empty") << "  \t"
                                               << "" << QStringList {} << QStringList {"-: none"} + clients;
        QTest::newRow("a query: no none and no Recent; the client's projects and names containing it")
            << "ACME"
            << "" << QStringList {"site"} << QStringList {"Acme: site zeta"};
        // Each word may be found in a different place, but none may be missing: zeta app has the
        // client Acme yet fails on "site".
        QTest::newRow("client and name together") << "acme site"
                                                  << "" << QStringList {} << QStringList {"Acme: site"};
        // Groups left without a match are dropped, not shown empty, so Acme and "No client" are
        // absent.
        QTest::newRow("inside a name") << "too"
                                       << "" << QStringList {} << QStringList {"Alpha: btool", "beta: atool"};
        // Unlike a blank query, this one counts as a search, so the result is empty instead of the
        // full list.
        QTest::newRow("punctuation only matches no name") << "--"
                                                          << "" << QStringList {} << QStringList {};
    }

    void groups()
    {
        QFETCH(QString, query);
        QFETCH(QString, selected);
        QFETCH(QStringList, recent);
        QFETCH(QStringList, expected);
        std::vector<TimeEntry> recents;
        for (const QString &id : recent)
            recents.push_back(used(id, id.isEmpty() ? std::nullopt : std::optional<QString>(id)));
        // The table uses "" for no selection; it must become std::nullopt here, or it would be
        // taken for a project with an empty id.
        const auto groups = projectPickerGroups(
            sample(), recents, selected.isEmpty() ? std::nullopt : std::optional<QString>(selected), query);
        QCOMPARE(shape(groups), expected);
    }

    void itemsCarryTheirClient()
    {
        // The indexes below rely on the group order: none, Recent, the clients by name, then "No
        // client" at the back.
        const auto groups = projectPickerGroups(sample(), {used("1", "site"), used("2", "int")}, std::nullopt, "");
        QCOMPARE(groups[0].id, QStringLiteral("none"));
        QCOMPARE(groups[1].id, QStringLiteral("recent"));
        QCOMPARE(groups[1].items[0].client, std::optional<QString>("Acme"));
        QCOMPARE(groups[1].items[1].client, std::nullopt);
        // The group id is built from the client's name, not from its id "acme". The group without
        // a client therefore ends up as "client-".
        QCOMPARE(groups[2].id, QStringLiteral("client-Acme"));
        QCOMPARE(groups[2].items[0].client, std::optional<QString>("Acme"));
        QCOMPARE(groups.back().id, QStringLiteral("client-"));
        QCOMPARE(groups.back().items[1].client, std::nullopt); // a client the catalog lacks
        QCOMPARE(groups.back().items[1].project->name, QStringLiteral("Orphan"));
    }

    void namesEqualIgnoringCaseStayApart()
    {
        Catalog c;
        c.clients.insert("lower", Client {.id = "lower", .name = "acme"});
        c.clients.insert("upper", Client {.id = "upper", .name = "Acme"});
        c.clients.insert("upper2", Client {.id = "upper2", .name = "Acme"});
        // Three projects of one name, inserted out of order: the expected p1 p2 p3 shows that
        // equal names are ordered by id.
        for (const QString id : {"p3", "p1", "p2"})
            c.projects.insert(id, Project {.id = id, .clientId = "upper", .name = "Site"});
        c.projects.insert("q", Project {.id = "q", .clientId = "lower", .name = "Web"});
        c.projects.insert("r", Project {.id = "r", .clientId = "upper2", .name = "App"});
        // Two clients of one name share a group; names differing in case do not.
        QCOMPARE(shape(projectPickerGroups(c, {}, std::nullopt, "x")), QStringList {});
        QCOMPARE(shape(projectPickerGroups(c, {}, std::nullopt, "")),
            (QStringList {"-: none", "Acme: r p1 p2 p3", "acme: q"}));
    }

    void keys()
    {
        using picker::afterArrow;
        // The arguments are the current row, the number of rows and the step.
        QCOMPARE(afterArrow(0, 3, +1), 1);
        QCOMPARE(afterArrow(2, 3, +1), 2); // no wrap at the end
        QCOMPARE(afterArrow(0, 3, -1), 0); // nor at the top
        QCOMPARE(afterArrow(7, 3, -1), 2); // pulled back into range
        QCOMPARE(afterArrow(4, 0, +1), 4); // no items: nothing changes

        // Eight rows: one for none, one recent, two for Acme, one each for Alpha and beta, two
        // without a client. Valid indexes are thus 0 to 7.
        const auto items = flattened(projectPickerGroups(sample(), {used("1", "site")}, std::nullopt, ""));
        QCOMPARE(items.size(), size_t(8));
        // Return right after opening: "No project".
        QCOMPARE(picker::pick(items, 0), std::optional<std::optional<QString>>(std::optional<QString>()));
        // The outer optional tells whether the row exists, the inner one which project it sets.
        // The recent row yields the plain project id, without the "recent-" prefix of its item id.
        QCOMPARE(picker::pick(items, 1), std::optional<std::optional<QString>>(QString("site")));
        QCOMPARE(picker::pick(items, 8), std::nullopt);
        QCOMPARE(picker::pick(items, -1), std::nullopt);

        // The current rows: "No project" without a selection, both rows of a recent project.
        QVERIFY(picker::isCurrent(items[0], std::nullopt));
        QVERIFY(!picker::isCurrent(items[1], std::nullopt));
        QVERIFY(picker::isCurrent(items[1], QString("site")) && picker::isCurrent(items[2], QString("site")));
        QVERIFY(!picker::isCurrent(items[0], QString("site")));

        QCOMPARE(picker::noMatchText("--"), QStringLiteral("No projects match \u201C--\u201D."));
    }
};

QTEST_GUILESS_MAIN(ProjectPickerRulesTest)
#include "tst_project_picker_rules.moc"
