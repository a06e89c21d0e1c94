// The week screen's pure rules: what each key does to the grid, the hour
// window of the day ribbons, and the screen's texts (tips, money, the delete
// question, the empty sheet).
#include "SheetTesting.h"

#include "timesheet/WeekViewController.h"

#include <QTest>

using W = WeekViewController;
using Kind = W::KeyAction::Kind;

// QVariant carries the data columns from each _data slot to its test, so these types need metatype
// declarations, at global scope and ahead of the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(W::KeyAction)
Q_DECLARE_METATYPE(CellEdit::Plan)
Q_DECLARE_METATYPE(CellTip)

class WeekRulesTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this slot before the first test. The expected texts use US forms such as 1,234.56
    // and Monday, and a fixed default locale keeps the machine's own settings out of them.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // Each row is one key press on a grid with the given number of rows and the focus at row, col.
    // Columns run from 0 to 6, one per day. The values must follow the order of the addColumn
    // calls.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<W::KeyAction>("action");

        // QTest checks the type of each streamed value against its column. That is why this is a
        // typed empty flag set, and why the rows wrap keys in int() and single modifiers in
        // Qt::KeyboardModifiers().
        const Qt::KeyboardModifiers none;
        // No text and an empty text are different results: Return begins an edit with nullopt,
        // Backspace and Delete begin one with an empty string, and a typed character begins one
        // with itself.
        const auto edit = [](int r, int c, std::optional<QString> text = std::nullopt) {
            return W::KeyAction {Kind::beginEdit, {r, c}, std::move(text)};
        };
        const auto focus = [](int r, int c) { return W::KeyAction {Kind::focus, {r, c}, std::nullopt}; };
        // A default KeyAction means the grid does nothing with the key.
        const W::KeyAction pass;

        QTest::newRow("Return") << int(Qt::Key_Return) << none << "\r" << 3 << 1 << 2 << edit(1, 2);
        // The keypad modifier alone must not count as a command modifier, or keypad Enter and
        // keypad digits would be passed on like Ctrl+2.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << "\r" << 3
                                      << 1 << 2 << edit(1, 2);
        QTest::newRow("F2") << int(Qt::Key_F2) << none << "" << 3 << 0 << 0 << edit(0, 0);
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "\r" << 3
                                      << 0 << 0 << edit(0, 0);
        // The key comes with a control character as its text, yet the edit must start empty, so
        // the key code has to decide here and not the text.
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "\b" << 3 << 1 << 4 << edit(1, 4, QString());
        QTest::newRow("Delete") << int(Qt::Key_Delete) << none << "\x7f" << 3 << 1 << 4 << edit(1, 4, QString());
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << "\t" << 3 << 0 << 3 << focus(0, 4);
        // Tab walks the cells in reading order: after column 6 of row 0 comes column 0 of row 1.
        QTest::newRow("Tab at a row's end") << int(Qt::Key_Tab) << none << "\t" << 3 << 0 << 6 << focus(1, 0);
        // Cell (2, 6) is the last of 3 rows, so there is no next cell. Tab then gives no action,
        // where an arrow key at an edge gives a focus action on the same cell.
        QTest::newRow("Tab in the last cell") << int(Qt::Key_Tab) << none << "\t" << 3 << 2 << 6 << pass;
        QTest::newRow("Backtab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "" << 3 << 1
                                 << 0 << focus(0, 6);
        QTest::newRow("Backtab in the first cell")
            << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "" << 3 << 0 << 0 << pass;
        // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift held; both must step
        // backwards.
        QTest::newRow("Tab with Shift") << int(Qt::Key_Tab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "" << 3 << 1
                                        << 3 << focus(1, 2);
        QTest::newRow("Space") << int(Qt::Key_Space) << none << " " << 3 << 2 << 5
                               << W::KeyAction {Kind::list, {2, 5}, std::nullopt};
        QTest::newRow("Home") << int(Qt::Key_Home) << none << "" << 3 << 1 << 4 << focus(1, 0);
        QTest::newRow("End") << int(Qt::Key_End) << none << "" << 3 << 1 << 4 << focus(1, 6);
        QTest::newRow("Left") << int(Qt::Key_Left) << none << "" << 3 << 1 << 4 << focus(1, 3);
        // Arrows stop at the edge without wrapping to another row, and still return a focus
        // action, so the key counts as handled.
        QTest::newRow("Left at the first day") << int(Qt::Key_Left) << none << "" << 3 << 1 << 0 << focus(1, 0);
        QTest::newRow("Right at the last day") << int(Qt::Key_Right) << none << "" << 3 << 1 << 6 << focus(1, 6);
        QTest::newRow("Down at the last row") << int(Qt::Key_Down) << none << "" << 3 << 2 << 3 << focus(2, 3);
        QTest::newRow("Up at the first row") << int(Qt::Key_Up) << none << "" << 3 << 0 << 3 << focus(0, 3);
        QTest::newRow("Down") << int(Qt::Key_Down) << none << "" << 3 << 0 << 3 << focus(1, 3);

        // A focus beyond the last row (rows went away) acts on the last row.
        QTest::newRow("rows went away: Return") << int(Qt::Key_Return) << none << "\r" << 2 << 5 << 3 << edit(1, 3);
        // The row is clamped before the move: 5 becomes 1, the last of 2 rows, and Up then gives
        // 0. Moving first would give 4, clamped to 1, and the focus would seem stuck.
        QTest::newRow("rows went away: Up") << int(Qt::Key_Up) << none << "" << 2 << 5 << 3 << focus(0, 3);

        // Typed characters.
        QTest::newRow("a digit") << int(Qt::Key_2) << none << "2" << 3 << 0 << 1 << edit(0, 1, "2");
        QTest::newRow("a keypad digit") << int(Qt::Key_5) << Qt::KeyboardModifiers(Qt::KeypadModifier) << "5" << 3 << 0
                                        << 1 << edit(0, 1, "5");
        QTest::newRow("a point") << int(Qt::Key_Period) << none << "." << 3 << 0 << 1 << edit(0, 1, ".");
        QTest::newRow("a colon") << int(Qt::Key_Colon) << none << ":" << 3 << 0 << 1 << edit(0, 1, ":");
        QTest::newRow("m") << int(Qt::Key_M) << none << "m" << 3 << 0 << 1 << edit(0, 1, "m");
        QTest::newRow("Shift+H keeps its capital")
            << int(Qt::Key_H) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "H" << 3 << 0 << 1 << edit(0, 1, "H");
        QTest::newRow("another letter") << int(Qt::Key_X) << none << "x" << 3 << 0 << 1 << pass;
        // Only a single character starts an edit; two digits at once do not, although each would
        // alone.
        QTest::newRow("two characters") << int(Qt::Key_1) << none << "12" << 3 << 0 << 1 << pass;
        QTest::newRow("no text") << int(Qt::Key_Shift) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "" << 3 << 0 << 1
                                 << pass;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << none << "\x1b" << 3 << 0 << 1 << pass;

        // Commands, and a sheet without rows, go on to the window.
        QTest::newRow("Ctrl+2") << int(Qt::Key_2) << Qt::KeyboardModifiers(Qt::ControlModifier) << "2" << 3 << 0 << 1
                                << pass;
        QTest::newRow("Alt+h") << int(Qt::Key_H) << Qt::KeyboardModifiers(Qt::AltModifier) << "h" << 3 << 0 << 1
                               << pass;
        // Return would begin an edit by itself, so the modifiers have to be looked at before the
        // key.
        QTest::newRow("Meta+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::MetaModifier) << "\r" << 3 << 0
                                     << 1 << pass;
        QTest::newRow("Ctrl+Right") << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ControlModifier) << "" << 3 << 0
                                    << 1 << pass;
        // With 0 rows there is no last row to clamp to, so this case must be settled before a cell
        // is worked out.
        QTest::newRow("no rows: Return") << int(Qt::Key_Return) << none << "\r" << 0 << 0 << 0 << pass;
        QTest::newRow("no rows: Space") << int(Qt::Key_Space) << none << " " << 0 << 0 << 0 << pass;
        QTest::newRow("no rows: a digit") << int(Qt::Key_3) << none << "3" << 0 << 0 << 0 << pass;
    }

    // Runs each row twice with the same key and focus: first with the typing flag off, expecting
    // the row's action, then with it on, expecting the default action.
    void keys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(W::KeyAction, action);
        QCOMPARE(W::keyAction(key, modifiers, text, {false, rows, {row, col}}), action);
        // While a cell is typed into, its field gets every key.
        QCOMPARE(W::keyAction(key, modifiers, text, {true, rows, {row, col}}), W::KeyAction {});
    }

    // Bounds are minutes since midnight. The default window is 480 to 1200, that is 8:00 to 20:00,
    // and entries can only widen it.
    void hourWindow_data()
    {
        QTest::addColumn<std::vector<TimeEntry>>("entries");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");

        using V = std::vector<TimeEntry>;
        QTest::newRow("no entries") << V {} << 480 << 1200;
        QTest::newRow("inside the default") << V {Make("a", at(0, 9), at(0, 17))} << 480 << 1200;
        // The start rounds down and the end rounds up to whole hours: 6:10 gives 360 and 21:05
        // gives 1320.
        QTest::newRow("widened to whole hours") << V {Make("a", at(0, 6, 10), at(0, 21, 5))} << 360 << 1320;
        QTest::newRow("ends at 23:59") << V {Make("a", at(2, 20), at(2, 23, 59))} << 480 << 1440;
        // An entry that ends on a later day leaves the default window as it is, even though it
        // starts at 22:00.
        QTest::newRow("ends after midnight") << V {Make("a", at(0, 22), at(1, 1))} << 480 << 1200;
        // A running entry ends at the current time the test passes in, 20:30 on day 1, which
        // rounds up to 1260; the start at 7:30 rounds down to 420.
        QTest::newRow("running until now") << V {Make("a", at(1, 7, 30), std::nullopt)} << 420 << 1260;
        // One window serves all days: the low bound comes from day 0 and the high one from day 3,
        // where a single minute past 22:00 adds a full hour.
        QTest::newRow("over several days")
            << V {Make("a", at(0, 7), at(0, 9)), Make("b", at(3, 10), at(3, 22, 1))} << 420 << 1380;
    }

    void hourWindow()
    {
        QFETCH(std::vector<TimeEntry>, entries);
        QFETCH(int, low);
        QFETCH(int, high);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(W::hourWindow(entries, at(1, 20, 30), utc()), (W::HourWindow {low, high}));
    }

    void deleteQuestion()
    {
        const TimeEntry plain = Make("a", at(0, 9), at(0, 10, 30));
        // A finished entry is measured by its own end, 9:00 to 10:30, so the current time on the
        // next day has no effect.
        QCOMPARE(W::deleteMessage(plain, at(1, 12), utc()), QStringLiteral("Delete the 1:30 entry on Monday?"));
        QCOMPARE(W::deleteDetail(plain), QStringLiteral("Clearing the cell deletes its only entry."));
        // A running entry is measured up to the current time, here 9:00 to 9:45. Its description
        // must come back letter for letter, tags included.
        const TimeEntry running = Make("b", at(6, 9), std::nullopt).described("Call <b>Ada</b>");
        QCOMPARE(W::deleteMessage(running, at(6, 9, 45), utc()), QStringLiteral("Delete the 0:45 entry on Sunday?"));
        QCOMPARE(W::deleteDetail(running), QStringLiteral("Clearing the cell deletes \u201CCall <b>Ada</b>\u201D."));
    }

    // firstWeekday counts from Sunday as 0. The planned wording belongs to weeks that start after
    // the one holding today; past weeks share the text of the current one.
    void emptyState_data()
    {
        QTest::addColumn<QString>("weekStart");
        QTest::addColumn<int>("firstWeekday");
        QTest::addColumn<bool>("planned");

        // Today is Tuesday 2024-03-05.
        QTest::newRow("this week") << "2024-03-04" << 1 << false;
        QTest::newRow("last week") << "2024-02-26" << 1 << false;
        QTest::newRow("next week") << "2024-03-11" << 1 << true;
        QTest::newRow("weeks from Sunday: this week") << "2024-03-03" << 0 << false;
        QTest::newRow("weeks from Sunday: next week") << "2024-03-10" << 0 << true;
        // This week runs from February 28 to March 5, so today is its last day, and the week in
        // the next row starts tomorrow.
        QTest::newRow("weeks from Wednesday: this week") << "2024-02-28" << 3 << false;
        QTest::newRow("weeks from Wednesday: next week") << "2024-03-06" << 3 << true;
    }

    void emptyState()
    {
        QFETCH(QString, weekStart);
        QFETCH(int, firstWeekday);
        QFETCH(bool, planned);
        QCOMPARE(W::emptyStateTitle(weekStart, QStringLiteral("2024-03-05"), firstWeekday, utc()),
            planned ? QStringLiteral("Nothing planned this week yet.")
                    : QStringLiteral("No time tracked this week yet."));
        QCOMPARE(
            W::emptyStateHint(), QStringLiteral("Add a row below, then type hours into a day, like 3h, 1.5 or 90m."));
    }

    void tips_data()
    {
        QTest::addColumn<CellEdit::Plan>("plan");
        QTest::addColumn<CellTip>("tip");

        using Tone = CellTip::Tone;
        // One hour at 6000 an hour in minor units, so the entry is worth 60.00 euros; the money
        // changes in the rows below follow from that.
        const TimeEntry eur = Make("e", at(0, 9), at(0, 10)).billable(6000, "EUR");
        QTest::newRow("invalid") << CellEdit::Plan(CellEdit::Invalid {"Bad."}) << CellTip {"Bad.", Tone::bad};
        QTest::newRow("refuse") << CellEdit::Plan(CellEdit::Refuse {"No."}) << CellTip {"No.", Tone::warn};
        // A new entry has no currency of its own, so the USD that the test passes in applies:
        // 20000 reads as $200.00.
        QTest::newRow("create with money") << CellEdit::Plan(CellEdit::Create {at(0, 9), at(0, 11), 20000})
                                           << CellTip {QStringLiteral("New entry, 2:00 \u00b7 adds $200.00"), Tone::ok};
        QTest::newRow("create without money") << CellEdit::Plan(CellEdit::Create {at(0, 9), at(0, 9, 45), 0})
                                              << CellTip {QStringLiteral("New entry, 0:45"), Tone::ok};
        // The numbers after the new end are the new length in seconds, its change and the change
        // in money: 5400 is 1:30, 1800 is +0:30 and 3000 is 30.00. The entry's euro wins over the
        // USD passed in.
        QTest::newRow("update up") << CellEdit::Plan(CellEdit::Update {eur, at(0, 10, 30), 5400, 1800, 3000})
                                   << CellTip {QStringLiteral("1:30 (+0:30) \u00b7 adds \u20ac30.00"), Tone::ok};
        // The time change takes a true minus sign, U+2212, while the words "takes off" carry the
        // sign of the money, so the amount is printed without one.
        QTest::newRow("update down") << CellEdit::Plan(CellEdit::Update {eur, at(0, 9, 40), 2400, -1200,
            -2000}) << CellTip {QStringLiteral("0:40 (\u22120:20) \u00b7 takes off \u20ac20.00"), Tone::ok};
        // A change under a minute still shows, as +0:00. The tip uses the plan's own figures;
        // worked out from the entry's times, the change would be +0:30.
        QTest::newRow("update by a second") << CellEdit::Plan(CellEdit::Update {eur, at(0, 10, 30), 5400, 1, 0})
                                            << CellTip {QStringLiteral("1:30 (+0:00)"), Tone::ok};
        QTest::newRow("delete") << CellEdit::Plan(CellEdit::Delete {
            eur, -6000}) << CellTip {QStringLiteral("Deletes the entry \u00b7 takes off \u20ac60.00"), Tone::warn};
        QTest::newRow("none") << CellEdit::Plan(CellEdit::None {})
                              << CellTip {QStringLiteral("No change"), Tone::quiet};
    }

    void tips()
    {
        QFETCH(CellEdit::Plan, plan);
        QFETCH(CellTip, tip);
        const CellTip made = W::editTip(plan, QStringLiteral("USD"));
        QCOMPARE(made.text, tip.text);
        QCOMPARE(made.tone, tip.tone);
    }

    // The text brings its own separator, so it can be appended directly to a tip, and a zero
    // amount gives an empty string that leaves no stray dot behind.
    void moneyDelta()
    {
        QCOMPARE(W::moneyDelta(0, "USD"), QString());
        QCOMPARE(W::moneyDelta(150, "USD"), QStringLiteral(" \u00b7 adds $1.50"));
        QCOMPARE(W::moneyDelta(-123456, "GBP"), QStringLiteral(" \u00b7 takes off \u00a31,234.56"));
        // The most negative amount has no positive twin: it must not wrap around.
        QVERIFY(W::moneyDelta(std::numeric_limits<qint64>::min(), "USD").startsWith(" \u00b7 takes off $92,"));
    }
};

// The rules need no window, so the test runs on a QCoreApplication and works without a display.
// The moc include has to follow the class, because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(WeekRulesTest)
#include "tst_week_rules.moc"
