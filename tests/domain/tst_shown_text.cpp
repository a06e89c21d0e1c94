// The head of a person's text that a view lays out: whole when short, else
// cut between characters as a person sees them and marked with "…".

#include "domain/ShownText.h"

#include <QTest>

class ShownTextTest : public QObject {
    Q_OBJECT

private slots:
    void aLongTextIsCutBetweenCharactersWithAMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QString>("shown");

        QTest::newRow("short") << QStringLiteral("Standup") << qsizetype(10) << QStringLiteral("Standup");
        QTest::newRow("exactly the length")
            << QStringLiteral("0123456789") << qsizetype(10) << QStringLiteral("0123456789");
        QTest::newRow("one over") << QStringLiteral("0123456789a") << qsizetype(10) << QStringLiteral("012345678…");
        // A flag is two code points, four code units: not split in two.
        QTest::newRow("a flag across the cut")
            << QStringLiteral("abcdefg\U0001F1E9\U0001F1EA tail") << qsizetype(10) << QStringLiteral("abcdefg…");
        // e + combining acute stays whole or goes whole.
        QTest::newRow("a mark across the cut")
            << QStringLiteral("abcdefghe\u0301 tail") << qsizetype(10) << QStringLiteral("abcdefgh…");
        QTest::newRow("an emoji sequence")
            << QStringLiteral("ab\U0001F469\u200D\U0001F4BB more words") << qsizetype(6) << QStringLiteral("ab…");
        QTest::newRow("one cluster longer than the room")
            << (QStringLiteral("a") + QString(40, QChar(0x0301))) << qsizetype(10)
            << (QStringLiteral("a") + QString(8, QChar(0x0301)) + QStringLiteral("…"));
    }

    void aLongTextIsCutBetweenCharactersWithAMark()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, length);
        QFETCH(QString, shown);
        QCOMPARE(shownText::bounded(text, length), shown);
        QVERIFY(shownText::bounded(text, length).size() <= length);
        QCOMPARE(shownText::isBounded(text, length), shown != text);
    }

    void aMegabyteShowsAsItsHead()
    {
        QString log;
        while (log.size() < 1024 * 1024)
            log += QStringLiteral("line of a pasted build log, compiling module with flags\n");
        const QString shown = shownText::bounded(log);
        QCOMPARE(shown.size(), shownText::shownLength);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(log.startsWith(shown.chopped(1)));
    }
};

QTEST_APPLESS_MAIN(ShownTextTest)
#include "tst_shown_text.moc"
