// Popovers on a real X display, driven by real pointer and key events
// (XTest): an outside click closes only the innermost of two nested
// popovers and is used up by it; Escape closes the innermost popover and
// never the window beneath.

#include "controls/Glass.h"
#include "controls/Popover.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "support/XTestInput.h"

namespace {

// A dialog (which Escape would close) with a button to open the outer
// popover and a button elsewhere that counts the clicks reaching it.
struct Host {
    QDialog window;
    QPushButton *opener = new QPushButton(QStringLiteral("Open"), &window);
    QPushButton *behind = new QPushButton(QStringLiteral("Behind"), &window);
    int behindClicks = 0;
    Popover *outer = new Popover(&window);
    QPushButton *innerOpener = new QPushButton(QStringLiteral("More"));
    Popover *inner = nullptr;

    Host()
    {
        window.setGeometry(100, 100, 500, 400);
        opener->setGeometry(20, 20, 80, 28);
        behind->setGeometry(380, 330, 100, 40);
        QObject::connect(behind, &QPushButton::clicked, [this] { ++behindClicks; });
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->addWidget(innerOpener);
        content->setFixedSize(160, 60);
        outer->setContent(content);
        inner = new Popover(content);
        auto *innerContent = new QWidget;
        innerContent->setFixedSize(120, 40);
        inner->setContent(innerContent);
    }

    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    bool openOuter()
    {
        outer->open(opener, Popover::Edge::bottom);
        return QTest::qWaitForWindowExposed(outer)
            && QTest::qWaitFor([&] { return QApplication::activePopupWidget() == outer; });
    }
    bool openInner()
    {
        inner->open(innerOpener, Popover::Edge::trailing);
        return QTest::qWaitForWindowExposed(inner)
            && QTest::qWaitFor([&] { return QApplication::activePopupWidget() == inner; });
    }
    QPoint outside() const { return behind->mapToGlobal(behind->rect().center()); }
};

} // namespace

class PopoverX11Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        if (!xtest::available())
            QSKIP("needs an X display with the XTEST extension");
    }

    void outsideClickClosesTheInnermostOnly()
    {
        Host h;
        QVERIFY(h.show());
        QVERIFY(h.openOuter());
        QVERIFY(h.openInner());
        QVERIFY(!h.outer->geometry().contains(h.outside()) && !h.inner->geometry().contains(h.outside()));

        xtest::click(h.outside());
        QTRY_VERIFY(!h.inner->isVisible());
        QTRY_COMPARE(QApplication::activePopupWidget(), h.outer);
        QTest::qWait(100);
        QVERIFY(h.outer->isVisible());
        QCOMPARE(h.behindClicks, 0); // used up by the inner popover

        xtest::click(h.outside());
        QTRY_VERIFY(!h.outer->isVisible());
        QTest::qWait(100);
        QCOMPARE(h.behindClicks, 0); // used up by the outer one
        QVERIFY(h.window.isVisible());

        xtest::click(h.outside());
        QTRY_COMPARE(h.behindClicks, 1); // with nothing open, the click reaches the button
    }

    void escapeClosesTheInnermostNeverTheWindow()
    {
        Host h;
        QVERIFY(h.show());
        QVERIFY(h.openOuter());
        QVERIFY(h.openInner());

        xtest::pressEscape();
        QTRY_VERIFY(!h.inner->isVisible());
        QTest::qWait(100);
        QVERIFY(h.outer->isVisible());

        xtest::pressEscape();
        QTRY_VERIFY(!h.outer->isVisible());
        QTest::qWait(100);
        QVERIFY(h.window.isVisible());

        // The same key with no popover open does close the dialog.
        QTRY_VERIFY(h.window.isActiveWindow());
        xtest::pressEscape();
        QTRY_VERIFY(!h.window.isVisible());
    }

    void withoutACompositorTheCardIsMasked()
    {
        // Bare Xvfb runs no compositing manager: no see-through corners, a rounded mask instead.
        QVERIFY(!compositorRunning());
        Host h;
        QVERIFY(h.show());
        QVERIFY(h.openOuter());
        QVERIFY(!h.outer->testAttribute(Qt::WA_TranslucentBackground));
        const QRegion mask = h.outer->mask();
        QVERIFY(!mask.isEmpty());
        QVERIFY(!mask.contains(QPoint(0, Popover::arrowDepth))); // the card's rounded corner
        QVERIFY(mask.contains(QPoint(h.outer->width() / 2, h.outer->height() / 2)));
        QVERIFY(!mask.contains(QPoint(2, 2))); // beside the arrow
    }

    void closedReportsOnce()
    {
        Host h;
        QVERIFY(h.show());
        int closed = 0;
        connect(h.outer, &Popover::closed, [&] { ++closed; });
        QVERIFY(h.openOuter());
        xtest::pressEscape();
        QTRY_COMPARE(closed, 1);
        QVERIFY(h.openOuter());
        h.outer->close();
        QCOMPARE(closed, 2);
    }
};

QTEST_MAIN(PopoverX11Test)
#include "tst_popover_x11.moc"

