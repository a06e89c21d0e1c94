// Cutting a text to a width: after a whole word where that keeps at least
// half of the room, else between two characters as a person sees them,
// always ending in "…", with no separator left dangling before it.
#include "controls/TextFit.h"

#include <QTest>

namespace {

// One unit per code unit, the ellipsis included: widths read as counts.
qreal units(const QString &text)
{
    return qreal(text.size());
}

} // namespace

class TextFitTest : public QObject {
    Q_OBJECT

private slots:
    void elided_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("shown");
        const QString project = QStringLiteral("Website redesign \u00B7 Globex");
        QTest::newRow("fits") << project << 25.0 << project;
        // The client goes first, with its separator: the project stays whole.
        QTest::newRow("client cut") << project << 22.0 << QStringLiteral("Website redesign\u2026");
        QTest::newRow("after a word") << project << 12.0 << QStringLiteral("Website\u2026");
        QTest::newRow("one long word") << QStringLiteral("Supercalifragilistic") << 8.0
                                       << QStringLiteral("Superca\u2026");
        // A short first word would waste the room: cut inside the long one.
        QTest::newRow("short word, long word")
            << QStringLiteral("A verylongwordindeed") << 12.0 << QStringLiteral("A verylongw\u2026");
        QTest::newRow("comma dropped") << QStringLiteral("Design, build and ship") << 10.0
                                       << QStringLiteral("Design\u2026");
        QTest::newRow("cut at a space") << QStringLiteral("Review notes today") << 13.0
                                        << QStringLiteral("Review notes\u2026");
        // An accent typed as a combining mark stays on its letter.
        QTest::newRow("graphemes") << QStringLiteral("e\u0301e\u0301e\u0301e\u0301") << 4.0
                                   << QStringLiteral("e\u0301\u2026");
        QTest::newRow("no room") << QStringLiteral("abc") << 1.0 << QStringLiteral("\u2026");
        QTest::newRow("nothing at all") << QStringLiteral("abc") << 0.0 << QStringLiteral("\u2026");
        QTest::newRow("empty") << QString() << 0.0 << QString();
    }

    void elided()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(QString, shown);
        QCOMPARE(textFit::elided(text, width, units), shown);
        QCOMPARE(textFit::isCut(text, width, units), shown != text);
        if (!text.isEmpty() && width >= 1)
            QVERIFY(units(shown) <= width);
    }

    // A pasted log of a megabyte: only its head is ever measured, whatever
    // the room, and what shows ends in "…".
    void aHugeTextIsMeasuredOnlyByItsHead_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::newRow("a line") << 40.0;
        QTest::newRow("wider than the head") << 1e9;
    }
    void aHugeTextIsMeasuredOnlyByItsHead()
    {
        QFETCH(qreal, width);
        QString log;
        while (log.size() < 1024 * 1024)
            log += QStringLiteral("compiling module with flags -O2\n");
        qsizetype longest = 0;
        const auto measure = [&](const QString &text) {
            longest = std::max(longest, text.size());
            return units(text);
        };
        const QString shown = textFit::elided(log, width, measure);
        QVERIFY(shown.endsWith(textFit::ellipsis));
        QVERIFY(log.startsWith(shown.chopped(1)));
        QVERIFY(units(shown) <= width);
        QVERIFY(textFit::isCut(log, width, measure));
        QVERIFY2(longest <= 1000, qPrintable(QString::number(longest)));
    }
};

QTEST_GUILESS_MAIN(TextFitTest)
#include "tst_text_fit.moc"
