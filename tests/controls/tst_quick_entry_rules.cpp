// The quick-entry field's rules: the options for an "@" or "#" word, the key
// table, the highlight and the dismissal as the word changes, what accepting
// writes, the one-at-a-time tag creation, and caret offsets in characters.
#include "controls/QuickEntryRules.h"

#include <QTest>

using Typeahead::ActiveToken;
using Typeahead::Trigger;
using Key = QuickEntryState::Key;

namespace {

//   Acme: Website (billable), Web shop (archived)
//   Beta: Website
//   no client: Webinars, Cobweb; Old web (deleted)
//   tags: Urgent, Client Work, Review later (deleted)
Catalog sample()
{
    Catalog c;
    c.clients.insert("acme", Client {.id = "acme", .name = "Acme"});
    c.clients.insert("beta", Client {.id = "beta", .name = "Beta"});
    const auto add = [&](Project p) { c.projects.insert(p.id, p); };
    // Website exists under Acme and under Beta, so its name alone is ambiguous and accepting it
    // has to add the client.
    add({.id = "site", .clientId = "acme", .name = "Website", .billable = true});
    // Archived projects are left out of the bare "@" list but can still be found by typing a
    // query.
    add({.id = "shop", .clientId = "acme", .name = "Web shop", .archivedAt = 1});
    add({.id = "beta-site", .clientId = "beta", .name = "Website"});
    add({.id = "webinars", .name = "Webinars"});
    add({.id = "cob", .name = "Cobweb"});
    add({.id = "old", .name = "Old web", .deletedAt = 1});
    c.tags.insert("urgent", Tag {.id = "urgent", .name = "Urgent"});
    c.tags.insert("cw", Tag {.id = "cw", .name = "Client Work"});
    // A deleted tag is neither suggested nor counted as existing, so typing "Review" still offers
    // to create one.
    c.tags.insert("gone", Tag {.id = "gone", .name = "Review later", .deletedAt = 1});
    return c;
}

// Start and end are offsets in the line. By default the word ends right after the query, with one
// added for the trigger: "we" at 4 ends at 7. Pass an end when letters follow the caret. The
// default uses query.size(), which counts UTF-16 units, so it equals the character count just for
// simple text like that used here.
ActiveToken token(Trigger trigger, const QString &query, qsizetype start = 0, std::optional<qsizetype> end = {})
{
    return {trigger, query, start, end.value_or(start + 1 + query.size())};
}

// The ids carry a prefix for their kind, "p-" for projects and "t-" for tags, while the row for a
// new tag is plain "create". The added "*" lets a table row check the recent mark along with the
// order.
QStringList ids(const std::vector<QuickEntryOption> &options)
{
    QStringList out;
    for (const QuickEntryOption &o : options)
        out << o.id() + (o.isRecent() ? "*" : "");
    return out;
}

} // namespace

