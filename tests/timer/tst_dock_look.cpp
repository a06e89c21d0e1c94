// The timer dock's look: in a narrow window the summary's project line is
// cut with "…" after a whole word, the project before its client, shows
// whole in its tooltip, and the start time beside it is never cut; where no
// compositor blends its glass, nothing behind it shows through; the
// figure's ground follows a live change of scheme.
#include "TimerWindows.h"

#include "timer/TimerDock.h"
#include "timer/TimerKit.h"

#include "controls/ElapsedField.h"
#include "controls/Theme.h"

#include <QLineEdit>

using namespace timerTest;

namespace {

// Counts the paints a widget receives.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class DockLookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void theSummaryElidesWithAnEllipsis()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerDock dock(s.model.get(), &s.undo);
        // The dock of the narrowest main window.
        dock.resize(700, TimerDock::dockHeight);
        QVERIFY(showActive(dock));
        s.model->startTimer(draftFor(QStringLiteral("Checkout flow"), QStringLiteral("p-web")), noon);
        RunningSummaryButton *summary = dock.summaryButton();
        QTRY_VERIFY(summary->isVisible());
        const QString project = QStringLiteral("Website \u00B7 Globex");
        QCOMPARE(summary->summary().projectLabel, project);

        // Less room than the line needs: the narrowest dock.
        dock.resize(dock.minimumSizeHint().width(), TimerDock::dockHeight);
        ToneLabel *line = summary->projectLabel();
        QTRY_VERIFY(line->text() != project);
        QVERIFY2(line->text().endsWith(QChar(0x2026)), qPrintable(line->text()));
        QVERIFY2(project.startsWith(line->text().chopped(1)), qPrintable(line->text()));
        QVERIFY(line->width() >= line->fontMetrics().horizontalAdvance(line->text()));
        // The whole line in the tooltip.
        QVERIFY2(line->toolTip().contains(project), qPrintable(line->toolTip()));
        // The start time is whole, right after the shown project.
        ToneLabel *since = summary->sinceLabel();
        QCOMPARE(since->text(), summary->summary().since);
        QTRY_VERIFY(since->width() >= since->fontMetrics().horizontalAdvance(since->text()));
        QTRY_VERIFY(since->geometry().left() - line->geometry().right() <= 8);

