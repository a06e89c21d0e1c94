/*
 * Checks that domain records and sync messages survive JSON, with camelCase keys for local storage
 * and snake_case keys on the wire. Most tests encode a record or take a literal document, alter
 * it, and expect decoding to give an equal record or a DecodeError. decodeJson() serves as the
 * reference for the fast reader: expectSameOutcome() runs a document through both and compares
 * records and error messages. Sample data is built anew for each use or left unchanged, so the
 * tests can run in any order. Equality, ids and sort order are checked on the records directly.
 */
#include "domain/JsonFast.h"
#include "domain/Messages.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace {

QJsonObject object(const char *json)
{
    return parseJsonObject(QByteArray(json));
}

// The tags are out of order and the task is left unset on purpose of the tests below: equality()
// needs a tag order that differs from the sorted one, and entryWrite() expects a null task.
TimeEntry sampleEntry()
{
    TimeEntry e;
    e.id = QStringLiteral("e1");
    e.memberId = QStringLiteral("m1");
    e.projectId = QStringLiteral("p1");
    e.description = QStringLiteral("Fix login");
    e.startAt = 1700000000;
    e.endAt = 1700003600;
    e.localDate = QStringLiteral("2023-11-14");
    e.billable = true;
    e.rateCents = 12000;
    e.currency = QStringLiteral("EUR");
    e.tagIds = {QStringLiteral("b"), QStringLiteral("a")};
    e.updatedAt = 1700003600;
    e.rev = 7;
    return e;
}

// Mixes the ways a value can be absent: the client's currency and the project rate are null, while
// the member's email and the organization's default rate have no key. The entry also carries an
// unknown key, which decoding has to pass over.
const char *kPage = R"({"rev": 42, "has_more": false,
  "organization": {"id": "o1", "name": "Acme", "currency": "EUR", "week_start": 1, "round_amounts_down": true, "rev": 3},
  "members": [{"id": "m1", "name": "Ann", "role": "owner", "active": true, "rev": 1}],
  "clients": [{"id": "c1", "name": "Client", "currency": null, "effective_currency": "USD", "rev": 1}],
  "projects": [{"id": "p1", "client_id": "c1", "name": "Web", "color": "ff0000", "billable": true, "is_private": false, "rev": 2}],
  "project_rates": [{"project_id": "p1", "member_id": "m1", "rate_cents": null, "rev": 5}],
  "tasks": [{"id": "t1", "project_id": "p1", "name": "Design", "rev": 1}],
  "tags": [{"id": "g1", "name": "ops", "rev": 1}],
  "time_entries": [{"id": "e1", "member_id": "m1", "description": "", "start_at": 100, "local_date": "1970-01-01",
                    "billable": false, "currency": "EUR", "tag_ids": [], "updated_at": 100, "rev": 1, "unknown": [1,2]}]})";


// A plain entry as the server sends it, with `extra` inserted before its closing brace.
QByteArray entryDoc(const QByteArray &extra = QByteArray())
{
    // `extra` must bring its own leading comma. Callers of entryDocWith() search for exact pieces
    // of this text, so a change in spelling or spacing here makes their replacements miss.
    return R"({"id":"e1","member_id":"m1","description":"d","start_at":100,"local_date":"1970-01-01",)"
           R"("billable":false,"currency":"EUR","tag_ids":["a","b"],"updated_at":100,"rev":1)"
        + extra + "}";
}

// The plain entry with one piece of it replaced.
QByteArray entryDocWith(const QByteArray &from, const QByteArray &to)
{
    QByteArray doc = entryDoc();
    // This replaces every occurrence, and a piece that is not found leaves the document as it was
    // without a failure. `"d"` with its quotes matches the description alone, not the end of
    // `"id"`.
    doc.replace(from, to);
    return doc;
}

