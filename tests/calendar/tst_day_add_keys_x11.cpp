// "Add Entry" in the Day section clicked with the pointer under a real X
// display (XTest), then typing: with the kit's style, as the application
// runs, a click leaves the keyboard where it was (buttons take it by Tab
// only), so Space types a space where the person was typing and never
// presses the button again.
#include "calendar/DayListView.h"
#include "controls/Theme.h"
#include "model/EditFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "support/XTestInput.h"

class DayAddKeysX11Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        if (!xtest::available())
            QSKIP("needs an X display with XTest");
        // What the application does first: the kit's style and palette.
        Theme::instance().setAppearance(Appearance::light);
    }

    void spaceAfterAClickOnAddEntryTypesASpace()
    {
        EditSession s;
        QVERIFY(s.start());
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        // Where the person types (the quick-entry line, say).
        auto *line = new QLineEdit(&window);
        column->addWidget(line);
        auto *day = new DayListView(*s.model, &s.undo);
        day->setDay(QStringLiteral("2024-03-05"));
        column->addWidget(day, 1);
        window.setGeometry(40, 40, 760, 560);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        line->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(line->hasFocus());

        QPushButton *add = day->addButton();
        xtest::click(add->mapToGlobal(add->rect().center()));
        QTRY_COMPARE(day->cards().size(), size_t(1));
        xtest::type(QStringLiteral("a b"));
        // The keys reach the line (the last one seen there means all came in).
        QTRY_VERIFY(line->text().endsWith(u'b') || s.liveStored().size() > 1);
        QVERIFY(s.settle());
        QCOMPARE(s.liveStored().size(), size_t(1));
        QCOMPARE(day->cards().size(), size_t(1));
        QCOMPARE(line->text(), QStringLiteral("a b"));
        QVERIFY(!add->hasFocus());
        // Tab still reaches it.
        QVERIFY(add->focusPolicy() & Qt::TabFocus);
    }
};

QTEST_MAIN(DayAddKeysX11Test)
#include "tst_day_add_keys_x11.moc"