// Three parts are tested without a widget: the suggestions built from a catalog, the state that
// turns keys into a highlight, an accept or a dismissal, and the free functions that rewrite the
// line and convert caret offsets.
class QuickEntryRulesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void options_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QStringList>("expected"); // "*": marked recent

        // Recent use: Cobweb, then Beta's Website; Urgent.
        QTest::newRow("@ alone: live projects, recent first, the rest by name")
            << "@"
            << "" << true << QStringList {"p-cob*", "p-beta-site*", "p-webinars", "p-site"};
        // Match quality comes before recency. Cobweb is the most recent but has "web" inside its
        // word, so it comes last; Beta's Website is recent among the names starting with "web" and
        // leads them. The archived shop follows the live ones.
        QTest::newRow("a letter typed: best match, then recency; no recent mark")
            << "@"
            << "web" << true << QStringList {"p-beta-site", "p-webinars", "p-site", "p-shop", "p-cob"};
        QTest::newRow("the client's name matches") << "@"
                                                   << "acme" << true << QStringList {"p-site", "p-shop"};
        QTest::newRow("no match") << "@"
                                  << "zzz" << true << QStringList {};
        // An empty query has no name to create, so existing tags are all that is listed.
        QTest::newRow("# alone: no create option") << "#"
                                                   << "" << true << QStringList {"t-urgent*", "t-cw"};
        QTest::newRow("a new tag, online: create it as typed") << "#"
                                                               << "Review" << true << QStringList {"create"};
        QTest::newRow("offline: nothing to create") << "#"
                                                    << "Review" << false << QStringList {};
        // The query equals tagToken("Client Work"), so a new tag would be written in the line
        // exactly like the existing one.
        QTest::newRow("a live tag's normal form: no create option") << "#"
                                                                    << "client-work" << true << QStringList {"t-cw"};
        // "urg" finds Urgent but is not its normal form, so both rows appear, with the create row
        // last.
        QTest::newRow("a partial match still offers the new name")
            << "#"
            << "urg" << true << QStringList {"t-urgent", "create"};
    }

    void options()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, query);
        QFETCH(bool, online);
        QFETCH(QStringList, expected);
        const QuickEntrySuggestions suggestions(sample());
        // Project ids come first, then tag ids, newest first in both. "old" is a deleted project:
        // its recent use must not bring it back into the list.
        const Typeahead::Recents recent {{"cob", "beta-site", "old"}, {"urgent"}};
        const auto options
            = suggestions.options(token(trigger == "@" ? Trigger::Project : Trigger::Tag, query), recent, online);
        QCOMPARE(ids(options), expected);
    }

    void optionsCarryWhatTheRowsShow()
    {
        const QuickEntrySuggestions suggestions(sample());
        // Without an active word there is nothing to suggest, even while online.
        QVERIFY(suggestions.options(std::nullopt, {}, true).empty());
        const auto projects = suggestions.options(token(Trigger::Project, "acme"), {}, true);
        QCOMPARE(projects.front().project()->project.name, QStringLiteral("Website"));
        QCOMPARE(projects.front().project()->client, std::optional<QString>("Acme"));
        // The spaces around the name are dropped, while its case and inner space are kept: the tag
        // gets the name as typed, and the normal form is for the line.
        const auto created = suggestions.options(token(Trigger::Tag, " New one\t"), {}, true);
        QCOMPARE(created.back().create()->name, QStringLiteral("New one"));
    }

    void keys_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("highlight");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("accept"); // -1: none

        QTest::newRow("down") << 3 << 0 << int(Key::down) << true << 1 << -1;
        QTest::newRow("down wraps") << 3 << 2 << int(Key::down) << true << 0 << -1;
        QTest::newRow("up wraps") << 3 << 0 << int(Key::up) << true << 2 << -1;
        QTest::newRow("one option: down stays") << 1 << 0 << int(Key::down) << true << 0 << -1;
        QTest::newRow("one option: up stays") << 1 << 0 << int(Key::up) << true << 0 << -1;
        // A highlight can outlive a list that got shorter. It then counts as the last row, here 2:
        // down wraps from there to 0, and up in the next row goes to 1.
        QTest::newRow("beyond the end: down wraps from it") << 3 << 5 << int(Key::down) << true << 0 << -1;
        QTest::newRow("beyond the end: up wraps from it") << 3 << 5 << int(Key::up) << true << 1 << -1;
        QTest::newRow("tab accepts") << 3 << 1 << int(Key::tab) << true << 1 << 1;
        QTest::newRow("return accepts") << 3 << 2 << int(Key::enter) << true << 2 << 2;
        // The accepted index is clamped to 2 so that it can be used on the list, but the stored
        // highlight stays at 7.
        QTest::newRow("beyond the end: the last accepted") << 3 << 7 << int(Key::enter) << true << 7 << 2;
        // A key that is not taken is left to the field, which is why Return can submit and Tab can
        // move the focus when the list has no rows.
        QTest::newRow("no options: down goes on") << 0 << 0 << int(Key::down) << false << 0 << -1;
        QTest::newRow("no options: return submits") << 0 << 0 << int(Key::enter) << false << 0 << -1;
        QTest::newRow("no options: tab moves the focus") << 0 << 0 << int(Key::tab) << false << 0 << -1;
        // Escape depends on the list being shown, not on it having rows.
        QTest::newRow("no options: escape still hides") << 0 << 0 << int(Key::escape) << true << 0 << -1;
    }

    void keys()
    {
        QFETCH(int, count);
        QFETCH(int, highlight);
        QFETCH(int, key);
        QFETCH(bool, taken);
        QFETCH(int, after);
        QFETCH(int, accept);
        QuickEntryState state;
        // The token has to be set first: a changed word puts the highlight back to 0 and would
        // undo setHighlight.
        state.setToken(token(Trigger::Project, "we", 4));
        state.setHighlight(highlight);
        const QuickEntryState::KeyResult result = state.press(Key(key), count);
        QCOMPARE(result.taken, taken);
        QCOMPARE(state.highlight(), after);
        // The table's -1 stands for no accept, since 0 is a valid row.
        QCOMPARE(result.accept, accept < 0 ? std::nullopt : std::optional<int>(accept));
    }

    // The count of 4 shows that rows alone are not enough: with no word active even Escape goes on
    // to the field.
    void withoutATokenNoKeyIsTaken()
    {
        QuickEntryState state;
        for (const Key key : {Key::down, Key::up, Key::tab, Key::enter, Key::escape})
            QVERIFY(!state.press(key, 4).taken);
    }

    void theHighlightFollowsTheWord()
    {
        QuickEntryState state;
        state.setToken(token(Trigger::Project, "we", 4, 6));
        state.setHighlight(2);
        // The word's end alone moved (a letter typed after the caret): kept.
        state.setToken(token(Trigger::Project, "we", 4, 8));
        QCOMPARE(state.highlight(), 2);
        // The query changed: back to the first row.
        state.setToken(token(Trigger::Project, "web", 4, 8));
        QCOMPARE(state.highlight(), 0);
        state.setHighlight(1);
        // The query and offsets are the same as before; a different trigger is enough to reset the
        // highlight, because the rows are of another kind.
        state.setToken(token(Trigger::Tag, "web", 4, 8));
        QCOMPARE(state.highlight(), 0);
        state.setHighlight(1);
        state.setToken(std::nullopt);
        QCOMPARE(state.highlight(), 0);
    }

    void escapeHidesOneWordOnly()
    {
        QuickEntryState state;
        state.setToken(token(Trigger::Project, "we", 4));
        // The dismissal remembers the word by its place and trigger, not by its query, which is
        // what lets the longer "web" below stay hidden.
        QVERIFY(state.press(Key::escape, 2).taken);
        QVERIFY(!state.showing());
        // Typing on inside the word keeps its list hidden, and the keys go on.
        state.setToken(token(Trigger::Project, "web", 4));
        QVERIFY(!state.showing());
        QVERIFY(!state.press(Key::enter, 2).taken);
        QVERIFY(!state.press(Key::escape, 2).taken);
        // Another word, or the same place with the other trigger, shows again.
        state.setToken(token(Trigger::Tag, "web", 4));
        QVERIFY(state.showing());
        // Dismisses the tag word at 4, so that the next steps can show what ends a dismissal.
        state.press(Key::escape, 2);
        // Deleting the trigger ends the dismissal: typing it again shows the list.
        state.setToken(std::nullopt);
        // Same trigger and same place as the dismissed word: it shows again because the state went
        // through having no token in between.
        state.setToken(token(Trigger::Tag, "", 4));
        QVERIFY(state.showing());
        // An accept starts afresh too.
        state.press(Key::escape, 2);
        // The token itself stays set, so the list shows as soon as the dismissal is cleared.
        state.accepted();
        QVERIFY(state.showing());
        QCOMPARE(state.dismissed(), std::nullopt);
    }

    void oneCreationAtATime()
    {
        QuickEntryState state;
        QVERIFY(state.beginCreating());
        // The refused second call is what keeps a repeated accept from sending another request
        // while the first is running.
        QVERIFY(!state.beginCreating());
        // The field's changes meanwhile do not end it.
        state.setToken(std::nullopt);
        state.accepted();
        QVERIFY(state.creating());
        // Needed after a failure as well as a success, as no further tag could be created
        // otherwise.
        state.endCreating();
        QVERIFY(state.beginCreating());
    }

    void acceptingAProject_data()
    {
        QTest::addColumn<QString>("text");
        // Both caret columns count characters as the user sees them, not UTF-16 units.
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("pin");

        // Four characters for "fix ", nine for "@webinars" and one for the added space make 14.
        QTest::newRow("at the end: one space after, caret at the end") << "fix @web" << 8 << "webinars"
                                                                       << "fix @webinars " << 14 << "webinars";
        // The caret at 7 gives the query "we", but "xyz" after it is replaced too. The existing
        // space is reused and the caret steps over it: 13 + 1 = 14.
        QTest::newRow("inside a word: the whole word, no second space") << "fix @wexyz now" << 7 << "webinars"
                                                                        << "fix @webinars now" << 14 << "webinars";
        // The line gets the hyphenated form, while the pin's key is the same name with a space.
        QTest::newRow("an ambiguous name is qualified by its client") << "@web" << 4 << "site"
                                                                      << "@acme-website " << 14 << "acme website";
        // The accented word is 4 characters, the flag 1 and the two spaces 2, so "@c" ends at 9.
        // In UTF-16 units the same caret is at 13.
        QTest::newRow("characters before count as seen")
            << "caf\u00E9\u0301 \U0001F1EB\U0001F1F7 @c" << 9 << "cob"
            << "caf\u00E9\u0301 \U0001F1EB\U0001F1F7 @cobweb " << 15 << "cobweb";
    }

    void acceptingAProject()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, project);
        QFETCH(QString, line);
        QFETCH(int, after);
        QFETCH(QString, pin);
        const Catalog catalog = sample();
        // The caret goes to UTF-16 units and back, as the widget's own position would, so an error
        // in either conversion moves the token.
        const auto t = Typeahead::activeToken(text, graphemeOffset(text, utf16Position(text, caret)));
        QVERIFY(t.has_value());
        const ProjectAcceptance done = acceptProject(text, *t, catalog.projects[project], catalog);
        QCOMPARE(done.line.text, line);
        QCOMPARE(done.line.caret, qsizetype(after));
        QCOMPARE(done.pinKey, pin);
        QCOMPARE(done.projectId, project);
        // The caret lands after the space, so the word is no longer active.
        QCOMPARE(Typeahead::activeToken(done.line.text, done.line.caret), std::nullopt);
    }

    void aNewPinReplacesTheOldOne()
    {
        const Catalog catalog = sample();
        const ProjectAcceptance done
            = acceptProject("@web", token(Trigger::Project, "web"), catalog.projects["webinars"], catalog);
        // The word "webinars" meant cob before. Accepting writes under the same key, so the old
        // meaning is replaced and the unrelated pin is kept.
        const QHash<QString, QString> pins = withPin({{"webinars", "cob"}, {"other", "site"}}, done);
        QCOMPARE(pins, (QHash<QString, QString> {{"webinars", "webinars"}, {"other", "site"}}));
    }

    void acceptingATag()
    {
        QCOMPARE(tagToken("Client Work"), QStringLiteral("client-work"));
        // A run of characters that cannot stand in a tag word becomes one hyphen, and none is left
        // at the ends.
        QCOMPARE(tagToken("  R&D \t team "), QStringLiteral("r-d-team"));
        // "#cl" covers 4 to 7. The new word ends at 16, and the caret goes past the space already
        // there, to 17.
        const Typeahead::Completed done = acceptTag("log #cl 1h", token(Trigger::Tag, "cl", 4), "Client Work");
        QCOMPARE(done.text, QStringLiteral("log #client-work 1h"));
        QCOMPARE(done.caret, qsizetype(17));
    }

    void aCreatedTagReplacesOnlyAnUnchangedToken()
    {
        Catalog catalog = sample();
        // Starts at 4 and ends at 11, the word as it was when the creation began. The line is
        // later checked against it.
        const ActiveToken typed = token(Trigger::Tag, "Review", 4);
        const QString line = "fix #Review";
        // The catalog does not list the tag yet, or it failed: the line stays.
        QCOMPARE(createdTagLine(line, typed, QString("new"), catalog), std::nullopt);
        QCOMPARE(createdTagLine(line, typed, std::nullopt, catalog), std::nullopt);
        catalog.tags.insert("new", Tag {.id = "new", .name = "Review"});
        const auto done = createdTagLine(line, typed, QString("new"), catalog);
        QVERIFY(done.has_value());
        QCOMPARE(done->text, QStringLiteral("fix #review "));
        QCOMPARE(done->caret, qsizetype(12));
        // Edited meanwhile: another word there, a shorter line, the word
        // moved, letters typed onto its end or its start.
        QCOMPARE(createdTagLine("fix #Revue", typed, QString("new"), catalog), std::nullopt);
        // The line now ends before the word's start at 4, so the offsets have to be checked before
        // reading there.
        QCOMPARE(createdTagLine("fix", typed, QString("new"), catalog), std::nullopt);
        QCOMPARE(createdTagLine("a fix #Review", typed, QString("new"), catalog), std::nullopt);
        // Offsets 4 to 11 still read "#Review", so comparing that range is not enough: the word
        // must also end there.
        QCOMPARE(createdTagLine("fix #Reviewed", typed, QString("new"), catalog), std::nullopt);
        // The "#" is still at 4, but with a letter right before it, it no longer starts a word.
        QCOMPARE(createdTagLine("fixx#Review", typed, QString("new"), catalog), std::nullopt);
        // Text around it may change.
        QCOMPARE(
            createdTagLine("fix #Review now", typed, QString("new"), catalog)->text, QStringLiteral("fix #review now"));
    }

    void offsets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("utf16");
        QTest::addColumn<int>("offset");
        // A position inside a character is rounded up to its end, so going there and back can move
        // forward but not backward.
        QTest::addColumn<int>("back"); // utf16Position(offset)

        const QString accent = "e\u0301x"; // é as e + combining accent, then x
        QTest::newRow("before the accent's base") << accent << 0 << 0 << 0;
        QTest::newRow("between base and accent: the character is passed") << accent << 1 << 1 << 2;
        QTest::newRow("after the accent") << accent << 2 << 1 << 2;
        QTest::newRow("end") << accent << 3 << 2 << 3;
        QTest::newRow("past the end") << accent << 9 << 2 << 3;
        QTest::newRow("negative") << accent << -4 << 0 << 0;
        // Six units in all: a at 0, the flag from 1 to 5, b at 5. Position 3 falls between its two
        // letters and position 2 inside the first letter's surrogate pair.
        const QString flag = "a\U0001F1EB\U0001F1F7b"; // a, the French flag (four units), b
        QTest::newRow("between the flag's letters") << flag << 3 << 2 << 5;
        QTest::newRow("after the flag") << flag << 5 << 2 << 5;
        // Such a position is no valid place in the text and is treated as the end: 3 characters, 6
        // units.
        QTest::newRow("inside a surrogate pair: the end") << flag << 2 << 3 << 6;
        // Three emoji of two units and two joiners of one make 8 units that count as a single
        // character.
        const QString family = "\U0001F468\u200D\U0001F469\u200D\U0001F467 #x";
        QTest::newRow("after the family") << family << 8 << 1 << 8;
        QTest::newRow("inside the family") << family << 5 << 1 << 8;
        QTest::newRow("empty") << QString() << 3 << 0 << 0;
    }

    void offsets()
    {
        QFETCH(QString, text);
        QFETCH(int, utf16);
        QFETCH(int, offset);
        QFETCH(int, back);
        QCOMPARE(graphemeOffset(text, utf16), qsizetype(offset));
        QCOMPARE(utf16Position(text, offset), qsizetype(back));
    }

    void offsetsBeyondTheLineAreClamped()
    {
        // These values cannot come from graphemeOffset on this text, which stays within 0 and 2,
        // so the clamping is checked directly.
        QCOMPARE(utf16Position("ab", 99), qsizetype(2));
        QCOMPARE(utf16Position("ab", -1), qsizetype(0));
    }
};

QTEST_GUILESS_MAIN(QuickEntryRulesTest)
#include "tst_quick_entry_rules.moc"
