/*
 * Checks the lookups that a catalog answers about an organization's people, clients, projects,
 * tags and tasks. Most tests start from the same small sample and change a copy, then ask which
 * rate and currency apply, how a project is labelled, or in what order names are listed. Rate and
 * currency hang together: a fallback rate is used only where its currency fits the project. Lists
 * leave out deleted or finished items and sort by name without regard to case, then by id.
 */
#include "domain/Catalog.h"

#include <QTest>

#include <thread>

class CatalogTest : public QObject {
    Q_OBJECT

    static Catalog sample()
    {
        Catalog c;
        // The organization works in USD and the client below in EUR. That difference is what makes
        // the rate fallback stop on the client's projects.
        c.organization = Organization{.id = "o", .name = "Org", .currency = "USD", .defaultRateCents = 10000};
        // One member has a rate of their own and the other has none, so both steps of the fallback
        // can be reached.
        c.members.insert("m", Member{.id = "m", .name = "M", .role = "member", .rateCents = 8000});
        c.members.insert("n", Member{.id = "n", .name = "N", .role = "member"});
        c.clients.insert("c", Client{.id = "c", .name = "Acme", .effectiveCurrency = "EUR"});
        c.projects.insert("p", Project{.id = "p", .clientId = "c", .name = "Website", .color = "ff0000", .rateCents = 12000});
        c.projects.insert("q", Project{.id = "q", .clientId = "c", .name = "Support", .color = "00ff00"});
        c.projects.insert("r", Project{.id = "r", .name = "Internal", .color = "0000ff"});
        // The first index creates the project's inner table, the second the member's rate in it.
        c.projectRates["p"]["m"] = 9000;
        return c;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // The order is: the member's rate on the project, the project's rate, the member's own rate,
    // the organization's default. The first one present wins, but the last two are amounts in the
    // organization's currency.
    void rates()
    {
        const Catalog c = sample();
        QCOMPARE(c.rate("m", "p"), std::optional<qint64>(9000));  // the member's rate on the project
        QCOMPARE(c.rate("n", "p"), std::optional<qint64>(12000)); // the project's rate
        // The project has no rate and bills in EUR. 8000 and 10000 are USD cents, so no rate is
        // better than a number in the wrong currency.
        QCOMPARE(c.rate("m", "q"), std::nullopt);                 // other currency: no fallback
        QCOMPARE(c.rate("m", "r"), std::optional<qint64>(8000));  // the member's own rate
        QCOMPARE(c.rate("n", "r"), std::optional<qint64>(10000)); // the organization's default
        // Without a project the member's own rate and then the default still apply.
        QCOMPARE(c.rate("n", std::nullopt), std::optional<qint64>(10000));

        Catalog noOrg = sample();
        noOrg.organization.reset();
        // With no organization there is no currency to conflict with the project's, so the
        // member's own rate is used even here.
        QCOMPARE(noOrg.rate("m", "q"), std::optional<qint64>(8000));
        // This project has no client, so with the organization gone nothing is left to name a
        // currency.
        QCOMPARE(noOrg.currency("r"), std::nullopt);
        QCOMPARE(noOrg.rate("n", "r"), std::nullopt);
    }

    void currencies()
    {
        Catalog c = sample();
        QCOMPARE(c.currency("p"), std::optional<QString>("EUR"));
        QCOMPARE(c.currency("r"), std::optional<QString>("USD"));
        // An unknown project falls back to the organization's currency instead of giving none.
        QCOMPARE(c.currency("unknown"), std::optional<QString>("USD"));
        // Taking the values away one at a time shows the order: the client's effective currency,
        // then its plain currency, then the organization's.
        c.clients["c"].effectiveCurrency.reset();
        c.clients["c"].currency = "GBP";
        QCOMPARE(c.currency("p"), std::optional<QString>("GBP"));
        c.clients["c"].currency.reset();
        QCOMPARE(c.currency("p"), std::optional<QString>("USD"));
    }

    void labels()
    {
        const Catalog c = sample();
        QCOMPARE(c.projectLabel("p"), QStringLiteral("Website \u00b7 Acme"));
        QCOMPARE(c.projectLabel("r"), QStringLiteral("Internal"));
        // An id that is not found and no id at all are different cases with different texts.
        QCOMPARE(c.projectLabel("gone"), QStringLiteral("Deleted project"));
        QCOMPARE(c.projectLabel(std::nullopt), QStringLiteral("No project"));
        QCOMPARE(c.clientName("r"), std::nullopt);
    }

    void sortedLists()
    {
        Catalog c = sample();
        c.tags.insert("1", Tag{.id = "1", .name = "beta"});
        c.tags.insert("2", Tag{.id = "2", .name = "Alpha"});
        c.tags.insert("3", Tag{.id = "3", .name = "gamma"});
        c.tags.insert("4", Tag{.id = "4", .name = "deleted", .deletedAt = 5});
        QStringList names;
        for (const Tag &t : c.liveTags())
            names << t.name;
        QCOMPARE(names, QStringList({"Alpha", "beta", "gamma"}));

        c.tasks.insert("t1", ProjectTask{.id = "t1", .projectId = "p", .name = "b"});
        c.tasks.insert("t2", ProjectTask{.id = "t2", .projectId = "p", .name = "A"});
        // Finished tasks are left out, as is the next one, which belongs to another project.
        c.tasks.insert("t3", ProjectTask{.id = "t3", .projectId = "p", .name = "done", .doneAt = 1});
        c.tasks.insert("t4", ProjectTask{.id = "t4", .projectId = "q", .name = "other"});
        names.clear();
        for (const ProjectTask &t : c.tasksOfProject("p"))
            names << t.name;
        QCOMPARE(names, QStringList({"A", "b"}));
        // No project means no tasks, not the tasks of all projects.
        QVERIFY(c.tasksOfProject(std::nullopt).empty());

        // Names equal ignoring case come by id, whatever order the hash keeps.
        Catalog same;
        QStringList ids;
        for (int i = 0; i < 20; ++i) {
            // Two digits with a leading zero make the order by text equal the order by number, so
            // the ids list is already the expected result.
            const QString id = QStringLiteral("tag-%1").arg(i, 2, 10, QLatin1Char('0'));
            ids << id;
            // The spelling alternates, so a sort that told "Ops" from "ops" would split the ids
            // into two runs.
            same.tags.insert(id, Tag{.id = id, .name = i % 2 ? "Ops" : "ops"});
            same.tasks.insert(id, ProjectTask{.id = id, .projectId = "p", .name = i % 2 ? "Review" : "review"});
        }
        QStringList tagIds;
        for (const Tag &t : same.liveTags())
            tagIds << t.id;
        QCOMPARE(tagIds, ids);
        QStringList taskIds;
        for (const ProjectTask &t : same.tasksOfProject("p"))
            taskIds << t.id;
        QCOMPARE(taskIds, ids);
    }

    void namesIgnoreCaseInEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << QStringLiteral("C");
        QTest::newRow("en_US") << QStringLiteral("en_US");
        QTest::newRow("de_DE") << QStringLiteral("de_DE");
    }
    void namesIgnoreCaseInEveryLocale()
    {
        // The first sort a thread makes, in whatever locale is current then.
        QFETCH(QString, locale);
        Catalog c;
        // By character code the order would be Beta, Gamma, alpha, since capitals come first; only
        // a sort that ignores case gives the expected one.
        c.tags.insert("1", Tag{.id = "1", .name = "Gamma"});
        c.tags.insert("2", Tag{.id = "2", .name = "alpha"});
        c.tags.insert("3", Tag{.id = "3", .name = "Beta"});
        QLocale::setDefault(QLocale(locale));
        QStringList names;
        // A new thread has no sorting state left over from earlier tests. It writes to names by
        // reference, which works because join() finishes before names is read again.
        std::thread([&] {
            for (const Tag &t : c.liveTags())
                names << t.name;
        }).join();
        // Set back before the comparison, because a failing QCOMPARE leaves the function at once
        // and later tests would keep the wrong locale.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QCOMPARE(names, QStringList({"alpha", "Beta", "Gamma"}));
    }

    void equality()
    {
        QCOMPARE(sample(), sample());
        Catalog changed = sample();
        // A new revision alone makes two catalogs differ, even when the visible fields are the
        // same.
        changed.projects["p"].rev += 1;
        QVERIFY(changed != sample());
        changed = sample();
        // Rates sit two tables deep; a change there must count as well.
        changed.projectRates["p"]["m"] = 9001;
        QVERIFY(changed != sample());
        QCOMPARE(Catalog{}, Catalog{});
    }
};

QTEST_GUILESS_MAIN(CatalogTest)
#include "tst_catalog.moc"
