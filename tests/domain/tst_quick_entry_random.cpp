// Seeded random lines through the quick-entry parser and the typeahead: no
// crash, and every offset stays inside the text.
#include "domain/QuickEntry.h"
#include "domain/Typeahead.h"
#include "domain/Unicode.h"

#include <QRandomGenerator>
#include <QTest>

// Each round parses one line, asks for the token at two carets, applies completions and adds the
// line to a batch for ranking. A single generator feeds the draws, so one draw more or less
// changes every line after it.
class QuickEntryRandomTest : public QObject {
    Q_OBJECT

    static QString piece(QRandomGenerator &random)
    {
        static const QStringList pieces {"a", "Z", "fix", "0", "7", "45", "1h30", "2.5", "1:15", "$", "$$", "@", "#",
            "@@", "##", "@#", " ", "  ", "\t", "\n", "\r\n", "\u2003", "\u00a0", "e\u0301", "\u0301", "\u0308\u0308",
            "caf\u00e9", "\U0001F1EB\U0001F1F7", "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F44D\U0001F3FD",
            "\u200D", "\uFE0F", "हिन्दी", "مرحبا", "日本語", "한국어", "\u0661\u0662", "\u2167", "\U0001D7D9", "Ⅻ",
            "99999999999999999999", "9999999999999999999h", "1e308", "100000000000000:00", "1:99", "-5", "\u2212",
            "\uFFFF", "İ", "ß", "ǰ", "ﬁ",
            // lone surrogates and a NUL can arrive through a paste
            QString(QChar(0xD800)), QString(QChar(0xDC00)), QString(QChar(0))};
        return pieces[int(random.bounded(qsizetype(pieces.size())))];
    }

    static QString line(QRandomGenerator &random)
    {
        QString text;
        // The bound is exclusive: a line has 0 to 11 pieces, so it can be empty.
        const int count = int(random.bounded(12));
        for (int i = 0; i < count; ++i)
            text += piece(random);
        return text;
    }

    // Both ends of the text count as boundaries, so n characters have n + 1. Carets and token
    // offsets are in this unit, not in UTF-16 code units.
    static qsizetype characters(const QString &text) { return qsizetype(unicode::graphemeBoundaries(text).size()) - 1; }

private slots:
    void randomLines()
    {
        const quint32 seed = 20260114;
        QRandomGenerator random(seed);
        std::vector<Typeahead::Candidate> candidates;
        for (int round = 0; round < 4000; ++round) {
            const QString text = line(random);
            const auto where = [&] { return QStringLiteral("seed %1 round %2").arg(seed).arg(round).toUtf8(); };

            const QuickEntry parsed = QuickEntry::parse(text);
            // Words joined by single spaces, never whitespace of the line itself.
            const QString &words = parsed.description;
            QVERIFY2(!words.startsWith(u' ') && !words.endsWith(u' ') && !words.contains(QStringLiteral("  ")),
                where().constData());
            // A line without a time leaves this unset. A sum that wrapped around on the 20-digit
            // pieces would show here as a negative number.
            QVERIFY2(!parsed.seconds || *parsed.seconds >= 0, where().constData());
            QVERIFY2(!parsed.projectQuery || !parsed.projectQuery->isEmpty(), where().constData());
            const QString normal = normalizedName(text);
            QVERIFY2(normalizedName(normal) == normal, where().constData());

            const qsizetype n = characters(text);
            // A random caret, and the end of the line where typing happens.
            const qsizetype carets[] = {qsizetype(random.bounded(int(n) + 4)) - 2, n};
            // For n = 5 the draw of 0 to 8, less 2, gives a caret from -2 to 6, so both sides of
            // the text are overstepped.
            for (const qsizetype caret : carets) {
                const auto token = Typeahead::activeToken(text, caret);
                if (!token)
                    continue;
                // The token is judged against the caret pulled into the text. It must start before
                // that caret, so a token reported for caret 0 fails.
                const qsizetype c = std::clamp<qsizetype>(caret, 0, n);
                QVERIFY2(
                    token->start >= 0 && token->start < c && c <= token->end && token->end <= n, where().constData());
                // left() counts UTF-16 units and may cut a surrogate pair in half, so the
                // completion itself can be malformed.
                const QString completion = QStringLiteral("@") + line(random).left(8);
                const auto done = Typeahead::apply(text, token->start, token->end, completion);
                QVERIFY2(done.caret >= 0 && done.caret <= characters(done.text), where().constData());
            }
            // For n = 3 the start is 0 to 5 and the end up to 2 further, so the range may be empty
            // or lie past the text.
            const qsizetype start = qsizetype(random.bounded(int(n) + 3));
            const qsizetype end = start + qsizetype(random.bounded(3));
            const auto done = Typeahead::apply(text, start, end, QStringLiteral("#") + line(random).left(8));
            QVERIFY2(done.caret >= 0 && done.caret <= characters(done.text), where().constData());

            candidates.push_back({QString::number(round), text, line(random), random.bounded(4) == 0});
            // Batches hold 100 candidates with the round as id, so round - 1 names one of them.
            if (round % 100 == 99) {
                const auto ranked = Typeahead::rank(candidates, line(random), {QString::number(round - 1)});
                QVERIFY2(ranked.size() <= candidates.size(), where().constData());
                for (const auto &candidate : candidates) {
                    const int points = Typeahead::score(candidate, normal);
                    QVERIFY2(points >= 0 && points <= 3, where().constData());
                }
                candidates.clear();
            }
        }
    }
};

QTEST_GUILESS_MAIN(QuickEntryRandomTest)
#include "tst_quick_entry_random.moc"
