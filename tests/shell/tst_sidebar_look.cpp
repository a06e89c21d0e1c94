// The main window's sidebar in its smallest size: start-again rows whose
// titles wrap to two lines keep their whole height (the list scrolls
// rather than squeezing them).

#include "shell/MainWindow.h"
#include "timer/StartAgainList.h"

#include "model/EditFixture.h"

#include <QScrollArea>

class SidebarLookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void wrappedTitlesKeepTheirSecondLine()
    {
        EditSession s;
        QVERIFY(s.start());
        for (int i = 0; i < 8; ++i) {
            s.put(QStringLiteral("e%1").arg(i), noon - (10 - i) * 3600, noon - (10 - i) * 3600 + 1800,
                QStringLiteral("Review the onboarding checklist with the new hires, part %1").arg(i + 1));
        }
        QTRY_VERIFY(s.model->recents().size() >= 8);
        MainWindow window(s.model.get(), s.model->environment().settings);
        window.resize(MainWindow::minimumSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *list = window.findChild<StartAgainList *>();
        QVERIFY(list);
        QTRY_COMPARE(int(list->rows().size()), 8);
        QTest::qWait(50);
        for (StartAgainRowView *row : list->rows()) {
            QVERIFY(row->hasHeightForWidth());
            QVERIFY2(row->height() >= row->heightForWidth(row->width()),
                qPrintable(QStringLiteral("%1 < %2").arg(row->height()).arg(row->heightForWidth(row->width()))));
        }
        // The rows that do not fit are reached by scrolling.
        auto *area = window.findChild<QScrollArea *>(QStringLiteral("startAgain"));
        QVERIFY(area);
        QVERIFY(area->widget()->height() > area->viewport()->height());
    }
};

QTEST_MAIN(SidebarLookTest)
#include "tst_sidebar_look.moc"
