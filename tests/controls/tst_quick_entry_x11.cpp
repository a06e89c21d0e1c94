// The quick-entry field's suggestion panel on a real X display, driven by
// real key presses and pointer clicks (XTest): typing goes on reaching the
// field while the panel shows, a click on a row accepts it at once, also
// when the field sits in a popover (which stays open), a click outside
// closes only the panel, a click on a button closes the panel and presses
// the button, Escape hides the list before it closes the popover, and the
// panel goes above a field near the screen's bottom.

#include "controls/Popover.h"
#include "controls/QuickEntryInput.h"
#include "controls/SuggestionPanel.h"
#include "model/EditFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "support/XTestInput.h"

namespace {

const QString escape = QStringLiteral("\x1b");
const QString down = QStringLiteral("\x1f");
const QString enter = QStringLiteral("\n");

// A window at `geometry` with a popover that holds a quick-entry field, or
// with the field in the window itself.
struct Host {
    QWidget window;
    Popover *popover = nullptr;
    QuickEntryInput *field = nullptr;
    QPushButton *button = new QPushButton(QStringLiteral("Act"));
    int clicks = 0;

    Host(AppModel *model, bool inPopover, QRect geometry = QRect(100, 100, 600, 400))
    {
        window.setGeometry(geometry);
        field = new QuickEntryInput(model);
        field->setFixedWidth(280);
        if (inPopover) {
            popover = new Popover(&window);
            auto *content = new QWidget;
            auto *layout = new QVBoxLayout(content);
            layout->setContentsMargins(12, 12, 12, 12);
            // The button beside the field, clear of the list that hangs below it.
            auto *row = new QHBoxLayout;
            row->addWidget(field);
            row->addWidget(button);
            layout->addLayout(row);
            popover->setContent(content);
        } else {
            auto *layout = new QVBoxLayout(&window);
            auto *row = new QHBoxLayout;
            row->addWidget(field);
            row->addWidget(button);
            row->addStretch(1);
            layout->addLayout(row);
            layout->addStretch(1);
        }
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }

    bool show()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        if (popover) {
            field->setFocus();
            popover->open(QRect(window.mapToGlobal(QPoint(20, 20)), QSize(80, 24)), Popover::Edge::bottom);
            if (!QTest::qWaitForWindowExposed(popover))
                return false;
        } else {
            field->setFocus();
        }
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == field; });
    }

    SuggestionPanel *panel() const { return field->panel(); }
};

} // namespace

class QuickEntryX11Test : public QObject {
    Q_OBJECT

