/*
 * Checks how a typed line is taken apart into description, project query, tags, billable mark and
 * duration, and how a query then finds a project or tag by name. Names are reduced to a normal
 * form for matching, and projectToken() turns a project back into a single word. No test function
 * leaves state for another, but within bestMatch() and tokens() the steps change one catalog and
 * later checks rely on the earlier changes.
 */
#include "domain/QuickEntry.h"

#include <QTest>

class QuickEntryTest : public QObject {
    Q_OBJECT

    // A project "Website" of client Acme and "Web app" without client.
    static Catalog sample()
    {
        // Both project names start with "web", so that query ties and shows the recency and name
        // rules; "acme" appears only as a client.
        Catalog c;
        c.clients.insert("acme", Client{.id = "acme", .name = "Acme"});
        c.clients.insert("beta", Client{.id = "beta", .name = "Beta"});
        c.projects.insert("site", Project{.id = "site", .clientId = "acme", .name = "Website"});
        c.projects.insert("app", Project{.id = "app", .name = "Web app"});
        return c;
    }

    static QString matchId(const QString &query, const Catalog &catalog, const QStringList &recent = {})
    {
        const auto project = bestProjectMatch(query, catalog, recent);
        // "none" means no match here, so no test project may use it as its id.
        return project ? project->id : QStringLiteral("none");
    }

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("project"); // "-" when absent
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<bool>("billable");
        QTest::addColumn<qint64>("seconds"); // -1 when absent

