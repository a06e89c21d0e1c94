// A card's look: its fields at rest read from the start of their texts (a
// description longer than its field shows its first characters, its last
// ones on the right for a right-to-left text, cut with "…"), however narrow
// the card, and again once an edit that scrolled it has ended; its date
// chip's calendar starts its weeks on the week's first day.
#include "calendar/EntryMoveMenu.h"
#include "calendar/EntryRowView.h"
#include "controls/CommitField.h"
#include "model/EditFixture.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString longLatin = QStringLiteral(
    "Investigate the checkout failures reported by support since the release, reproduce them against the staging "
    "pipeline, and coordinate the fix");
const QString longHebrew = QStringLiteral(
    "\u05DC\u05D1\u05D3\u05D5\u05E7 \u05D0\u05EA \u05EA\u05E7\u05DC\u05D5\u05EA \u05D4\u05EA\u05E9\u05DC\u05D5\u05DD "
    "\u05E9\u05D3\u05D5\u05D5\u05D7\u05D5 \u05DE\u05D0\u05D6 \u05D4\u05D2\u05E8\u05E1\u05D4 \u05D4\u05D0\u05D7\u05E8"
    "\u05D5\u05E0\u05D4 \u05D5\u05DC\u05EA\u05D0\u05DD \u05D0\u05EA \u05D4\u05EA\u05D9\u05E7\u05D5\u05DF \u05E2\u05DD "
    "\u05D4\u05E6\u05D5\u05D5\u05EA \u05DB\u05D5\u05DC\u05D5");

// Where the first character of the field's text is drawn: the caret at the
// text's logical start, in the field's own coordinates after it painted.
int startX(CommitField *field)
{
    field->grab();
    const int kept = field->cursorPosition();
    field->setCursorPosition(0);
    const int x = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    field->setCursorPosition(kept);
    return x;
}

} // namespace

class CardLookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void aLongDescriptionReadsFromItsStart_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << longLatin << false;
        QTest::newRow("right to left") << longHebrew << true;
    }

    void aLongDescriptionReadsFromItsStart()
    {
        QFETCH(QString, description);
        QFETCH(bool, rightToLeft);
        EditSession s;
        QVERIFY(s.start());
        const TimeEntry entry = s.put(QStringLiteral("long"), noon - 3 * 3600, noon - 2 * 3600, description);

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Something else holds the keyboard: a focused field edits.
        auto *elsewhere = new QLineEdit;
        layout->addWidget(elsewhere);
        elsewhere->setFocus();
        auto *card = new EntryRowView(*s.model, entry, &s.undo);
        layout->addWidget(card);
        // The card at its narrowest.
        window.resize(card->minimumSizeHint().width(), card->sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CommitField *field = card->descriptionField();
        QTRY_COMPARE(field->value(), description);
        QVERIFY(field->fontMetrics().horizontalAdvance(description) > 2 * field->width());
        // Cut with a mark that it goes on, the whole of it in the tooltip's reach.
        QTRY_VERIFY2(field->text().endsWith(QChar(0x2026)), qPrintable(field->text()));
        QVERIFY(description.startsWith(field->text().chopped(1)));

        const auto readsFromStart = [&] {
            const int x = startX(field);
            const int w = field->width();
            return rightToLeft ? x > w * 3 / 4 && x <= w : x >= 0 && x < w / 4;
        };
        QVERIFY2(
            readsFromStart(), qPrintable(QStringLiteral("starts at %1 of %2").arg(startX(field)).arg(field->width())));

        // Editing scrolls to the caret; the end of the edit brings the start back.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->isEditing());
        field->end(false);
        QVERIFY(!readsFromStart());
        QCOMPARE(field->text(), description);
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!field->isEditing());
        QVERIFY(readsFromStart());
        QVERIFY(field->text().endsWith(QChar(0x2026)));

        // A new value from the model while at rest reads from its start too.
        field->setValue(description + QStringLiteral(" today"));
        QVERIFY(readsFromStart());
    }

    void theChipsCalendarStartsOnTheWeeksFirstDay_data()
    {
        QTest::addColumn<int>("override");
        QTest::addColumn<int>("firstDay");
        QTest::newRow("the account's Monday") << -1 << int(Qt::Monday);
        QTest::newRow("Sunday chosen") << 0 << int(Qt::Sunday);
    }

    void theChipsCalendarStartsOnTheWeeksFirstDay()
    {
        QFETCH(int, override);
        QFETCH(int, firstDay);
        EditSession s;
        QVERIFY(s.start());
        s.model->setWeekStartOverride(override);
        const TimeEntry entry = s.put(QStringLiteral("e"), noon - 3 * 3600, noon - 2 * 3600);
        EntryDayChip chip(*s.model, &s.undo);
        chip.setEntry(entry);
        chip.resize(chip.sizeHint());
        chip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chip));
        chip.click();
        QTRY_VERIFY(chip.calendar());
        QCOMPARE(int(chip.calendar()->firstDayOfWeek()), firstDay);
        QCOMPARE(chip.calendar()->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
        chip.popover()->close();
    }
};

QTEST_MAIN(CardLookTest)
#include "tst_card_look.moc"
