// The suggestion list's measures and texts, and where its panel goes near
// each edge of the screen.
#include "controls/SuggestionLayout.h"

#include <QTest>

using namespace suggestions;

// Geometry goes in as plain rectangles and numbers, so edge cases and second screens need no real
// display. Qt runs placement() once per row of placement_data(), matching the two by name.
class SuggestionLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("x");
        QTest::addColumn<QRect>("expected");

        const QRect screen(0, 0, 1280, 770);
        const QSize panel(300, 130);
        // The field ends at 100 + 28 = 128, so the panel starts at 134; x is added to the field's
        // left, 100 + 20 = 120.
        QTest::newRow("6 points under the field, x in from its left")
            << QRect(100, 100, 400, 28) << screen << panel << 20 << QRect(120, 134, 300, 130);
        // 606 + 28 + 6 + 130 = 770, exactly the area's end, so one pixel lower would no longer fit
        // below.
        QTest::newRow("exactly reaching the bottom still hangs below")
            << QRect(100, 606, 400, 28) << screen << panel << 0 << QRect(100, 640, 300, 130);
        // Below would end at 864, past 770, so the top becomes 700 - 6 - 130 = 564.
        QTest::newRow("near the bottom: 6 points above the field")
            << QRect(100, 700, 400, 28) << screen << panel << 0 << QRect(100, 564, 300, 130);
        // Below would end at 284, past 200, and above would start at -56, so the panel covers the
        // field instead.
        QTest::newRow("no room either way: from the top of the area")
            << QRect(0, 100, 400, 28) << QRect(0, 0, 1000, 200) << QSize(300, 150) << 0 << QRect(4, 0, 300, 150);
        // 100 - 150 = -50: the overflow goes off the top.
        QTest::newRow("taller than the area: its bottom stays inside")
            << QRect(0, 40, 400, 28) << QRect(0, 0, 1000, 100) << QSize(300, 150) << 0 << QRect(4, -50, 300, 150);
        QTest::newRow("near the right edge: 4 points inside it")
            << QRect(1100, 100, 170, 28) << screen << panel << 100 << QRect(976, 134, 300, 130);
        QTest::newRow("x = 0 near the left edge: 4 points inside it")
            << QRect(-50, 100, 400, 28) << screen << panel << 0 << QRect(4, 134, 300, 130);
        // The right limit gives 250 - 4 - 300 = -54, which beats the left limit of 4.
        QTest::newRow("narrower than the panel: the right edge wins")
            << QRect(0, 100, 200, 28) << QRect(0, 0, 250, 770) << panel << 0 << QRect(-54, 134, 300, 130);
        QTest::newRow("a second screen to the right, with a top bar")
            << QRect(1300, 30, 300, 28) << QRect(1280, 24, 1024, 744) << panel << 0 << QRect(1300, 64, 300, 130);
        // The area ends at -768 + 740 = -28, so hanging below fails and the top is -60 - 6 - 130 =
        // -196.
        QTest::newRow("a second screen above, field at its bottom")
            << QRect(200, -60, 300, 28) << QRect(0, -768, 1024, 740) << panel << 0 << QRect(200, -196, 300, 130);
    }

    void placement()
    {
        QFETCH(QRect, anchor);
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QFETCH(int, x);
        QFETCH(QRect, expected);
        QCOMPARE(panelGeometry(anchor, available, size, x), expected);
    }

    void measures()
    {
        QCOMPARE(rowsAreaHeight(0), 4);
        // 4 + 3 * 31 = 97; growth has stopped by 8 rows, as 12 give the same 252.
        QCOMPARE(rowsAreaHeight(3), 97);
        QCOMPARE(rowsAreaHeight(8), 252);
        QCOMPARE(rowsAreaHeight(12), 252);
        QCOMPARE(clampedHighlight(5, 3), 2);
        QCOMPARE(clampedHighlight(1, 3), 1);
        // An empty list also gives 0, so the result is no valid index until the count is checked.
        QCOMPARE(clampedHighlight(4, 0), 0);
        QCOMPARE(clampedHighlight(-2, 3), 0);
        // Both results fit the sum less 10, in whole pixels and not below 0: 48.4 gives 48, -6
        // gives 0.
        QCOMPARE(panelOffset(50.4, 8), 48);
        QCOMPARE(panelOffset(0, 4), 0);
    }

    void texts()
    {
        QCOMPARE(title(Typeahead::Trigger::Project), QStringLiteral("Projects"));
        QCOMPARE(title(Typeahead::Trigger::Tag), QStringLiteral("Tags"));
        QCOMPARE(emptyText(Typeahead::Trigger::Project, false), QStringLiteral("No matching projects"));
        QCOMPARE(emptyText(Typeahead::Trigger::Tag, true), QStringLiteral("No tags yet"));
        QCOMPARE(emptyText(Typeahead::Trigger::Tag, false),
            QStringLiteral("No matching tags (offline: new tags need the server)"));
        // The name goes in unescaped, so whatever displays this text must treat it as plain, not
        // rich, text.
        QCOMPARE(createText("R&D <b>"), QStringLiteral("Create tag \u201CR&D <b>\u201D"));

        using Option = QuickEntryOption;
        std::vector<Option> options {{Option::TagChoice {Tag {.id = "a"}, false}}, {Option::Create {"x"}}};
        QVERIFY(!showsRecentFirst(options));
        // One project choice with its flag set is enough, even behind other options.
        options.push_back({Option::ProjectChoice {Project {.id = "p"}, std::nullopt, true}});
        QVERIFY(showsRecentFirst(options));
    }
};

QTEST_GUILESS_MAIN(SuggestionLayoutTest)
#include "tst_suggestion_layout.moc"
