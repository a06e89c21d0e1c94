// Key views: the key handle's focus rule, the catcher's key and mouse
// contract, and the cell field's reports.

#include "controls/CellField.h"
#include "controls/KeyViews.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using End = CellField::End;
Q_DECLARE_METATYPE(CellField::End)

namespace {

// The content a catcher lies behind: records the keys and clicks it gets.
class Content : public QWidget {
public:
    using QWidget::QWidget;
    QList<int> keys;
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The reasons of the focus-outs a widget gets.
class FocusLog : public QObject {
public:
    explicit FocusLog(QWidget *widget) { widget->installEventFilter(this); }
    QList<Qt::FocusReason> outs;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            outs.append(static_cast<QFocusEvent *>(event)->reason());
        return false;
    }
};

std::vector<End> ends(const QSignalSpy &spy)
{
    std::vector<End> out;
    for (const QList<QVariant> &call : spy)
        out.push_back(call.at(0).value<End>());
    return out;
}

} // namespace

class KeyViewsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void handleTakesOnlyAnIdleKeyboard()
    {
        QMainWindow window;
        auto *content = new Content;
        content->setFocusPolicy(Qt::StrongFocus);
        auto *field = new QLineEdit(content);
        field->move(0, 40);
        KeyHandle handle;
        auto *catcher = new KeyCatcher(handle, content);
        std::vector<bool> focusChanges;
        catcher->setOnFocusChange([&](bool focused) { focusChanges.push_back(focused); });
        window.setCentralWidget(content);
        QVERIFY(activate(window));

        // An open editor keeps the keyboard.
        field->setFocus();
        QVERIFY(field->hasFocus());
        handle.focus();
        QVERIFY(field->hasFocus());
        QVERIFY(focusChanges.empty());

        // Focus on nothing: the catcher takes it.
        field->clearFocus();
        QVERIFY(!window.focusWidget());
        handle.focus();
        QTRY_VERIFY(catcher->hasFocus());
        QCOMPARE(focusChanges, std::vector<bool>({true}));

        // Focus on the content view (the window's central widget): the catcher takes it too.
        content->setFocus();
        QCOMPARE(focusChanges, std::vector<bool>({true, false}));
        handle.focus();
        QVERIFY(catcher->hasFocus());
        QCOMPARE(focusChanges, std::vector<bool>({true, false, true}));

        // Without a catcher, or with one in no window, nothing happens.
        delete catcher;
        QVERIFY(!handle.view());
        handle.focus();
        KeyCatcher alone(handle, nullptr);
        handle.focus();
        QVERIFY(!alone.hasFocus());
    }

    void keysGoToTheScreenThenBubble()
    {
        Content content;
        content.resize(200, 200);
        KeyHandle handle;
        auto *catcher = new KeyCatcher(handle, &content);
        catcher->setGeometry(0, 0, 200, 200); // as large as the content, to show it takes no click
        auto *after = new QLineEdit(&content);
        after->move(0, 150);
        QList<int> seen;
        catcher->setOnKey([&](QKeyEvent *event) {
            seen.append(event->key());
            return event->key() == Qt::Key_B || event->key() == Qt::Key_Tab;
        });
        QVERIFY(activate(content));
        handle.focus();
        QTRY_VERIFY(catcher->hasFocus());

        QTest::keyClick(catcher, Qt::Key_A);
        QTest::keyClick(catcher, Qt::Key_B);
        QCOMPARE(seen, QList<int>({Qt::Key_A, Qt::Key_B}));
        QCOMPARE(content.keys, QList<int>({Qt::Key_A})); // only the one the screen left

        // Tab is offered to the screen before it moves the focus; a Tab it leaves moves it.
        QTest::keyClick(catcher, Qt::Key_Tab);
        QVERIFY(catcher->hasFocus());
        QTest::keyClick(catcher, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(seen.last(), int(Qt::Key_Backtab));
        QVERIFY(!catcher->hasFocus());

        // A click on the catcher's area reaches the content and never focuses the catcher.
        QTest::mouseClick(&content, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(content.presses, 1);
        QVERIFY(!catcher->hasFocus());
    }

    void cellFieldOpens_data()
    {
        QTest::addColumn<bool>("selectAll");
        QTest::newRow("select all") << true;
        QTest::newRow("caret at the end") << false;
    }

    void cellFieldOpens()
    {
        QFETCH(bool, selectAll);
        QWidget window;
        auto *cell = new CellField(&window);
        cell->setSelectAllOnFocus(selectAll);
        cell->setText(QStringLiteral("1:30"));
        QVERIFY(activate(window));
        QTRY_VERIFY(cell->hasFocus());
        if (selectAll) {
            QCOMPARE(cell->selectedText(), QStringLiteral("1:30"));
        } else {
            QVERIFY(!cell->hasSelectedText());
            QCOMPARE(cell->cursorPosition(), 4);
        }
        QCOMPARE(cell->font().weight(), QFont::Medium);
        QCOMPARE(cell->alignment(), Qt::AlignCenter);
    }

    void cellFieldReports()
    {
        QDialog window; // Escape would close a dialog: the field keeps it
        auto *layout = new QVBoxLayout(&window);
        auto *cell = new CellField;
        auto *other = new QLineEdit;
        layout->addWidget(cell);
        layout->addWidget(other);
        QSignalSpy ended(cell, &CellField::ended);
        QSignalSpy typed(cell, &QLineEdit::textChanged);
        QVERIFY(activate(window));
        QTRY_VERIFY(cell->hasFocus());

        QTest::keyClicks(cell, QStringLiteral("2h"));
        QCOMPARE(typed.size(), 2); // every keystroke reaches the host
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Escape, Qt::Key_Return})
            QTest::keyClick(cell, key);
        QTest::keyClick(cell, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(
            ends(ended), std::vector<End>({End::enter, End::enter, End::tab, End::escape, End::enter, End::backtab}));
        // Reported, not acted on: still editing, the dialog still open.
        QVERIFY(cell->hasFocus());
        QVERIFY(window.isVisible());
        // A shortcut of the window is no report.
        QTest::keyClick(cell, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(ended.size(), 6);

        // The host's text waits while the person types.
        cell->setCellText(QStringLiteral("from the model"));
        QCOMPARE(cell->text(), QStringLiteral("2h"));

        // Leaving: blur, once; afterwards nothing more, and the keys stay swallowed.
        other->setFocus();
        QCOMPARE(ends(ended).back(), End::blur);
        QCOMPARE(ended.size(), 7);
        cell->setFocus();
        QTest::keyClick(cell, Qt::Key_Escape);
        QTest::keyClick(cell, Qt::Key_Return);
        other->setFocus();
        QCOMPARE(ended.size(), 7);
        QVERIFY(window.isVisible());
        QVERIFY(cell->hasEnded());

        cell->setCellText(QStringLiteral("from the model"));
        QCOMPARE(cell->text(), QStringLiteral("from the model"));
    }

    void cellFieldMenuAndWindowSwitchAreNoBlur()
    {
        QWidget window;
        auto *cell = new CellField(&window);
        QSignalSpy ended(cell, &CellField::ended);
        FocusLog log(cell);
        QVERIFY(activate(window));
        QTRY_VERIFY(cell->hasFocus());

        // The field's own menu takes the keyboard for a while.
        QMenu menu(cell);
        menu.addAction(QStringLiteral("Copy"));
        menu.popup(cell->mapToGlobal(QPoint(0, cell->height())));
        QTRY_VERIFY(menu.isVisible());
        QTRY_COMPARE(log.outs, QList<Qt::FocusReason>({Qt::PopupFocusReason}));
        menu.close();

        // So does another window.
        QWidget elsewhere;
        elsewhere.move(300, 0);
        QVERIFY(activate(elsewhere));
        QTRY_COMPARE(log.outs.last(), Qt::ActiveWindowFocusReason);
        QVERIFY(activate(window));
        QTRY_VERIFY(cell->hasFocus());
        QCOMPARE(ended.size(), 0);
    }
};

QTEST_MAIN(KeyViewsTest)
#include "tst_key_views.moc"