// Both readers give the same record, or the same error; and what the fast
// reader settles itself, it reads as decodeJson() does. Says whether it did.
template <json::Record T>
bool expectSameOutcome(const QByteArray &doc, KeyStyle style)
{
    // After the first try block either this or the error text is filled. Records are compared as
    // encoded bytes, which is stricter than ==, since canonically equivalent texts count as equal
    // there.
    std::optional<QByteArray> expected;
    QString error;
    try {
        expected = encodeJsonBytes(decodeJson<T>(doc, style));
    } catch (const DecodeError &e) {
        error = e.message();
    }
    // An empty result means the fast reader left the document to decodeJson(), which is not a
    // failure in itself.
    const std::optional<T> fast = readJsonFast<T>(doc, style);
    if (fast) {
        // The check macros leave with a plain return, which a function returning bool does not
        // allow. Inside a lambda they end just the lambda, so the function runs on after a failure
        // and callers have to ask QTest::currentTestFailed().
        [&] {
            QVERIFY2(expected, qPrintable(error));
            QCOMPARE(encodeJsonBytes(*fast), *expected);
        }();
    }
    try {
        // Unlike readJsonFast(), this call has to answer for every document, so its errors are
        // compared as well, down to the message.
        const QByteArray got = encodeJsonBytes(decodeJsonFast<T>(doc, style));
        [&] {
            QVERIFY2(expected, qPrintable(error));
            QCOMPARE(got, *expected);
        }();
    } catch (const DecodeError &e) {
        [&] {
            QVERIFY(!expected);
            QCOMPARE(e.message(), error);
        }();
    }
    return fast.has_value();
}

} // namespace

