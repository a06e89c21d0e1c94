// Characters as the person sees them (grapheme clusters) in every script: on
// Unicode's own break tests and in lines that mix scripts, where completion
// and parsing count in them.

#include "domain/QuickEntry.h"
#include "domain/Typeahead.h"
#include "domain/Unicode.h"

#include <QFile>
#include <QTest>

namespace {

// Debian's unicode-data package.
const QString kBreakTests = QStringLiteral("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");

// One line of Unicode's test file, decoded. boundaries holds UTF-16 offsets into text, in rising
// order, the form graphemeBoundaries() is compared in; line is kept only for the failure message.
struct BreakCase {
    QString text;
    std::vector<qsizetype> boundaries;
    QByteArray line;
};

// "÷ 0020 × 0308 ÷ 0020 ÷	# comment": code points, with "÷" where a
// cluster boundary is and "×" where none is.
std::optional<BreakCase> breakCase(const QByteArray &raw)
{
    // The comment is cut off before decoding, so a line that is all comment comes out empty and is
    // skipped by the caller like a blank one.
    const QByteArray line = raw.left(raw.indexOf('#')).trimmed();
    if (line.isEmpty())
        return std::nullopt;
    BreakCase c;
    c.line = raw.trimmed();
    for (const QString &token : QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts)) {
        if (token == u"÷") {
            // The text read so far ends where the next code point will start, so its size is the
            // boundary. The example above gives 0, 2 and 3; a code point beyond U+FFFF moves the
            // next offset by two.
            c.boundaries.push_back(c.text.size());
        } else if (token != u"×") {
            bool ok = false;
            const char32_t point = token.toUInt(&ok, 16);
            if (!ok)
                return std::nullopt;
            c.text.append(QString::fromUcs4(&point, 1));
        }
    }
    return c;
}

QString printable(const std::vector<qsizetype> &offsets)
{
    QStringList parts;
    for (qsizetype offset : offsets)
        parts.append(QString::number(offset));
    return parts.join(u' ');
}

} // namespace

class GraphemesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void unicodeBreakTests()
    {
        QFile file(kBreakTests);
        if (!file.exists())
            QSKIP("GraphemeBreakTest.txt is not installed (Debian package unicode-data)");
        QVERIFY(file.open(QIODevice::ReadOnly));
        int cases = 0;
        QStringList failures;
        while (!file.atEnd()) {
            const std::optional<BreakCase> c = breakCase(file.readLine());
            if (!c)
                continue;
            ++cases;
            const std::vector<qsizetype> got = unicode::graphemeBoundaries(c->text);
            // Mismatches are collected instead of ending the test at the first, so one run shows
            // up to ten of them.
            if (got != c->boundaries)
                failures.append(QString::fromUtf8(c->line) + QStringLiteral("\n    got ") + printable(got));
        }
        // A line that cannot be read is skipped silently, so a changed file format would leave
        // failures empty; the count keeps that from passing.
        QVERIFY(cases > 500);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 10).join(u'\n')));
    }

    void mixedScripts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("clusters");
        const QString thumb = QStringLiteral("👍");
        const QString flag = QStringLiteral("🇩🇪");
        // Three emoji of two UTF-16 units each and two joiners: eight units that must stay one
        // cluster.
        const QString family = QStringLiteral("👩\u200D👩\u200D👧");
        QTest::newRow("emoji beside Devanagari") << QStringLiteral("@👍 क") << QStringList {"@", thumb, " ", "क"};
        QTest::newRow("flag beside Thai")
            << (flag + QStringLiteral("ไทย"))
            << QStringList {flag, QStringLiteral("ไ"), QStringLiteral("ท"), QStringLiteral("ย")};
        QTest::newRow("combining mark beside Devanagari")
            << QStringLiteral("@\u0301क") << QStringList {QStringLiteral("@\u0301"), QStringLiteral("क")};
        QTest::newRow("Devanagari syllable with a vowel sign")
            << (QStringLiteral("कि ") + family) << QStringList {QStringLiteral("कि"), " ", family};
        QTest::newRow("CR LF stays one") << QStringLiteral("a\r\nक") << QStringList {"a", "\r\n", "क"};
        QTest::newRow("ASCII CR LF") << QStringLiteral("a\r\n\n") << QStringList {"a", "\r\n", "\n"};
        // Half a surrogate pair has no partner to join here, so it stands as a cluster of its own:
        // boundaries 0, 1 and 2.
        QTest::newRow("lone surrogate") << (QString(QChar(0xD83D)) + QStringLiteral("x"))
                                        << QStringList {QString(QChar(0xD83D)), "x"};
    }
    void mixedScripts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, clusters);
        // Boundaries are running sums of the cluster sizes, from 0 to the end of the text: "@👍 क"
        // gives 0, 1, 3, 4, 5. The clusters must join to exactly the row's text, or the offsets no
        // longer describe it.
        std::vector<qsizetype> expected {0};
        for (const QString &cluster : clusters)
            expected.push_back(expected.back() + cluster.size());
        QCOMPARE(unicode::graphemeBoundaries(text), expected);
    }

    void completionCountsWholeCharacters()
    {
        // The caret after "@👍" in a line that also holds Devanagari.
        const std::optional<Typeahead::ActiveToken> token = Typeahead::activeToken(QStringLiteral("@👍 क"), 2);
        QVERIFY(token);
        QCOMPARE(token->query, QStringLiteral("👍"));
        QCOMPARE(token->start, qsizetype(0));
        // Counted in clusters: in UTF-16 units the end would be 3, as 👍 takes two.
        QCOMPARE(token->end, qsizetype(2));

        // 👍, blank, @, a, b, blank, क: the word "@ab" is characters 2 to 5.
        const Typeahead::Completed done = Typeahead::apply(QStringLiteral("👍 @ab क"), 2, 5, QStringLiteral("@acme"));
        QCOMPARE(done.text, QStringLiteral("👍 @acme क"));
        // The caret lands behind the blank that follows the new word: 👍 and a blank are 2, "@acme"
        // 5 and the next blank 1. In UTF-16 units it would be 9.
        QCOMPARE(done.caret, qsizetype(8));
    }

    void aMarkedMarkerIsNoProject()
    {
        // "@" carrying an accent is one character, not the project marker.
        const QuickEntry entry = QuickEntry::parse(QStringLiteral("@\u0301क #ไทย"));
        QCOMPARE(entry.projectQuery, std::nullopt);
        QCOMPARE(entry.description, QStringLiteral("@\u0301क"));
        QCOMPARE(entry.tags, QStringList {QStringLiteral("ไทย")});
    }
};

QTEST_GUILESS_MAIN(GraphemesTest)
#include "tst_graphemes.moc"
