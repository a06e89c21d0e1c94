/*
 * Checks the functions that complete an @project or #tag in a line of text. In order of use,
 * activeToken finds the word at the caret, score and rank choose among candidates (Prepared does
 * so repeatedly for one list), and apply puts the choice into the text. recents draws ids from
 * past entries in the form rank takes for its recent ones. Token, score and apply cases come as
 * rows from data slots; the other tests build small lists in place, so no test depends on another.
 */
#include "domain/Typeahead.h"

#include "domain/QuickEntry.h"

#include <QTest>

using namespace Typeahead;

class TypeaheadTest : public QObject {
    Q_OBJECT

    static QStringList names(const std::vector<Candidate> &candidates)
    {
        QStringList out;
        for (const Candidate &c : candidates)
            out << c.name;
        return out;
    }

    // The names overlap on purpose for "web": it begins Website and Web app, sits inside Cobweb
    // and is missing from Archive site. Each call builds a new list, so a test may add to its own.
    static std::vector<Candidate> sample()
    {
        return {{.id = "site", .name = "Website", .context = "Acme"},
                {.id = "app", .name = "Web app"},
                {.id = "cob", .name = "Cobweb"},
                {.id = "arch", .name = "Archive site", .archived = true}};
    }

    // A stopped entry a minute long; nullopt means it has no project.
    static TimeEntry entry(const QString &id, qint64 start, std::optional<QString> project, QStringList tags = {})
    {
        TimeEntry e;
        e.id = id;
        e.startAt = start;
        e.endAt = start + 60;
        e.projectId = std::move(project);
        e.tagIds = std::move(tags);
        return e;
    }

private slots:
    void activeTokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("trigger"); // "" for no token
        QTest::addColumn<QString>("query");
        // Offsets count grapheme clusters and end is exclusive: in "log @acme" the token covers 4
        // to 9 with its trigger, while the query leaves the trigger out.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");