class RecordsTest : public QObject {
    Q_OBJECT

private slots:
    void keyConversion_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("wire");
        QTest::newRow("two words") << "startAt" << "start_at";
        QTest::newRow("three words") << "roundAmountsDown" << "round_amounts_down";
        QTest::newRow("no capitals") << "rev" << "rev";
        QTest::newRow("timezone") << "timezone" << "timezone";
        QTest::newRow("isPrivate") << "isPrivate" << "is_private";
    }
    void keyConversion()
    {
        QFETCH(QString, field);
        QFETCH(QString, wire);
        // Each row is checked in both directions, so a row must be a pair that converts back to
        // itself.
        QCOMPARE(snakeCase(field), wire);
        QCOMPARE(camelCase(wire), field);
    }

    void entryRoundTripsInBothKeyStyles()
    {
        const TimeEntry entry = sampleEntry();
        for (KeyStyle style : {KeyStyle::Local, KeyStyle::Wire}) {
            const QByteArray bytes = encodeJsonBytes(entry, style);
            QCOMPARE(decodeJson<TimeEntry>(bytes, style), entry);
        }
        // The round trip alone would also pass if both styles wrote the same keys, so the spelling
        // is checked separately.
        const QJsonObject wire = encodeJson(entry, KeyStyle::Wire);
        QVERIFY(wire.contains("member_id"));
        QVERIFY(wire.contains("tag_ids"));
        const QJsonObject local = encodeJson(entry, KeyStyle::Local);
        QVERIFY(local.contains("memberId"));
        // A text that begins with U+FEFF keeps it, from the wire and from storage.
        TimeEntry marked = entry;
        // With two marks in front, losing just one of them still changes the text and fails the
        // comparison.
        marked.description = QString(2, QChar(0xFEFF)) + u'd';
        for (KeyStyle style : {KeyStyle::Local, KeyStyle::Wire}) {
            const QByteArray bytes = encodeJsonBytes(marked, style);
            QCOMPARE(decodeJson<TimeEntry>(bytes, style).description, marked.description);
            QCOMPARE(decodeJsonFast<TimeEntry>(bytes, style).description, marked.description);
        }
        // A mark after an escaped backslash is kept too; one that a backslash
        // would escape leaves the document broken, as it came.
        const QByteArray mark("\xEF\xBB\xBF");
        // The document gets a quote, two backslashes, the mark and d. JSON reads the two
        // backslashes as one character, so the mark stands unescaped and the text has three
        // characters.
        const QByteArray afterSlash = entryDocWith(R"("d")", R"("\\)" + mark + R"(d")");
        QCOMPARE(decodeJson<TimeEntry>(afterSlash, KeyStyle::Wire).description, QString(u'\\') + QChar(0xFEFF) + u'd');
        const QByteArray escapedBySlash = entryDocWith(R"("d")", R"("\)" + mark + R"(d")");
        QVERIFY_THROWS_EXCEPTION(DecodeError, decodeJson<TimeEntry>(escapedBySlash, KeyStyle::Wire));
        // Local JSON is stored with sorted keys, without whitespace.
        const QByteArray stored = encodeJsonBytes(entry);
        QVERIFY(stored.startsWith("{\"billable\":true,\"currency\":\"EUR\""));
    }

    void runningEntryHasNoEnd()
    {
        QJsonObject o = encodeJson(sampleEntry());
        o.remove("endAt");
        TimeEntry running = decodeJson<TimeEntry>(o);
        QVERIFY(running.isRunning());
        // An unset optional of an entry is left out of the JSON. EntryWrite differs: it sends its
        // unset fields as null, as entryWrite() shows.
        QVERIFY(!encodeJson(running).contains("endAt"));
        // On reading, a null and a missing key mean the same for an optional field.
        o.insert("endAt", QJsonValue::Null);
        QVERIFY(decodeJson<TimeEntry>(o).isRunning());
    }

    void requiredFieldsFailTheWholeDocument_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: removed
        QTest::newRow("tagIds missing") << "tagIds" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("currency null") << "currency" << QJsonValue(QJsonValue::Null);
        QTest::newRow("startAt fraction") << "startAt" << QJsonValue(1.5);
        QTest::newRow("startAt huge") << "startAt" << QJsonValue(1e30);
        QTest::newRow("startAt text") << "startAt" << QJsonValue("100");
        QTest::newRow("billable number") << "billable" << QJsonValue(1);
        QTest::newRow("tag not text") << "tagIds" << QJsonValue(QJsonArray{1});
        // An optional field may be absent or null, but a value of the wrong type still refuses the
        // document.
        QTest::newRow("optional wrong type") << "rateCents" << QJsonValue("12");
    }
    void requiredFieldsFailTheWholeDocument()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject o = encodeJson(sampleEntry());
        // Undefined stands for a missing key in the rows, since a missing key and a null are
        // separate cases.
        if (value.isUndefined())
            o.remove(key);
        else
            o.insert(key, value);
        try {
            decodeJson<TimeEntry>(o);
            // QFAIL records the failure and returns without throwing a DecodeError, so the catch
            // below cannot swallow it.
            QFAIL("decoded");
        } catch (const DecodeError &error) {
            // The message has to name the offending key, so that a refused document can be traced
            // to its field.
            QVERIFY2(error.message().contains(key), qPrintable(error.message()));
        }
    }

    void integersAreExact()
    {
        QJsonObject o = encodeJson(sampleEntry());
        // A double cannot hold this number and would round it to 9007199254740992, so the test
        // fails if the value passes through one on the way.
        o.insert("rev", QJsonValue(qint64(9007199254740993LL))); // 2^53 + 1
        QCOMPARE(decodeJson<TimeEntry>(o).rev, 9007199254740993LL);
        // Takes both ends of the 64-bit range exactly. A revision written as 1.0 is accepted
        // because its value is whole, whereas the 1.5 in the rows above is refused.
        const TimeEntry e = decodeJson<TimeEntry>(QByteArray(R"({"id":"x","memberId":"m","description":"",
            "startAt":9223372036854775807,"localDate":"d","billable":false,"currency":"EUR","tagIds":[],
            "updatedAt":-9223372036854775808,"rev":1.0})"));
        QCOMPARE(e.startAt, std::numeric_limits<qint64>::max());
        QCOMPARE(e.updatedAt, std::numeric_limits<qint64>::min());
        QCOMPARE(e.rev, 1);
        // One more than the largest qint64 must be refused, not clamped or wrapped to a negative
        // time.
        QVERIFY_THROWS_EXCEPTION(DecodeError, decodeJson<TimeEntry>(QByteArray(R"({"id":"x","memberId":"m",
            "description":"","startAt":9223372036854775808,"localDate":"d","billable":false,"currency":"EUR",
            "tagIds":[],"updatedAt":0,"rev":1})")));
    }

    void equality()
    {
        const TimeEntry a = sampleEntry();
        TimeEntry b = a;
        b.rev += 1;
        QVERIFY(a != b);
        b = a;
        b.tagIds = {QStringLiteral("a"), QStringLiteral("b")};
        QVERIFY(a != b);
        // Tag order counts when entries are compared but not when writes are, because EntryWrite
        // sorts its tags.
        QCOMPARE(EntryWrite(a), EntryWrite(b));
        b = a;
        b.description = QStringLiteral("Cafe\u0301");
        TimeEntry c = a;
        c.description = QStringLiteral("Caf\u00e9");
        QCOMPARE(b, c); // canonically equivalent texts are equal
        // Equal values must have equal hashes, or a hash container would treat these two entries
        // as different keys.
        QCOMPARE(qHash(b), qHash(c));
        // Equal entries give equal writes, also with a tag id in another normal form.
        b = a;
        // By raw code points the order would depend on the form: e + U+0301 sorts before f, but
        // U+00E9 sorts after it. The two writes must come out equal all the same.
        b.tagIds = {QStringLiteral("e\u0301"), QStringLiteral("f")};
        c = a;
        c.tagIds = {QStringLiteral("\u00e9"), QStringLiteral("f")};
        QCOMPARE(b, c);
        QCOMPARE(EntryWrite(b), EntryWrite(c));

        Project p{.id = "p", .name = "P", .color = "ffffff", .rev = 1};
        Project q = p;
        q.rev = 2;
        QVERIFY(p != q);

        Membership m1{.orgId = "o", .orgName = "O", .memberId = "m", .role = "owner", .currency = "EUR"};
        Membership m2 = m1;
        m2.role = "member";
        // The identity leaves the role out, so a changed role is still the same membership, though
        // no longer an equal one.
        QCOMPARE(m1.identity(), m2.identity());
        QVERIFY(m1 != m2);
    }

    void entryWrite()
    {
        TimeEntry running = sampleEntry();
        running.projectId.reset();
        running.endAt.reset();
        running.tagIds = {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")};
        const EntryWrite write(running);
        QCOMPARE(write.tagIds, QStringList({"a", "b", "c"}));
        // Sorting happens in the write's own list and leaves the entry it was made from as it was.
        QCOMPARE(running.tagIds, QStringList({"b", "a", "c"}));
        QCOMPARE(write.memberId, std::optional<QString>("m1"));
        QCOMPARE(write.billable, std::optional<bool>(true));

        const QJsonObject wire = encodeJson(write, KeyStyle::Wire);
        QCOMPARE(wire.size(), 8);
        // value() gives Undefined for a missing key, and isNull() is false for that. These checks
        // therefore prove that the keys are present with an explicit null.
        QVERIFY(wire.value("project_id").isNull());
        QVERIFY(wire.value("task_id").isNull());
        QVERIFY(wire.value("end_at").isNull());
        QCOMPARE(wire.value("billable"), QJsonValue(true));
        QCOMPARE(decodeJson<EntryWrite>(wire, KeyStyle::Wire), write);

        // Code-point order, not UTF-16 order: U+1F600 sorts after U+FF21.
        running.tagIds = {QStringLiteral("\U0001F600"), QStringLiteral("\uFF21")};
        // In UTF-16 the emoji starts with the unit D83D, which is below FF21, so a plain QString
        // comparison would put it first.
        QCOMPARE(EntryWrite(running).tagIds, QStringList({"\uFF21", "\U0001F600"}));
    }

    void mutations()
    {
        Mutation del{.id = "e1", .op = Mutation::Op::Delete, .baseRev = 12};
        QJsonObject o = encodeJson(del, KeyStyle::Wire);
        // Comparing the whole object also shows that a delete carries no entry key.
        QCOMPARE(o, object(R"({"id":"e1","op":"delete","base_rev":12})"));

        TimeEntry fresh = sampleEntry();
        fresh.projectId.reset();
        Mutation up{.id = "e1", .op = Mutation::Op::Upsert, .entry = EntryWrite(fresh)};
        o = encodeJson(up, KeyStyle::Wire);
        // An unset base revision is left out altogether, while the nested write keeps its null
        // project.
        QVERIFY(!o.contains("base_rev"));
        QCOMPARE(o.value("entry").toObject().size(), 8);
        QVERIFY(o.value("entry").toObject().value("project_id").isNull());
        QCOMPARE(decodeJson<Mutation>(o, KeyStyle::Wire), up);
    }

    void pushResults_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("rejected without entry or error") << QByteArray(R"({"results":[{"id":"e","status":"rejected"}]})") << true;
        // Status names are matched with their case.
        QTest::newRow("other case") << QByteArray(R"({"results":[{"id":"e","status":"Applied"}]})") << false;
        // One unreadable result refuses the whole answer; the valid one before it is not returned
        // on its own.
        QTest::newRow("unknown status fails all")
            << QByteArray(R"({"results":[{"id":"a","status":"applied"},{"id":"e","status":"gone"}]})") << false;
        QTest::newRow("missing results") << QByteArray("{}") << false;
        QTest::newRow("not json") << QByteArray("{\"results\": [") << false;
        QTest::newRow("array document") << QByteArray("[]") << false;
    }
    void pushResults()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        try {
            const auto result = decodeJson<SyncPushResult>(json, KeyStyle::Wire);
            QVERIFY(decodes);
            // Rows that decode share these checks, so a new one needs exactly one result, without
            // entry or error.
            QCOMPARE(result.results.size(), size_t(1));
            QVERIFY(!result.results[0].entry);
            QVERIFY(!result.results[0].error);
        } catch (const DecodeError &) {
            QVERIFY(!decodes);
        }
    }

    void pullPage()
    {
        const SyncPull page = decodeJson<SyncPull>(QByteArray(kPage), KeyStyle::Wire);
        QCOMPARE(page.rev, 42);
        QVERIFY(page.organization);
        QVERIFY(page.organization->roundAmountsDown);
        QVERIFY(!page.organization->defaultRateCents);
        QVERIFY(!page.members[0].userId && !page.members[0].email);
        QVERIFY(!page.clients[0].currency);
        QCOMPARE(page.clients[0].effectiveCurrency, std::optional<QString>("USD"));
        QVERIFY(page.projectRates && page.projectRates->size() == 1 && !page.projectRates->at(0).rateCents);
        QCOMPARE(page.timeEntries.size(), size_t(1));

        QJsonObject o = object(kPage);
        o.remove("project_rates");
        // A missing list of rates and an empty one are different answers: the first leaves the
        // optional unset, the second sets it to an empty list.
        QVERIFY(!decodeJson<SyncPull>(o, KeyStyle::Wire).projectRates);
        o.insert("project_rates", QJsonArray());
        QVERIFY(decodeJson<SyncPull>(o, KeyStyle::Wire).projectRates->empty());
        o.insert("organization", QJsonValue::Null);
        QVERIFY(!decodeJson<SyncPull>(o, KeyStyle::Wire).organization);
        for (const char *required : {"has_more", "tasks"}) {
            QJsonObject broken = object(kPage);
            broken.remove(required);
            QVERIFY_THROWS_EXCEPTION(DecodeError, decodeJson<SyncPull>(broken, KeyStyle::Wire));
        }
        QJsonObject badOrg = object(kPage);
        // toObject() returns a copy, so the shortened organization has to be inserted again to
        // take effect.
        QJsonObject org = badOrg.value("organization").toObject();
        org.remove("round_amounts_down");
        badOrg.insert("organization", org);
        // An organization may be null, but one that is present must be complete. A broken one
        // fails the page and does not pass for an absent one.
        QVERIFY_THROWS_EXCEPTION(DecodeError, decodeJson<SyncPull>(badOrg, KeyStyle::Wire));
    }

    void accountAndToken()
    {
        const QByteArray me = R"({"user":{"id":"u","email":"a@b","name":"A","timezone":"Europe/Berlin","week_start":1},"orgs":[]})";
        QVERIFY(decodeJson<Me>(me, KeyStyle::Wire).orgs.empty());
        // An empty list of organizations is accepted above, but the key itself is required.
        QVERIFY_THROWS_EXCEPTION(DecodeError,
                                 decodeJson<Me>(QByteArray(R"({"user":{"id":"u","email":"a","name":"A",
                                     "timezone":"UTC","week_start":1}})"), KeyStyle::Wire));
        QVERIFY_THROWS_EXCEPTION(DecodeError, decodeJson<NewApiToken>(QByteArray(R"({"id":"t","name":"n"})")));
        const Me account = decodeJson<Me>(me, KeyStyle::Wire);
        QCOMPARE(decodeJson<Me>(encodeJsonBytes(account)), account);
    }

    void uuidV7Format()
    {
        const QString id = uuidV7(1700000000000);
        // The first 12 hex digits are the milliseconds, 1700000000000 being 018bcfe56800, and the
        // 7 after the second hyphen is the version.
        QCOMPARE(id.left(15), QStringLiteral("018bcfe5-6800-7"));
        // A time before 1970 becomes zero. Wrapped into the 48 bits it would sort after all
        // present-day ids.
        QCOMPARE(uuidV7(-5000).left(15), QStringLiteral("00000000-0000-7"));
        // The third group starts with the version 7, and the fourth with 8, 9, a or b for the
        // variant.
        static const QRegularExpression shape(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        QString previous;
        for (qint64 ms = 0; ms < 2000; ++ms) {
            const QString u = uuidV7(1700000000000 + ms);
            QVERIFY2(shape.match(u).hasMatch(), qPrintable(u));
            QVERIFY(u > previous); // later milliseconds sort later
            previous = u;
            seen.insert(u);
        }
        // Ids of the same millisecond share the 14 characters that carry the time, and must differ
        // in what follows.
        const QString a = uuidV7(1700000000123), b = uuidV7(1700000000123);
        QCOMPARE(a.left(13 + 1), b.left(14)); // 13 hex digits and one hyphen
        QVERIFY(a != b);
    }

    void stableSorts()
    {
        std::vector<TimeEntry> entries;
        // The starts hold two ties, a with c at 5 and b with e at 3, which show whether a sort
        // keeps the given order.
        for (const auto &[id, start] : std::vector<std::pair<QString, qint64>>{{"a", 5}, {"b", 3}, {"c", 5}, {"d", 1}, {"e", 3}}) {
            TimeEntry e = sampleEntry();
            e.id = id;
            e.startAt = start;
            entries.push_back(e);
        }
        auto ids = [](const std::vector<TimeEntry> &list) {
            QString s;
            for (const auto &e : list)
                s += e.id;
            return s;
        };
        auto oldest = entries;
        sortOldestFirst(oldest);
        QCOMPARE(ids(oldest), QStringLiteral("dbeac"));
        auto newest = entries;
        sortNewestFirst(newest);
        // Ties keep their given order here too, so this is not the oldest-first result reversed,
        // which would be "caebd".
        QCOMPARE(ids(newest), QStringLiteral("acbed"));
    }

    // Mutated documents never crash a decoder: every answer is a record or a DecodeError.
    void mutatedDocumentsNeverCrash()
    {
        // The fixed seed makes a failing round come back on every run.
        QRandomGenerator random(20261216);
        const QByteArray seeds[] = {
            QByteArray(kPage),
            QByteArray(R"({"results":[{"id":"e","status":"conflict","entry":{"id":"e1","member_id":"m1"}}]})"),
            QByteArray(R"({"user":{"id":"u","email":"a","name":"A","timezone":"UTC","week_start":1},"orgs":[{"org_id":"o"}]})"),
        };
        const QByteArray junk[] = {"{", "}", "[", "]", ",", ":", "\"", "null", "1e999", "-", "9999999999999999999999",
                                   "true", "\\u0000", "[[[[[[[[[[", "0.5", "\"x\""};
        int decoded = 0, refused = 0, settledFast = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray doc = seeds[random.bounded(3)];
            const int edits = 1 + random.bounded(4);
            for (int i = 0; i < edits; ++i) {
                // bounded() needs a size above zero. Four edits remove at most 32 bytes, less than
                // the shortest seed document has, so the document cannot become empty.
                const int at = random.bounded(doc.size());
                switch (random.bounded(3)) {
                case 0:
                    doc.remove(at, 1 + random.bounded(8));
                    break;
                case 1:
                    doc.insert(at, junk[random.bounded(int(std::size(junk)))]);
                    break;
                default:
                    // Any byte value may land here, including NUL and bytes that break the UTF-8.
                    doc[at] = char(random.bounded(256));
                }
            }
            // Each call adds one to exactly one counter. An exception of another type is not
            // caught here and fails the test.
            const auto attempt = [&](auto decode) {
                try {
                    decode();
                    ++decoded;
                } catch (const DecodeError &) {
                    ++refused;
                }
            };
            attempt([&] { decodeJson<SyncPull>(doc, KeyStyle::Wire); });
            attempt([&] { decodeJson<SyncPushResult>(doc, KeyStyle::Wire); });
            attempt([&] { decodeJson<SyncPush>(doc, KeyStyle::Wire); });
            attempt([&] { decodeJson<Me>(doc, KeyStyle::Wire); });
            attempt([&] { decodeJson<NewApiToken>(doc, KeyStyle::Wire); });
            attempt([&] { decodeJson<TimeEntry>(doc, KeyStyle::Local); });

            // The fast reader agrees on every one of them.
            settledFast += expectSameOutcome<SyncPull>(doc, KeyStyle::Wire);
            settledFast += expectSameOutcome<SyncPushResult>(doc, KeyStyle::Wire);
            settledFast += expectSameOutcome<SyncPush>(doc, KeyStyle::Wire);
            settledFast += expectSameOutcome<Me>(doc, KeyStyle::Wire);
            settledFast += expectSameOutcome<NewApiToken>(doc, KeyStyle::Wire);
            settledFast += expectSameOutcome<TimeEntry>(doc, KeyStyle::Local);
            // A mismatch inside expectSameOutcome() returns from its lambda alone, so without this
            // check the loop would go on and report further rounds.
            if (QTest::currentTestFailed()) {
                // Percent-encoding keeps arbitrary bytes printable, while the JSON punctuation
                // stays readable.
                qWarning("Round %d: %s", round, doc.toPercentEncoding("{}[]:,\" ").constData());
                return;
            }
        }
        // Six attempts in each of 3000 rounds make 18000 outcomes. Adding or removing an attempt
        // above means changing the 6.
        QCOMPARE(decoded + refused, 6 * 3000);
        // If the fast reader declined everything, the comparisons would pass without testing what
        // it reads itself.
        QVERIFY(settledFast > 0);
        // Deep nesting is refused, not a stack overflow.
        QVERIFY_THROWS_EXCEPTION(DecodeError, decodeJson<SyncPull>(QByteArray(100000, '[')));
        QVERIFY_THROWS_EXCEPTION(DecodeError, decodeJsonFast<SyncPull>(QByteArray(100000, '['), KeyStyle::Wire));
    }

    // The fast reader settles what it reads in full, the same way, and leaves
    // the rest (errors, and JSON that Qt reads more leniently) to decodeJson().
    void fastReaderAgrees_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<bool>("settled"); // by the fast reader itself
        QTest::newRow("plain") << entryDoc() << true;
        QTest::newRow("keys in another order")
            << QByteArray(R"({"rev":1,"updated_at":100,"tag_ids":[],"currency":"EUR","billable":true,)"
                          R"("local_date":"x","start_at":100,"description":"d","member_id":"m1","id":"e1"})")
            << true;
        QTest::newRow("optionals null and present")
            << entryDoc(R"(,"end_at":null,"project_id":"p","rate_cents":-5,"deleted_at":9223372036854775807)") << true;
        // Values that no field reads are still parsed in full. 5e-324 is the smallest double above
        // zero and 0e-400 is plainly zero, so neither underflows, unlike the 1e-400 in a later
        // row.
        QTest::newRow("unknown keys of every kind")
            << entryDoc(R"(,"extra":{"a":[1,2.5,"x\n\u00e9",true,false,null,{"b":-0,"c":5e-324,"d":0e-400}]},"n":null)")
            << true;
        // In wire style a key is matched after conversion to camelCase, and memberId has no
        // underscore to change.
        QTest::newRow("key spelled as the field") << entryDocWith(R"("member_id")", R"("memberId")") << true;
        QTest::newRow("doubled underscore") << entryDocWith(R"("member_id")", R"("member__id")") << true;
        // The bytes are U+0131, whose capital is a plain I, so the key still converts to memberId.
        // The literal is split because the d would otherwise be read as a further hex digit of the
        // escape.
        QTest::newRow("dotless i after underscore") << entryDocWith(R"("member_id")", "\"member_\xC4\xB1" "d\"") << true;
        // The escape stands for an underscore, so keys have to be unescaped before they are
        // matched.
        QTest::newRow("escaped key") << entryDocWith(R"("member_id")", R"("member\u005fid")") << true;
        // For repeated fields the rows do not say which value wins; the fast reader just has to
        // choose as decodeJson() does.
        QTest::newRow("two spellings, wire last") << entryDoc(R"(,"memberId":"m2","member_id":"m3")") << true;
        QTest::newRow("two spellings, wire first") << entryDoc(R"(,"member_id":"m3","memberId":"m2")") << true;
        QTest::newRow("duplicate key") << entryDoc(R"(,"description":"second")") << true;
        QTest::newRow("duplicate optional, null last") << entryDoc(R"(,"end_at":5,"end_at":null)") << true;
        // (moc reads raw strings with escaped quotes wrongly)
        QTest::newRow("texts") << entryDocWith(R"("d")", "\"Caf\\u00e9 \\ud83d\\ude00 \\u0000 \\\"q\\\" \\\\ \\/ é\"")
                               << true;
        QTest::newRow("trailing white space") << entryDoc() + " \n\t\r " << true;
        QTest::newRow("mark starting a text") << entryDocWith(R"("d")", "\"\xEF\xBB\xBF\xEF\xBB\xBF" "d\"") << true;
        QTest::newRow("escaped mark starting a text") << entryDocWith(R"("d")", R"("\ufeffd")") << true;
        QTest::newRow("escaped mark starting a key") << entryDoc(R"(,"\ufeffdescription":"x")") << true;
        QTest::newRow("required null") << entryDocWith(R"("EUR")", "null") << false;
        QTest::newRow("required missing") << entryDocWith(R"("currency":"EUR",)", "") << false;
        QTest::newRow("required of another type") << entryDocWith(R"("billable":false)", R"("billable":0)") << false;
        // False does not mean that the document is bad: decodeJson() accepts 1.0 as a whole
        // number, and the fast reader leaves that case to it.
        QTest::newRow("whole number as a fraction") << entryDocWith(R"("rev":1)", R"("rev":1.0)") << false;
        QTest::newRow("whole number with an exponent") << entryDocWith(R"("rev":1)", R"("rev":1e2)") << false;
        QTest::newRow("beyond 64 bits") << entryDocWith(R"("rev":1)", R"("rev":9223372036854775808)") << false;
        QTest::newRow("below 64 bits") << entryDocWith(R"("rev":1)", R"("rev":-9223372036854775809)") << false;
        // A number out of range makes the fast reader decline even under an unknown key, since it
        // settles a document only when it can read all of it.
        QTest::newRow("underflow where no field reads it") << entryDoc(R"(,"x":1e-400)") << false;
        QTest::newRow("overflow where no field reads it") << entryDoc(R"(,"x":1e999)") << false;
        QTest::newRow("raw control character") << entryDocWith(R"("d")", "\"a\tb\"") << false;
        QTest::newRow("lone surrogate") << entryDocWith(R"("d")", R"("\ud800")") << false;
        QTest::newRow("unknown escape") << entryDocWith(R"("d")", R"("\x")") << false;
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + entryDoc() << false;
        QTest::newRow("trailing garbage") << entryDoc() + "}" << false;
        QTest::newRow("second document") << entryDoc() + "{}" << false;
        QTest::newRow("deep where no field reads it")
            << entryDoc(R"(,"x":)" + QByteArray(300, '[') + QByteArray(300, ']')) << false;
        QTest::newRow("not an object") << QByteArray("[]") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void fastReaderAgrees()
    {
        QFETCH(QByteArray, doc);
        QFETCH(bool, settled);
        QCOMPARE(expectSameOutcome<TimeEntry>(doc, KeyStyle::Wire), settled);
        // QCOMPARE above returns if the flag is wrong, but a mismatch found inside the helper does
        // not, so it is checked here.
        if (QTest::currentTestFailed())
            return;
        // Local keys are read only as they are spelled.
        expectSameOutcome<TimeEntry>(doc, KeyStyle::Local);
        // The row's document only has to give the same outcome under local keys, but an entry in
        // its stored form must be settled by the fast reader itself.
        const std::optional<TimeEntry> local = readJsonFast<TimeEntry>(encodeJsonBytes(sampleEntry()), KeyStyle::Local);
        QVERIFY(local && *local == sampleEntry());
    }

    void fastReaderReadsWholeAnswers()
    {
        QVERIFY(expectSameOutcome<SyncPull>(QByteArray(kPage), KeyStyle::Wire));
        SyncPull page;
        page.rev = 7;
        page.hasMore = true;
        page.organization = Organization {.id = "o", .name = "O", .currency = "EUR", .rev = 1};
        // Makes the list present but empty, which is distinct from leaving it unset.
        page.projectRates.emplace();
        for (int i = 0; i < 50; ++i) {
            TimeEntry e = sampleEntry();
            e.id = QString::number(i);
            e.endAt.reset();
            page.timeEntries.push_back(e);
        }
        QVERIFY(expectSameOutcome<SyncPull>(encodeJsonBytes(page, KeyStyle::Wire), KeyStyle::Wire));
        // Fills both the entry and the error, which the rows of pushResults() leave out.
        const SyncPushResult result {{MutationResult {.id = "e1",
            .status = MutationResult::Status::Conflict,
            .entry = sampleEntry(),
            .error = QStringLiteral("No.")}}};
        QVERIFY(expectSameOutcome<SyncPushResult>(encodeJsonBytes(result, KeyStyle::Wire), KeyStyle::Wire));
    }
};

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
