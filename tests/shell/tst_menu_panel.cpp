// The timer panel's pages and where a project pick goes: to the running
// timer, or to every entry of a recent group; signing out shows the
// signed-out page at once, even from the project page. The panel's window
// follows a taller page with the edge that faces the tray kept.

#include "shell/MenuPanel.h"
#include "shell/StatusItemController.h"

#include "model/EditFixture.h"

#include <QSignalSpy>

// Calls a MenuPanel's own methods in place of clicks, on its own or inside a StatusPanel, and
// reads back its page, its signals and the entries the model stored. The panel's page changes are
// compared at once, while new sizes and most changes that pass through the model are waited for. A
// test declares its EditSession before the panel, which is given a plain pointer to the session's
// model, so the panel is destroyed first.
class MenuPanelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void aPickGoesToTheTimerOrToTheGroup()
    {
        EditSession s;
        QVERIFY(s.start());
        MenuPanel panel(s.model.get());
        QCOMPARE(panel.page(), MenuPanel::Page::Main);

        s.model->startTimer(draftFor(QStringLiteral("Write")));
        QTRY_VERIFY(s.model->running());
        // No group given means that the pick is for the running timer, so the timer has to be
        // running before the page opens.
        panel.showProjectPage(std::nullopt);
        QCOMPARE(panel.page(), MenuPanel::Page::Project);
        panel.pickProject(QStringLiteral("p-web"));
        QCOMPARE(panel.page(), MenuPanel::Page::Main);
        QTRY_COMPARE(s.model->running()->projectId, std::optional<QString>(QStringLiteral("p-web")));

        RecentDays::Group group;
        group.entries = {
            s.put(QStringLiteral("a"), noon - 7200, noon - 6000), s.put(QStringLiteral("b"), noon - 5000, noon - 4000)};
        panel.showProjectPage(group);
        // The group is held only while the page waits for a pick; the pick empties it again.
        QVERIFY(panel.projectFor());
        panel.pickProject(QStringLiteral("p-int"));
        QVERIFY(!panel.projectFor());
        QTRY_COMPARE(s.stored(QStringLiteral("a"))->projectId, std::optional<QString>(QStringLiteral("p-int")));
        // Compared without waiting, so both entries must have changed by the time the first one
        // shows its new project.
        QCOMPARE(s.stored(QStringLiteral("b"))->projectId, std::optional<QString>(QStringLiteral("p-int")));
        // The timer kept its own.
        QCOMPARE(s.model->running()->projectId, std::optional<QString>(QStringLiteral("p-web")));
    }

    void signingOutShowsTheSignedOutPageAtOnce()
    {
        EditSession s;
        QVERIFY(s.start());
        MenuPanel panel(s.model.get());
        panel.showProjectPage(std::nullopt);
        QCOMPARE(panel.page(), MenuPanel::Page::Project);
        awaitTask(s.model->signOut());
        QCOMPARE(panel.page(), MenuPanel::Page::SignedOut);
    }

    void aPanelAboveABottomTrayGrowsUpwards()
    {
        EditSession s;
        QVERIFY(s.start());
        StatusPanel panel(new MenuPanel(s.model.get()));
        // 776 + 24 = 800: the item touches the bottom of the screen, which leaves room for the
        // panel only above it.
        const QRect item(1200, 776, 24, 24);
        const QRect screen(0, 0, 1280, 800);
        QVERIFY(PanelPlacement::opensAbove(item, screen));
        panel.setKeptEdge(PanelPlacement::KeptEdge::bottom);
        const QSize size = panel.content()->sizeHint();
        panel.setGeometry(QRect(PanelPlacement::position(item, size, screen), size));
        panel.show();
        const int bottom = panel.geometry().bottom();
        // QRect::bottom() is the last row inside the rectangle. With the item's top at 776 the
        // panel ends at 775 - gap, which leaves exactly gap free rows between them.
        QCOMPARE(bottom, item.top() - PanelPlacement::gap - 1);

        panel.content()->showProjectPage(std::nullopt);
        QTRY_VERIFY(panel.height() > size.height() + 10);
        // Not waited for: the panel has to move up in the same step in which it grows, or its
        // bottom edge would be off here.
        QCOMPARE(panel.geometry().bottom(), bottom);
        panel.content()->showMainPage();
        QTRY_COMPARE(panel.height(), size.height());
        QCOMPARE(panel.geometry().bottom(), bottom);
    }

    void theFooterAndTheSignInAskTheHostAndClose()
    {
        EditSession s;
        QVERIFY(s.start());
        MenuPanel panel(s.model.get());
        QSignalSpy close(&panel, &MenuPanel::closeRequested);
        QSignalSpy main(&panel, &MenuPanel::openMainRequested);
        QSignalSpy settings(&panel, &MenuPanel::openSettingsRequested);
        panel.openSettings();
        QCOMPARE(close.count(), 1);
        QCOMPARE(settings.count(), 1);

        TimeEntry entry = s.put(QStringLiteral("r"), noon - 3600, noon - 1800);
        panel.reveal(entry);
        // The spies count from their creation, so this is the second close, after the one from
        // openSettings().
        QCOMPARE(close.count(), 2);
        QCOMPARE(main.count(), 1);
        QVERIFY(s.model->calendarReveal());
        QCOMPARE(s.model->calendarReveal()->entryId, QStringLiteral("r"));
        QCOMPARE(s.model->calendarReveal()->day, s.model->days().dayKey(entry.startAt));
    }
};

QTEST_MAIN(MenuPanelTest)
#include "tst_menu_panel.moc"