        // 1h30 is 3600 + 1800 = 5400 seconds. "#Ops" repeats "#ops" in another case and is
        // dropped.
        QTest::newRow("all parts") << "fix webhook @acme #ops #Ops 1h30" << "fix webhook"
                                   << "acme" << QStringList{"ops"} << false << qint64(5400);
        QTest::newRow("last project wins") << "@a @b write" << "write" << "b" << QStringList{} << false << qint64(-1);
        // A whole number without a unit could be part of the text, so it is no duration; "45m" and
        // "2.5" below are, the latter as 2.5 * 3600 = 9000.
        QTest::newRow("digits only are words") << "call 45" << "call 45" << "-" << QStringList{} << false << qint64(-1);
        QTest::newRow("minutes") << "call 45m" << "call" << "-" << QStringList{} << false << qint64(2700);
        QTest::newRow("duration only last") << "45m call" << "45m call" << "-" << QStringList{} << false
                                            << qint64(-1);
        QTest::newRow("decimal hours") << "standup 2.5" << "standup" << "-" << QStringList{} << false
                                       << qint64(9000);
        QTest::newRow("unreadable last word") << "room 101b" << "room 101b" << "-" << QStringList{} << false
                                              << qint64(-1);
        QTest::newRow("billable") << "$ review" << "review" << "-" << QStringList{} << true << qint64(-1);
        QTest::newRow("two dollars") << "$$" << "$$" << "-" << QStringList{} << false << qint64(-1);
        QTest::newRow("lone markers") << "@ #" << "@ #" << "-" << QStringList{} << false << qint64(-1);
        // The first character decides the kind of word; what follows is taken as it is, even
        // another marker.
        QTest::newRow("project with hash") << "@#x" << "" << "#x" << QStringList{} << false << qint64(-1);
        QTest::newRow("empty") << "" << "" << "-" << QStringList{} << false << qint64(-1);
        QTest::newRow("spaces only") << "  \t " << "" << "-" << QStringList{} << false << qint64(-1);
        // Line feed, CR LF and the em space U+2003 all end a word, and the words left over are
        // joined again with single blanks.
        QTest::newRow("line breaks split words") << "a\nb\r\n#x\u2003c" << "a b c" << "-" << QStringList{"x"}
                                                 << false << qint64(-1);
        QTest::newRow("tags keep first spelling") << "#Ops #ops #ÉTÉ #été" << "" << "-"
                                                  << QStringList{"Ops", "ÉTÉ"} << false << qint64(-1);
        QTest::newRow("marked at sign is a word") << "@\u0301x" << "@\u0301x" << "-" << QStringList{} << false
                                                  << qint64(-1);
        QTest::newRow("project as last word") << "fix @acme" << "fix" << "acme" << QStringList{} << false
                                              << qint64(-1);
        // The amount is beyond 64 bits. It must neither wrap round nor be cut down to a limit: the
        // word stays in the description.
        QTest::newRow("huge duration") << "x 99999999999999999999m" << "x 99999999999999999999m" << "-"
                                       << QStringList{} << false << qint64(-1);
    }

    void parse()
    {
        QFETCH(QString, line);
        QFETCH(QString, description);
        QFETCH(QString, project);
        QFETCH(QStringList, tags);
        QFETCH(bool, billable);
        QFETCH(qint64, seconds);

        QuickEntry expected;
        expected.description = description;
        // The table's "-" and -1 become unset fields here, so a query that is present but empty,
        // or a duration of zero, would not pass for an absent one.
        if (project != u"-")
            expected.projectQuery = project;
        expected.tags = tags;
        // A false leaves the field at its default instead of setting it, so parse() must do the
        // same for a line without "$".
        if (billable)
            expected.billable = true;
        if (seconds >= 0)
            expected.seconds = seconds;
        const QuickEntry parsed = QuickEntry::parse(line);
        QCOMPARE(parsed.description, expected.description);
        QCOMPARE(parsed.projectQuery, expected.projectQuery);
        QCOMPARE(parsed.tags, expected.tags);
        QCOMPARE(parsed.billable, expected.billable);
        QCOMPARE(parsed.seconds, expected.seconds);
        QVERIFY(parsed == expected);
    }

    void aLineOfHalfAMillionTags()
    {
        // Pasted or generated text: every tag is kept once, in its first
        // spelling and order, and the parse ends (a search through the tags
        // seen so far made this take many minutes).
        constexpr int distinct = 500'000;
        QString line = QStringLiteral("bulk");
        line.reserve(distinct * 10);
        for (int i = 0; i < distinct; ++i)
            line += QStringLiteral(" #t%1").arg(i);
        // The first and last tag once more with a capital: the count must stay at 500,000 and both
        // must keep their small t.
        line += QStringLiteral(" #T0 #T%1").arg(distinct - 1);
        const QuickEntry parsed = QuickEntry::parse(line);
        QCOMPARE(parsed.description, QStringLiteral("bulk"));
        QCOMPARE(parsed.tags.size(), qsizetype(distinct));
        QCOMPARE(parsed.tags.front(), QStringLiteral("t0"));
        QCOMPARE(parsed.tags.back(), QStringLiteral("t%1").arg(distinct - 1));
    }

    void normalized_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("punctuation") << "  Acme, Inc. " << "acme inc";
        QTest::newRow("accents") << "Café Déjà-vu" << "café déjà vu";
        // Without a letter or digit the normal form would be empty, so the trimmed text itself is
        // kept and such names can still be told apart.
        QTest::newRow("no letters") << "---" << "---";
        QTest::newRow("no letters trimmed") << " \n-- -\t" << "-- -";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("decomposed accent stays in the word") << "Cafe\u0301 Noir" << "caf\u00e9 noir";
        QTest::newRow("devanagari vowel signs") << "हिन्दी परियोजना" << "हिन्दी परियोजना";
        QTest::newRow("numbers and other scripts") << "Проект_2 (β)" << "проект 2 β";
        QTest::newRow("emoji separate") << "rocket🚀launch" << "rocket launch";
        // Each letter is a surrogate pair; looked at one half at a time, neither half would be a
        // letter.
        QTest::newRow("astral letters") << "𝒜𝒷" << "𝒜𝒷";
    }

    void normalized()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(normalizedName(text), expected);
    }

    void exactCandidate()
    {
        // 1 and 2 share the normal form "deep work", and 3 and 4 differ only in case. A query of
        // "deep-work" must reach 2 although 1 fits by normal form, so the whole list is searched
        // by spelling before normal forms are tried.
        const std::vector<Tag> tags{{.id = "1", .name = "Deep Work"}, {.id = "2", .name = "deep-work"},
                                    {.id = "3", .name = "ops"}, {.id = "4", .name = "OPS"}};
        const auto id = [&](const QString &query) {
            const auto tag = exactCandidateMatch(query, tags);
            return tag ? tag->id : QStringLiteral("none");
        };
        QCOMPARE(id("OPS"), QStringLiteral("3"));       // case-insensitive, first in list
        QCOMPARE(id("deep-work"), QStringLiteral("2")); // exact spelling before normal form
        QCOMPARE(id("DEEP_WORK"), QStringLiteral("1")); // normal form, first in list
        QCOMPARE(id("deepwork"), QStringLiteral("none"));
        QCOMPARE(exactCandidateMatch("ops", {}), std::nullopt);
    }

    void bestMatch()
    {
        Catalog c = sample();
        QCOMPARE(matchId("acme website", c), QStringLiteral("site")); // client and name: 105
        QCOMPARE(matchId("web", c), QStringLiteral("app"));           // 80 each, "Web app" < "Website"
        QCOMPARE(matchId("web", c, {"site"}), QStringLiteral("site")); // recency +10
        QCOMPARE(matchId("acme", c), QStringLiteral("site"));         // the client's name: 70
        QCOMPARE(matchId("app", c), QStringLiteral("app"));           // contained: 40
        QCOMPARE(matchId("   ", c), QStringLiteral("none"));
        QCOMPARE(matchId("zzz", c), QStringLiteral("none"));

        // Recency fades out: the tenth most recent gets +1, the eleventh nothing.
        QStringList recent;
        // Nine others put "site" tenth, at 80 + 1 against 80; one more makes it eleventh, the tie
        // returns and the name order picks "app".
        for (int i = 0; i < 9; ++i)
            recent << QStringLiteral("other%1").arg(i);
        QCOMPARE(matchId("web", c, recent + QStringList{"site"}), QStringLiteral("site"));
        QCOMPARE(matchId("web", c, recent + QStringList{"x", "site"}), QStringLiteral("app"));
        // Only the first occurrence of an id counts.
        QCOMPARE(matchId("web", c, QStringList{"app", "site", "site"}), QStringLiteral("app"));

        // Archived and exact (75) loses to live and prefix (80).
        c.projects.insert("old", Project{.id = "old", .name = "Web", .archivedAt = 1});
        QCOMPARE(matchId("web", c), QStringLiteral("app"));
        // Cleared so that the exact name can win, and so that deletedAt alone explains the results
        // further down.
        c.projects["old"].archivedAt.reset();
        QCOMPARE(matchId("web", c), QStringLiteral("old"));
        // Deleted never wins.
        c.projects["old"].deletedAt = 5;
        QCOMPARE(matchId("web", c), QStringLiteral("app"));
        QCOMPARE(matchId("Web", c), QStringLiteral("app"));
    }

    void bestMatchTieBreaks()
    {
        Catalog c;
        // Plain text order, not a locale's: "Zeta" (Z) sorts before "alpha" (a).
        c.projects.insert("a", Project{.id = "a", .name = "alpha x"});
        c.projects.insert("z", Project{.id = "z", .name = "Zeta x"});
        // Both names merely contain the query and score the same, so the order of the names
        // decides: Z is U+005A, a is U+0061.
        QCOMPARE(matchId("x", c), QStringLiteral("z"));
        // Same name, same score: the same answer every time, whatever the catalog's order.
        c.projects.insert("b", Project{.id = "b", .name = "Zeta x"});
        // The names are equal too, so the id decides, "b" before "z".
        QCOMPARE(matchId("x", c), QStringLiteral("b"));
        // Code points, not UTF-16 units: U+FF21 comes before U+1D49C.
        Catalog e;
        e.projects.insert("script", Project{.id = "script", .name = "x \U0001D49C"});
        e.projects.insert("wide", Project{.id = "wide", .name = "x \uFF21"});
        // In UTF-16 the script letter starts with the unit D835, below FF21, so comparing units
        // would pick "script".
        QCOMPARE(matchId("x", e), QStringLiteral("wide"));
        // A decomposed name is the same text as the composed one.
        Catalog d;
        d.projects.insert("1", Project{.id = "1", .name = "Cafe\u0301"});
        d.projects.insert("2", Project{.id = "2", .name = "Caf\u00e9"});
        QCOMPARE(matchId("café", d), QStringLiteral("1"));
    }

    void tokens()
    {
        Catalog c;
        c.clients.insert("acme", Client{.id = "acme", .name = "Acme"});
        c.clients.insert("beta", Client{.id = "beta", .name = "Beta Corp"});
        c.projects.insert("r", Project{.id = "r", .name = "Website Redesign"});
        c.projects.insert("w1", Project{.id = "w1", .clientId = "acme", .name = "Website"});
        c.projects.insert("w2", Project{.id = "w2", .clientId = "beta", .name = "Website"});
        // "r" has no rival for its name and needs no client; w1 and w2 share theirs, so their
        // tokens put the client in front to tell them apart.
        QCOMPARE(projectToken(c.projects["r"], c), QStringLiteral("website-redesign"));
        QCOMPARE(projectToken(c.projects["w1"], c), QStringLiteral("acme-website"));
        QCOMPARE(projectToken(c.projects["w2"], c), QStringLiteral("beta-corp-website"));
        c.projects["w2"].archivedAt = 1;
        QCOMPARE(projectToken(c.projects["w1"], c), QStringLiteral("website"));
        // Restored first, so that the deletion alone ends the clash: neither an archived nor a
        // deleted project forces the longer token.
        c.projects["w2"].archivedAt.reset();
        c.projects["w2"].deletedAt = 1;
        QCOMPARE(projectToken(c.projects["w1"], c), QStringLiteral("website"));
        // A clash without a client keeps the plain token.
        c.projects.insert("w3", Project{.id = "w3", .name = "website"});
        // w3 clashes with w1, as case does not count, but has no client to put in front.
        QCOMPARE(projectToken(c.projects["w3"], c), QStringLiteral("website"));
        // A name without letters keeps its own spaces as dashes.
        c.projects.insert("d", Project{.id = "d", .name = " - - "});
        // The name is trimmed to "- -", and its blank turned into a dash gives three dashes.
        QCOMPARE(projectToken(c.projects["d"], c), QStringLiteral("---"));
    }
};

QTEST_GUILESS_MAIN(QuickEntryTest)
#include "tst_quick_entry.moc"
