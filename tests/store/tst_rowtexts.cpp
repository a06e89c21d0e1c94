// Texts and tag lists are written to rows without building a QJsonDocument or
// a new buffer per text, yet stored to the byte as before: tag lists as the
// JSON text QJsonDocument writes, texts as QString::toUtf8() encodes them. A
// file written before reads the same, and a row written now reads back
// equal.

#include "StoreFixture.h"

#include <QJsonArray>
#include <QJsonDocument>

class RowTextsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void storedAsBefore_data()
    {
        QTest::addColumn<QString>("text");
        QString ascii;
        for (char16_t c = 1; c < 0x80; ++c)
            ascii.append(QChar(c));
        QTest::newRow("every ASCII character") << ascii;
        QTest::newRow("plain id") << QStringLiteral("018bcfe5-6800-7abc-8def-0123456789ab");
        QTest::newRow("empty") << QString();
        QTest::newRow("two and three bytes") << QStringLiteral("Caf\u00e9 \u0800 \uFFFD \uFFFE \u2028 \u07FF");
        QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600 \U0010FFFF");
        QTest::newRow("lone high surrogate at the end") << QStringLiteral("a") + QChar(0xD800);
        QTest::newRow("lone low surrogate first") << QChar(0xDC00) + QStringLiteral("a");
        QTest::newRow("surrogates the wrong way round") << QString(QChar(0xDC00)) + QChar(0xD800);
        QTest::newRow("nul") << QString(QChar(0));
    }
    void storedAsBefore()
    {
        QFETCH(QString, text);
        TempDatabase temp;
        const LocalDatabase db = temp.open();
        TimeEntry e = makeEntry(QStringLiteral("e1"));
        e.description = text;
        e.projectId = text;
        e.tagIds = {text, QStringLiteral("b"), text + text};
        db.write([&](Db &d) { EntryStore::saveRows(d, std::vector {e}); });

        const QByteArray expectedTags
            = QJsonDocument(QJsonArray::fromStringList(e.tagIds)).toJson(QJsonDocument::Compact);
        QCOMPARE(sql::jsonText(e.tagIds), expectedTags);
        db.read([&](Db &d) {
            Query q = d.query("SELECT CAST(description AS BLOB), CAST(projectId AS BLOB), CAST(tagIds AS BLOB), "
                              "typeof(description), typeof(tagIds) FROM timeEntry");
            QVERIFY(q.next());
            QCOMPARE(q.get<QByteArray>(0), text.toUtf8());
            QCOMPARE(q.get<QByteArray>(1), text.toUtf8());
            QCOMPARE(q.get<QByteArray>(2), expectedTags);
            QCOMPARE(q.get<QString>(3), QStringLiteral("text"));
            QCOMPARE(q.get<QString>(4), QStringLiteral("text"));
        });
        // Read back as any row written by QJsonDocument reads.
        const TimeEntry stored = db.read([&](Db &d) { return d.fetch<TimeEntry>(e.id); }).value();
        QCOMPARE(stored.tagIds, sql::stringListFromJson(expectedTags, "tagIds"));
        QCOMPARE(stored.description, QString::fromUtf8(text.toUtf8()));
    }

    void emptyTagList() { QCOMPARE(sql::jsonText({}), QByteArray("[]")); }
};

QTEST_GUILESS_MAIN(RowTextsTest)
#include "tst_rowtexts.moc"
