// Popovers on a real X display, driven by real pointer and key events
// (XTest): an outside click closes only the innermost of two nested
// popovers, and goes on to what it lands on (a button of the window, or of
// the popover beneath), except on the popover's anchor; Escape closes the
// innermost popover and never the window beneath; whatever closes a
// popover, the field typed in commits first, once, and Escape in the field
// still throws the typing away.

#include "controls/CommitField.h"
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
    QPushButton *inOuter = new QPushButton(QStringLiteral("Act"));
    int inOuterClicks = 0;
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
        layout->addWidget(inOuter);
        QObject::connect(inOuter, &QPushButton::clicked, [this] { ++inOuterClicks; });
        content->setFixedSize(180, 130);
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

        // The last popover closes and the click goes on to the button it landed on.
        xtest::click(h.outside());
        QTRY_VERIFY(!h.outer->isVisible());
        QTRY_COMPARE(h.behindClicks, 1);
        QVERIFY(h.window.isVisible());

        xtest::click(h.outside());
        QTRY_COMPARE(h.behindClicks, 2);
    }

    void aClickInThePopoverBeneathGoesOnToIt()
    {
        Host h;
        QVERIFY(h.show());
        QVERIFY(h.openOuter());
        QVERIFY(h.openInner());
        const QPoint act = h.inOuter->mapToGlobal(h.inOuter->rect().center());
        QVERIFY(!h.inner->geometry().contains(act));
        xtest::click(act);
        QTRY_VERIFY(!h.inner->isVisible());
        QTRY_COMPARE(h.inOuterClicks, 1);
        QVERIFY(h.outer->isVisible());
        QCOMPARE(h.behindClicks, 0);
    }

    void aClickOnTheAnchorOnlyCloses()
    {
        // The opener toggles its popover: the click that closes it must not open it again.
        Host h;
        int opened = 0;
        connect(h.opener, &QPushButton::clicked, [&] {
            ++opened;
            if (h.outer->isVisible())
                h.outer->close();
            else
                h.outer->open(h.opener, Popover::Edge::bottom);
        });
        QVERIFY(h.show());
        const QPoint opener = h.opener->mapToGlobal(h.opener->rect().center());
        xtest::click(opener);
        QTRY_VERIFY(h.outer->isVisible());
        QTRY_COMPARE(QApplication::activePopupWidget(), h.outer);
        xtest::click(opener);
        QTRY_VERIFY(!h.outer->isVisible());
        QTest::qWait(150);
        QVERIFY(!h.outer->isVisible());
        QCOMPARE(opened, 1);
    }

    void closingCommitsTheFieldBeingTypedOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("outside click") << "click";
        QTest::newRow("Return, then an outside click") << "return";
        QTest::newRow("the host hides") << "hide";
        QTest::newRow("close()") << "close";
    }

    void closingCommitsTheFieldBeingTypedOnce()
    {
        QFETCH(QString, how);
        Host h;
        auto *field = new CommitField;
        field->setValue(QStringLiteral("old"));
        QStringList commits;
        field->setCommit([&](const QString &text) {
            commits << text;
            return true;
        });
        h.outer->content()->layout()->addWidget(field);
        QVERIFY(h.show());
        QVERIFY(h.openOuter());
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        xtest::type(QStringLiteral("new"));
        QTRY_COMPARE(field->text(), QStringLiteral("new"));
        QVERIFY(commits.isEmpty());
        if (how == QStringLiteral("click")) {
            xtest::click(h.outside());
        } else if (how == QStringLiteral("return")) {
            xtest::type(QStringLiteral("\n"));
            QTRY_COMPARE(commits, QStringList {"new"});
            xtest::click(h.outside());
        } else if (how == QStringLiteral("hide")) {
            h.window.hide();
        } else {
            h.outer->close();
        }
        QTRY_VERIFY(!h.outer->isVisible());
        QCOMPARE(commits, QStringList {"new"});
        QTest::qWait(100);
        QCOMPARE(commits, QStringList {"new"});
    }

    void escapeInTheFieldStillThrowsTheTypingAway()
    {
        Host h;
        auto *field = new CommitField;
        field->setValue(QStringLiteral("old"));
        int commits = 0;
        field->setCommit([&](const QString &) { return ++commits, true; });
        h.outer->content()->layout()->addWidget(field);
        QVERIFY(h.show());
        QVERIFY(h.openOuter());
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        xtest::type(QStringLiteral("new"));
        QTRY_COMPARE(field->text(), QStringLiteral("new"));
        xtest::pressEscape();
        QTRY_COMPARE(field->text(), QStringLiteral("old"));
        QVERIFY(h.outer->isVisible());
        xtest::pressEscape();
        QTRY_VERIFY(!h.outer->isVisible());
        QCOMPARE(commits, 0);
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

