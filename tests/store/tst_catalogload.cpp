// The catalog built from the "catalog" and "projectRate" tables.
#include "StoreFixture.h"

// Writes rows into a fresh database and compares the catalog that loadCatalog builds from them
// with one put together by hand. Catalog rows hold a kind, an id and the record as JSON, while
// project rates have a table of their own. A row that cannot be used is left out and the rest
// still loads, so one bad record does not cost the whole catalog.
class CatalogLoadTest : public QObject {
    Q_OBJECT

    static Organization organization()
    {
        return Organization {.id = "o", .name = "Org", .currency = "USD", .defaultRateCents = 10000, .rev = 1};
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void emptyTablesGiveTheEmptyCatalog()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        QVERIFY(db.read(&LocalDatabase::loadCatalog) == Catalog());
    }

    void loadsEveryKindAndSkipsRowsItCannotRead()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        Catalog expected;
        expected.organization = organization();
        expected.members.insert("m", Member {.id = "m", .name = "Mia", .role = "member", .rateCents = 8000});
        // Deleted records stay in the loaded catalog with their deletedAt set, and so does the
        // rate stored for this member.
        expected.members.insert("gone", Member {.id = "gone", .name = "Old", .role = "member", .deletedAt = 5});
        expected.clients.insert("c", Client {.id = "c", .name = "Acme", .effectiveCurrency = "EUR"});
        expected.projects.insert(
            "p", Project {.id = "p", .clientId = "c", .name = "Website", .color = "f00", .rateCents = 12000});
        expected.tasks.insert("t", ProjectTask {.id = "t", .projectId = "p", .name = "Design"});
        expected.tags.insert("g", Tag {.id = "g", .name = "urgent"});
        expected.tags.insert("d", Tag {.id = "d", .name = "old", .deletedAt = 9});
        expected.projectRates["p"]["m"] = 9000;
        expected.projectRates["p"]["gone"] = 7000;

        db.write([&](Db &d) {
            d.save(CatalogRow::of(*expected.organization));
            for (const Member &m : expected.members)
                d.save(CatalogRow::of(m));
            d.save(CatalogRow::of(expected.clients["c"]));
            d.save(CatalogRow::of(expected.projects["p"]));
            d.save(CatalogRow::of(expected.tasks["t"]));
            for (const Tag &tag : expected.tags)
                d.save(CatalogRow::of(tag));
            // Skipped one by one, never failing the load:
            d.save(CatalogRow {"invoice", "i", R"({"id":"i"})"}); // a kind this version lacks
            d.save(CatalogRow {"project", "bad", R"({"id":"bad","color":"0f0"})"}); // no name
            d.save(CatalogRow {"tag", "broken", "{not json"}); // not JSON
            d.save(ProjectRate {.projectId = "p", .memberId = "m", .rateCents = 9000, .rev = 2});
            d.save(ProjectRate {.projectId = "p", .memberId = "gone", .rateCents = 7000, .rev = 3});
        });

        const Catalog loaded = db.read(&LocalDatabase::loadCatalog);
        QVERIFY(loaded == expected);
        // Loading is repeatable: a second read of the same rows gives an equal catalog.
        QVERIFY(db.read(&LocalDatabase::loadCatalog) == loaded);
        // The member's rate on the project, 9000, wins over the project's 12000 and the member's
        // own 8000. A member id with no such rate gets the project's 12000.
        QCOMPARE(loaded.rate("m", "p"), std::optional<qint64>(9000));
        QCOMPARE(loaded.rate("other", "p"), std::optional<qint64>(12000));
        QCOMPARE(loaded.projectLabel("p"), QStringLiteral("Website \u00b7 Acme"));
        // Two tags are loaded, but "d" has a deletedAt, which leaves only "g" among the live ones.
        QCOMPARE(loaded.liveTags().size(), size_t(1));
    }

    // The row's key and the id inside the JSON are made to differ here. The catalog files the tag
    // under "real", the id in the record, so "row-key" must not appear among the keys.
    void recordsGoUnderTheirOwnId()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        db.write([](Db &d) {
            CatalogRow row = CatalogRow::of(Tag {.id = "real", .name = "x"});
            row.id = "row-key";
            d.save(row);
        });
        const Catalog loaded = db.read(&LocalDatabase::loadCatalog);
        QCOMPARE(loaded.tags.keys(), QStringList({"real"}));
    }

    void anOrganizationThatDoesNotDecodeLeavesNone()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        db.write([](Db &d) {
            // This is valid JSON, but it lacks fields such as the currency, so no organization is
            // decoded. The tag saved after it must still load.
            d.save(CatalogRow {"organization", "o", R"({"id":"o","name":"Org"})"});
            d.save(CatalogRow::of(Tag {.id = "g", .name = "urgent"}));
        });
        const Catalog loaded = db.read(&LocalDatabase::loadCatalog);
        QVERIFY(!loaded.organization);
        QCOMPARE(loaded.tags.size(), 1);
    }
};

QTEST_GUILESS_MAIN(CatalogLoadTest)
#include "tst_catalogload.moc"