    EditSession s;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        if (!xtest::available())
            QSKIP("needs an X display with the XTest extension");
        QVERIFY(s.start());
        QVERIFY(s.model->isOnline());
    }

    void aClickOnARowAcceptsItInsideAPopover()
    {
        s.model->setQuickEntryPins({});
        Host host(s.model.get(), true);
        QVERIFY(host.show());

        xtest::type(QStringLiteral("fix @"));
        QTRY_VERIFY(host.panel()->isVisible());
        QCOMPARE(host.field->text(), QStringLiteral("fix @"));
        // Internal, then Website: by name while nothing follows the "@".
        QCOMPARE(host.field->options().size(), size_t(2));
        QCOMPARE(host.field->options()[1].project()->project.id, QStringLiteral("p-web"));
        // Hangs 6 points under the field, where the word begins, less 10.
        const QRect field(host.field->mapToGlobal(QPoint(0, 0)), host.field->size());
        QTRY_COMPARE(host.panel()->list()->mapToGlobal(QPoint(0, 0)).y(), field.bottom() + 1 + 6);

        // Typing goes on reaching the field while the panel shows.
        xtest::type(QStringLiteral("in"));
        QTRY_COMPARE(host.field->text(), QStringLiteral("fix @in"));
        QTRY_COMPARE(host.field->options().size(), size_t(1)); // Internal
        xtest::type(QStringLiteral("\b\b")); // Backspace
        QTRY_COMPARE(host.field->options().size(), size_t(2));

        QTRY_VERIFY(!host.panel()->list()->rowRect(1).isEmpty());
        xtest::click(host.panel()->list()->rowRect(1).center());
        QTRY_COMPARE(host.field->text(), QStringLiteral("fix @website "));
        QVERIFY(host.popover->isVisible());
        QTRY_VERIFY(!host.panel()->isVisible());
        QCOMPARE(s.model->quickEntryPins().value(QStringLiteral("website")), QStringLiteral("p-web"));
        // The field kept the keyboard.
        xtest::type(QStringLiteral("now"));
        QTRY_COMPARE(host.field->text(), QStringLiteral("fix @website now"));
        QVERIFY(host.popover->isVisible());
    }

    void escapeHidesTheListThenClosesThePopover()
    {
        Host host(s.model.get(), true);
        QVERIFY(host.show());
        xtest::type(QStringLiteral("#"));
        QTRY_VERIFY(host.panel()->isVisible());
        xtest::type(escape);
        QTRY_VERIFY(!host.panel()->isVisible());
        QVERIFY(host.popover->isVisible());
        QCOMPARE(host.field->text(), QStringLiteral("#"));
        // Typing on inside that word keeps the list hidden.
        xtest::type(QStringLiteral("u"));
        QTRY_COMPARE(host.field->token().value_or(Typeahead::ActiveToken {}).query, QStringLiteral("u"));
        QVERIFY(!host.field->suggestionsShown());
        QVERIFY(!host.panel()->isVisible());
        xtest::type(escape);
        QTRY_VERIFY(!host.popover->isVisible());
        QVERIFY(host.window.isVisible());
    }

    void aClickOutsideClosesOnlyThePanel()
    {
        Host host(s.model.get(), true);
        QVERIFY(host.show());
        QSignalSpy submitted(host.field, &QuickEntryInput::submitted);
        xtest::type(QStringLiteral("@"));
        QTRY_VERIFY(host.panel()->isVisible());
        const QPoint outside = host.window.mapToGlobal(QPoint(560, 360));
        xtest::click(outside);
        QTRY_VERIFY(!host.panel()->isVisible());
        QVERIFY(host.popover->isVisible());
        // That word's list stays closed: Return submits the line again.
        xtest::type(enter);
        QTRY_COMPARE(submitted.count(), 1);
        QCOMPARE(host.field->text(), QStringLiteral("@"));
        xtest::click(outside);
        QTRY_VERIFY(!host.popover->isVisible());
    }

    void aClickOnAButtonClosesThePanelAndPressesIt_data()
    {
        QTest::addColumn<bool>("inPopover");
        QTest::newRow("in a window") << false;
        QTest::newRow("in a popover") << true;
    }

    void aClickOnAButtonClosesThePanelAndPressesIt()
    {
        QFETCH(bool, inPopover);
        Host host(s.model.get(), inPopover);
        QVERIFY(host.show());
        xtest::type(QStringLiteral("@"));
        QTRY_VERIFY(host.panel()->isVisible());
        const QPoint button = host.button->mapToGlobal(host.button->rect().center());
        QVERIFY(!host.panel()->geometry().contains(button));
        xtest::click(button);
        QTRY_VERIFY(!host.panel()->isVisible());
        QTRY_COMPARE(host.clicks, 1);
        if (inPopover)
            QVERIFY(host.popover->isVisible());
    }

    void keysReachAFieldInAWindowThroughThePanel()
    {
        Host host(s.model.get(), false);
        QVERIFY(host.show());
        QSignalSpy submitted(host.field, &QuickEntryInput::submitted);
        xtest::type(QStringLiteral("fix @"));
        QTRY_VERIFY(host.panel()->isVisible());
        xtest::type(down);
        QTRY_COMPARE(host.field->highlight(), 1);
        xtest::type(enter);
        QTRY_COMPARE(host.field->text(), QStringLiteral("fix @website "));
        QCOMPARE(submitted.count(), 0);
        QTRY_VERIFY(!host.panel()->isVisible());
        QCOMPARE(QApplication::focusWidget(), host.field);
        xtest::type(enter);
        QTRY_COMPARE(submitted.count(), 1);
    }

    void nearTheBottomThePanelGoesAbove()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        Host host(s.model.get(), false, QRect(screen.left() + 40, screen.bottom() - 80, 400, 60));
        QVERIFY(host.show());
        xtest::type(QStringLiteral("@"));
        QTRY_VERIFY(host.panel()->isVisible());
        const QRect field(host.field->mapToGlobal(QPoint(0, 0)), host.field->size());
        const QRect list(host.panel()->list()->mapToGlobal(QPoint(0, 0)), host.panel()->list()->size());
        QTRY_COMPARE(host.panel()->list()->mapToGlobal(QPoint(0, 0)).y() + list.height(), field.top() - 6);
        QVERIFY(list.left() >= screen.left() + 4);
    }
};

QTEST_MAIN(QuickEntryX11Test)
#include "tst_quick_entry_x11.moc"

