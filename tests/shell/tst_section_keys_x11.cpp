// The main window's sections take the keyboard as they are shown, on a real
// display with real clicks and keys: after a click on "Calendar" in the
// sidebar, → moves a week, T comes back and Delete deletes the selected
// block; after a click on "Week", ↓ moves in the grid and not in the
// sidebar; the view switch and the Day shortcut do the same. The sidebar
// keeps the arrows while the person moves through it with them.

#include "shell/MainWindow.h"
#include "shell/ShellSettings.h"
#include "shell/SignedInWindow.h"

#include "calendar/WeekCalendarView.h"
#include "model/EditFixture.h"
#include "support/XTestInput.h"
#include "timesheet/SheetGrid.h"
#include "timesheet/WeekView.h"

#include <QApplication>
#include <QListWidget>
#include <QToolButton>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// A key pressed and let go on the display, as a person types it.
void pressKey(KeySym symbol)
{
    Display *d = qApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    const KeyCode code = XKeysymToKeycode(d, symbol);
    // X stamps events with its clock: a press at the stamp of the last
    // release would read as auto-repeat.
    XTestFakeKeyEvent(d, code, True, 10);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
}

void clickSection(QListWidget *sections, int row)
{
    const QRect item = sections->visualItemRect(sections->item(row));
    xtest::click(sections->viewport()->mapToGlobal(item.center()));
}

QToolButton *switchButton(SignedInWindow *content, const QString &text)
{
    const auto *viewSwitch = content->findChild<QWidget *>(QStringLiteral("viewSwitch"));
    for (QToolButton *button : viewSwitch->findChildren<QToolButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class SectionKeysX11Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QVERIFY(xtest::available());
    }

    void aShownSectionHasTheKeyboard()
    {
        EditSession s;
        QVERIFY(s.start());
        // Tuesday 5 March 2024: two rows of work this week.
        const QString web = s.model->addEntry(
            draftFor(QStringLiteral("Design"), QStringLiteral("p-web")), noon - 7200, noon - 3600);
        s.model->addEntry(draftFor(QStringLiteral("Review"), QStringLiteral("p-web")), noon - 86400, noon - 86400 + 900);
        s.model->addEntry(draftFor(QStringLiteral("Ops"), QStringLiteral("p-int")), noon - 86400, noon - 86400 + 1800);
        QVERIFY(s.settle());
        auto settings = s.model->environment().settings;
        settings->setValue(ShellSettings::section, QStringLiteral("day"));
        MainWindow window(s.model.get(), settings);
        window.setGeometry(QRect(QPoint(0, 0), MainWindow::defaultSize).intersected(QRect(0, 0, 1280, 800)));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        SignedInWindow *content = window.signedInWindow();
        auto *sections = content->findChild<QListWidget *>(QStringLiteral("sections"));
        QVERIFY(sections);
        const QString thisWeek = QStringLiteral("Mar 4 – 10");

        // Calendar from the sidebar: its keys work at once.
        clickSection(sections, 2);
        QTRY_COMPARE(content->section(), MainSection::Calendar);
        auto *calendar = qobject_cast<WeekCalendarView *>(content->currentScreen());
        QVERIFY(calendar);
        QTRY_VERIFY(calendar->loaded());
        QCOMPARE(window.windowTitle(), thisWeek);
        pressKey(XK_Right);
        QTRY_COMPARE(window.windowTitle(), QStringLiteral("Mar 11 – 17"));
        pressKey(XK_t);
        QTRY_COMPARE(window.windowTitle(), thisWeek);
        QTRY_VERIFY(!calendar->entries().empty());
        calendar->grid()->state().selectedId = web;
        calendar->grid()->stateChanged();
        pressKey(XK_Delete);
        QTRY_VERIFY(!s.stored(web) || s.stored(web)->isDeleted());

        // Week from the sidebar: ↓ moves the grid's focus, the sidebar stays on Week.
        clickSection(sections, 1);
        QTRY_COMPARE(content->section(), MainSection::Week);
        auto *week = qobject_cast<WeekView *>(content->currentScreen());
        QVERIFY(week);
        QTRY_VERIFY(week->controller().loaded() && week->grid()->order().size() >= 2);
        const int row = week->controller().focus().row;
        pressKey(XK_Down);
        QTRY_COMPARE(week->controller().focus().row, row + 1);
        QCOMPARE(sections->currentRow(), 1);
        QCOMPARE(content->section(), MainSection::Week);

        // The view switch in the toolbar, then the Day shortcut and back.
        xtest::click(switchButton(content, QStringLiteral("Calendar"))->mapToGlobal(QPoint(10, 10)));
        QTRY_COMPARE(content->section(), MainSection::Calendar);
        pressKey(XK_Left);
        QTRY_COMPARE(window.windowTitle(), QStringLiteral("Feb 26 – Mar 3"));
        pressKey(XK_t);
        QTRY_COMPARE(window.windowTitle(), thisWeek);

        // In the sidebar by Tab, the arrows move through the sections and
        // the keyboard stays there.
        sections->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(sections->hasFocus());
        pressKey(XK_Up);
        QTRY_COMPARE(content->section(), MainSection::Week);
        pressKey(XK_Up);
        QTRY_COMPARE(content->section(), MainSection::Day);
        QVERIFY(sections->hasFocus());
        // A click on the section shown gives the keyboard back to it.
        clickSection(sections, 2);
        QTRY_COMPARE(content->section(), MainSection::Calendar);
        QTRY_VERIFY(!sections->hasFocus());
        pressKey(XK_Right);
        QTRY_COMPARE(window.windowTitle(), QStringLiteral("Mar 11 – 17"));
    }
};

QTEST_MAIN(SectionKeysX11Test)
#include "tst_section_keys_x11.moc"