        // Room again: the whole line, and the button's own tooltip.
        dock.resize(1100, TimerDock::dockHeight);
        QTRY_COMPARE(line->text(), project);
        QVERIFY(line->toolTip().isEmpty());
    }

    void theDockIsOpaqueWithoutACompositor()
    {
        // Offscreen there is no compositor, as in many plain X sessions.
        EditSession s;
        QVERIFY(s.start());
        QWidget behind;
        QPalette red = behind.palette();
        red.setColor(QPalette::Window, Qt::red);
        behind.setPalette(red);
        behind.setAutoFillBackground(true);
        behind.resize(800, 120);
        auto *dock = new TimerDock(s.model.get(), &s.undo, {}, &behind);
        dock->setGeometry(20, 20, 760, TimerDock::dockHeight);
        behind.show();
        QVERIFY(QTest::qWaitForWindowExposed(&behind));
        const QImage image = behind.grab().toImage();
        // Inside the rounded card, between the button and the figure.
        const QColor inside = image.pixelColor(20 + 380, 20 + 4);
        QVERIFY2(inside.red() - inside.green() < 10, qPrintable(inside.name()));
    }

    // The clock's tick repaints the running figure alone, not what lies
    // beneath the dock: an opaque dock lets the figure paint its own ground.
    void theTickRepaintsTheFigureAlone_data()
    {
        QTest::addColumn<std::optional<QString>>("project");
        QTest::newRow("no project") << std::optional<QString>();
        // Billed: the money earned moves with the clock too.
        QTest::newRow("earning") << std::optional<QString>(QStringLiteral("p-web"));
    }

    void theTickRepaintsTheFigureAlone()
    {
        QFETCH(std::optional<QString>, project);
        EditSession s;
        QVERIFY(s.start());
        QWidget behind;
        behind.resize(800, 120);
        auto *dock = new TimerDock(s.model.get(), &s.undo, {}, &behind);
        dock->setGeometry(20, 20, 760, TimerDock::dockHeight);
        QVERIFY(showActive(behind));
        s.model->startTimer(draftFor(QStringLiteral("Checkout flow"), project), noon);
        QTRY_VERIFY(dock->summaryButton()->isVisible());
        ElapsedField *field = dock->findChild<ElapsedField *>();
        QLineEdit *figure = field->lineEdit();
        // The figure at rest, as it is while the person works elsewhere.
        behind.setFocusPolicy(Qt::StrongFocus);
        behind.setFocus();
        QTRY_VERIFY(!figure->hasFocus());
        PaintCount underneath;
        PaintCount figurePaints;
        behind.installEventFilter(&underneath);
        figure->installEventFilter(&figurePaints);
        // What starting the timer set off may still be painting during the
        // first ticks; a tick that paints the figure and nothing beneath it
        // is what is looked for, each tick the same without the opaque ground.
        bool alone = false;
        for (int i = 0; i < 5 && !alone; ++i) {
            underneath.paints = 0;
            figurePaints.paints = 0;
            const QString before = field->shownText();
            QVERIFY(tick(s, 1));
            QTRY_VERIFY(field->shownText() != before);
            QTRY_VERIFY(figurePaints.paints > 0);
            alone = underneath.paints == 0;
        }
        QVERIFY(alone);
    }

    // A running figure on an opaque dock paints its own ground: a switch of
    // scheme while it shows gives it the new surface, both ways, so the
    // digits never stand white on white or black on black.
    void theFigureFollowsALiveSchemeSwitch()
    {
        Theme &theme = Theme::instance();
        theme.setAppearance(Appearance::light);
        EditSession s;
        QVERIFY(s.start());
        QWidget behind;
        behind.resize(800, 120);
        auto *dock = new TimerDock(s.model.get(), &s.undo, {}, &behind);
        dock->setGeometry(20, 20, 760, TimerDock::dockHeight);
        QVERIFY(showActive(behind));
        s.model->startTimer(draftFor(QStringLiteral("Checkout flow"), std::nullopt), noon);
        QTRY_VERIFY(dock->summaryButton()->isVisible());
        ElapsedField *field = dock->findChild<ElapsedField *>();
        QLineEdit *figure = field->lineEdit();
        behind.setFocusPolicy(Qt::StrongFocus);
        behind.setFocus();
        QTRY_VERIFY(!figure->hasFocus());
        QVERIFY(tick(s, 3));
        QTRY_COMPARE(field->shownText(), QStringLiteral("0:00:03"));
        // Inside the figure's line, right of its digits, clear of the well's corners.
        const QRect line(figure->mapTo(&behind, QPoint(0, 0)), figure->size());
        const QPoint ground(line.right() - 3, line.center().y());
        const auto groundColor = [&] { return behind.grab().toImage().pixelColor(ground).rgb(); };
        QTRY_COMPARE(groundColor(), colorOf(palette::surface, ColorScheme::Light).rgb());

        for (const ColorScheme scheme : {ColorScheme::Dark, ColorScheme::Light}) {
            theme.setAppearance(scheme == ColorScheme::Dark ? Appearance::dark : Appearance::light);
            QVERIFY(tick(s, 1));
            QTRY_COMPARE(groundColor(), colorOf(palette::surface, scheme).rgb());
            // The digits stand out from it.
            const QImage image = behind.grab().toImage();
            const QColor surface = colorOf(palette::surface, scheme);
            bool digits = false;
            for (int x = line.left(); x < ground.x() && !digits; ++x) {
                const QColor c = image.pixelColor(x, line.center().y());
                digits = std::abs(c.lightness() - surface.lightness()) > 100;
            }
            QVERIFY2(digits, scheme == ColorScheme::Dark ? "dark" : "light");
        }
    }
};

QTEST_MAIN(DockLookTest)
#include "tst_dock_look.moc"