        QTest::newRow("project at end") << "log @acme" << 9 << "@" << "acme" << 4 << 9;
        // The query stops at the caret, but end runs on to the end of the word. Replacing 4 to 9
        // therefore leaves no stray "me" behind.
        QTest::newRow("word runs past caret") << "log @acme fix" << 7 << "@" << "ac" << 4 << 9;
        QTest::newRow("tag") << "log #ops" << 8 << "#" << "ops" << 4 << 8;
        QTest::newRow("trigger alone") << "@" << 1 << "@" << "" << 0 << 1;
        // Caret 4 lies between the space and the @, so no part of the word is before it.
        QTest::newRow("right after space") << "log @acme" << 4 << "" << "" << 0 << 0;
        QTest::newRow("no trigger") << "log acme" << 8 << "" << "" << 0 << 0;
        // A caret past the text is taken as its end, here 9.
        QTest::newRow("caret beyond text") << "log @acme" << 50 << "@" << "acme" << 4 << 9;
        QTest::newRow("negative caret") << "@acme" << -3 << "" << "" << 0 << 0;
        QTest::newRow("caret at trigger start") << "@acme" << 0 << "" << "" << 0 << 0;
        // A trigger counts only as the first character of a word.
        QTest::newRow("trigger mid word") << "a@b" << 3 << "" << "" << 0 << 0;
        QTest::newRow("line break ends a word") << "x\n#tag" << 6 << "#" << "tag" << 2 << 6;
        // Offsets count what the person sees.
        QTest::newRow("decomposed accent before") << "cafe\u0301 @ac" << 8 << "@" << "ac" << 5 << 8;
        // The flag is four UTF-16 units but one character on screen: flag 0, space 1, # 2, x 3,
        // which puts the end at 4.
        QTest::newRow("flag before") << "\U0001F1EB\U0001F1F7 #x" << 4 << "#" << "x" << 2 << 4;
        // The joined family counts as one, so @, a and family make caret 3; the b after it only
        // moves the end to 4.
        QTest::newRow("family in query")
            << "@a\U0001F468\u200D\U0001F469\u200D\U0001F467b" << 3 << "@"
            << "a\U0001F468\u200D\U0001F469\u200D\U0001F467" << 0 << 4;
        QTest::newRow("accented query") << "#e\u0301te\u0301 x" << 4 << "#" << "e\u0301te\u0301" << 0 << 4;
        // The combining accent merges with the @ into one character that is no longer a plain @.
        QTest::newRow("trigger carrying a mark") << "@\u0301x" << 2 << "" << "" << 0 << 0;
    }

    void activeTokens()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, trigger);
        QFETCH(QString, query);
        QFETCH(int, start);
        QFETCH(int, end);
        const auto token = activeToken(text, caret);
        if (trigger.isEmpty()) {
            QCOMPARE(token, std::nullopt);
            return;
        }
        // QVERIFY leaves the function on failure, so an empty token is never dereferenced below.
        QVERIFY(token.has_value());
        const ActiveToken expected{trigger == u"@" ? Trigger::Project : Trigger::Tag, query, start, end};
        QCOMPARE(token->trigger, expected.trigger);
        QCOMPARE(token->query, expected.query);
        QCOMPARE(token->start, expected.start);
        QCOMPARE(token->end, expected.end);
    }

    void scores_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("score");
        // The scale: 3 for the whole name, or context and name together, 2 for a match where a
        // word begins, 1 for one inside a word, 0 for none.
        QTest::newRow("web: a word begins") << "web" << "app" << 2;
        QTest::newRow("web: name begins") << "web" << "site" << 2;
        QTest::newRow("web: inside a word") << "web" << "cob" << 1;
        QTest::newRow("web: no match") << "web" << "arch" << 0;
        QTest::newRow("context and name") << "acme website" << "site" << 3;
        QTest::newRow("name") << "web app" << "app" << 3;
        QTest::newRow("context begins") << "acm" << "site" << 2;
        QTest::newRow("context inside") << "cme" << "site" << 1;
        // Context and name are matched as one text, "acme website"; "me web" is found there but
        // starts inside a word, hence 1.
        QTest::newRow("across context and name") << "me web" << "site" << 1;
        // Being archived does not lower the score; it only matters to rank.
        QTest::newRow("second word") << "site" << "arch" << 2;
    }

    void scores()
    {
        QFETCH(QString, query);
        QFETCH(QString, id);
        // This local hides the function of the same name, hence the qualified call below.
        QFETCH(int, score);
        for (const Candidate &c : sample()) {
            // score gets a query that is already normalized, whereas rank takes it as typed. A
            // row's id has to be one from sample(), or nothing is compared.
            if (c.id == id)
                QCOMPARE(Typeahead::score(c, normalizedName(query)), score);
        }
    }

    void ranking()
    {
        // Web app and Website both score 2 and go by name, Cobweb follows with 1, and Archive site
        // is dropped with 0.
        QCOMPARE(names(rank(sample(), "web", {})), QStringList({"Web app", "Website", "Cobweb"}));
        // Recency outranks the name, never the score.
        QCOMPARE(names(rank(sample(), "web", {"cob", "site"})), QStringList({"Website", "Web app", "Cobweb"}));
        QCOMPARE(names(rank(sample(), "  Acme Website ", {})), QStringList({"Website"}));
        // Blank: the archived one is left out, the recent ones lead, the rest by
        // name ignoring case and diacritics (É sorts with e, not after z).
        std::vector<Candidate> blank = sample();
        blank.push_back({.id = "e", .name = "\u00c9t\u00e9"});
        blank.push_back({.id = "f", .name = "fox"});
        // Spaces and tabs alone count as blank, and a recent id without a candidate takes no
        // place.
        QCOMPARE(names(rank(blank, " \t", {"cob", "nobody"})),
                 QStringList({"Cobweb", "\u00c9t\u00e9", "fox", "Web app", "Website"}));
        QCOMPARE(names(rank(blank, "", {"site"})),
                 QStringList({"Website", "Cobweb", "\u00c9t\u00e9", "fox", "Web app"}));
    }

    void rankingTieBreaks()
    {
        // All five score the same for "site", so only the tie-breaks order them. The archived one
        // is given first and the one without context last, so keeping the given order would fail.
        const std::vector<Candidate> candidates{{.id = "1", .name = "Site", .context = "Beta", .archived = true},
                                                {.id = "2", .name = "site", .context = "Beta"},
                                                {.id = "3", .name = "SITE", .context = "Acme"},
                                                {.id = "4", .name = "site", .context = "Beta"},
                                                {.id = "5", .name = "Site"}};
        QStringList ids;
        for (const Candidate &c : rank(candidates, "site", {}))
            ids << c.id;
        // Live before archived; same name ignoring case: no context (empty) before
        // "Acme" before "Beta"; full ties keep their given order.
        QCOMPARE(ids, QStringList({"5", "3", "2", "4", "1"}));
        // Context is plain text: "Zeta" sorts before "alpha".
        const std::vector<Candidate> contexts{{.id = "a", .name = "x", .context = "alpha"},
                                              {.id = "z", .name = "x", .context = "Zeta"}};
        QCOMPARE(rank(contexts, "", {}).front().id, QStringLiteral("z"));
    }

    void preparedOnceRankedOften()
    {
        std::vector<Candidate> candidates = sample();
        candidates.push_back({.id = "e", .name = "\u00c9t\u00e9"});
        candidates.push_back({.id = "w2", .name = "website", .context = "Beta"});
        // One Prepared serves all the queries; each result must equal that of a rank started
        // afresh.
        const Prepared prepared(candidates);
        const QStringList recent{"cob", "w2"};
        for (const QString query : {"", "web", "site", "acme", "zzz", "beta web"}) {
            QStringList fresh;
            for (const Candidate &c : rank(candidates, query, recent))
                fresh << c.id;
            QStringList reused;
            // Prepared returns indexes into its own candidates(), not copies, so they have to be
            // looked up there.
            for (const size_t i : prepared.rank(query, recent))
                reused << prepared.candidates()[i].id;
            QCOMPARE(reused, fresh);
        }
        QVERIFY(Prepared().rank("x", {}).empty());
    }

    void applying_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("completion");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        // The space already there is reused: 4 + 5 characters, then one step over it, gives caret
        // 10 without a double space.
        QTest::newRow("inside the line") << "log @ac fix" << 4 << 7 << "@acme" << "log @acme fix" << 10;
        // With nothing after the token a space is added, and the caret lands behind it.
        QTest::newRow("at the end") << "log @ac" << 4 << 7 << "@acme" << "log @acme " << 10;
        // The line break already separates the words, so no space is added and the caret moves
        // past it, to 5 + 1.
        QTest::newRow("before a line break") << "@a\nx" << 0 << 2 << "@acme" << "@acme\nx" << 6;
        QTest::newRow("offsets past the text") << "@a" << 0 << 99 << "#ops" << "#ops " << 5;
        QTest::newRow("graphemes before") << "\U0001F1EB\U0001F1F7 @w" << 2 << 4 << "@w\u00e9b"
                                          << "\U0001F1EB\U0001F1F7 @w\u00e9b " << 7;
        // Caret 5 is four visible characters and the added space; counted in UTF-16 units it would
        // be 7.
        QTest::newRow("accented completion") << "#e" << 0 << 2 << "#e\u0301te\u0301" << "#e\u0301te\u0301 " << 5;
    }

    void applying()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, completion);
        QFETCH(QString, result);
        QFETCH(int, caret);
        const Completed done = apply(text, start, end, completion);
        QCOMPARE(done.text, result);
        QCOMPARE(done.caret, qsizetype(caret));
    }

    void recentIds()
    {
        // The latest start of all, so Z and t9 would lead both lists if deleted entries counted.
        TimeEntry gone = entry("g", 500, "Z", {"t9"});
        gone.deletedAt = 1;
        const std::vector<TimeEntry> entries{entry("1", 100, "A", {"t1"}), entry("2", 400, "A", {"t2", "t1"}),
                                             entry("3", 300, "B", {"t1"}), entry("4", 200, std::nullopt, {"t3"}),
                                             gone};
        // Newest first the entries are 2, 3, 4, 1. Each id keeps the place of its latest use, so A
        // comes from entry 2 and is not repeated for 1; entry 4 adds a tag but no project.
        const Recents r = recents(entries);
        QCOMPARE(r.projectIds, QStringList({"A", "B"}));
        QCOMPARE(r.tagIds, QStringList({"t2", "t1", "t3"}));
        // Equal starts keep their given order.
        const Recents tied = recents({entry("1", 100, "X"), entry("2", 100, "Y")});
        QCOMPARE(tied.projectIds, QStringList({"X", "Y"}));
        QCOMPARE(recents({}), Recents{});
    }
};

QTEST_GUILESS_MAIN(TypeaheadTest)
#include "tst_typeahead.moc"
