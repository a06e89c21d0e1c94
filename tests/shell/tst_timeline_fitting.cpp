// When the day timeline is shown: the widths that squeeze it and bring it
// back, the button and its shortcut, the splitter's own closes told from the
// person's, the calendar, and the settle delay of the width check.

#include "shell/ShellSettings.h"
#include "shell/TimelineFitter.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TimelineFittingTest : public QObject {
    Q_OBJECT

private slots:
    void widthsSqueezeAndBringBack_data()
    {
        // Widths in turn, each checked; the state after each: S shown, Q squeezed.
        QTest::addColumn<QList<double>>("widths");
        QTest::addColumn<QString>("states");
        QTest::newRow("narrow, then wide") << QList<double> {1200, 750.5, 900, 1029.5, 1030} << "SQQQS";
        QTest::newRow("the band between changes nothing") << QList<double> {751, 1029, 760} << "SSS";
        QTest::newRow("at the detail's minimum") << QList<double> {750} << "Q";
    }
    void widthsSqueezeAndBringBack()
    {
        QFETCH(QList<double>, widths);
        QFETCH(QString, states);
        TimelineFitting f;
        QString seen;
        qint64 now = 0;
        for (double w : widths) {
            f.widthChanged(w);
            f.fit(now += 1000);
            seen += f.timelineSqueezed ? u'Q' : u'S';
            QVERIFY(!f.timelineHidden);
        }
        QCOMPARE(seen, states);
    }

    void theButtonAndItsShortcut()
    {
        TimelineFitting f;
        f.widthChanged(1200);
        QCOMPARE(f.buttonText(), QStringLiteral("Hide Timeline"));
        QCOMPARE(f.helpText(), QStringLiteral("Hide the day timeline (Ctrl+Alt+I)"));
        QVERIFY(f.buttonEnabled());
        f.toggle(0);
        QVERIFY(f.timelineHidden && !f.showsTimeline());
        QCOMPARE(f.buttonText(), QStringLiteral("Show Timeline"));
        QCOMPARE(f.helpText(), QStringLiteral("Show the day timeline (Ctrl+Alt+I)"));
        // A hidden timeline is not squeezed by a narrow width.
        f.widthChanged(700);
        QVERIFY(!f.fit(100));
        QVERIFY(!f.timelineSqueezed);

        // Shown again at 1009: straight to squeezed; at 1010: shown.
        f.widthChanged(1009);
        f.toggle(200);
        QVERIFY(!f.timelineHidden && f.timelineSqueezed);
        QVERIFY(!f.buttonEnabled());
        QCOMPARE(f.buttonText(), QStringLiteral("Show Timeline"));
        QCOMPARE(f.helpText(), QStringLiteral("The day timeline comes back when the window is wider"));
        TimelineFitting g;
        g.timelineHidden = true;
        g.widthChanged(1010);
        g.toggle(0);
        QVERIFY(g.showsTimeline());
    }

    void theSplittersOwnClosesAreNotThePersons()
    {
        TimelineFitting f;
        f.widthChanged(1200);
        // Closing long after the last change: the person dragged it shut.
        QVERIFY(f.setPresented(false, 5000));
        QVERIFY(f.timelineHidden);

        TimelineFitting g;
        g.widthChanged(1200);
        g.setSection(MainSection::Week, 10000);
        QVERIFY(!g.setPresented(false, 10800)); // within 0.8 s of the section change
        QVERIFY(g.setPresented(false, 10801));

        TimelineFitting h;
        h.widthChanged(700);
        h.fit(20000);
        QVERIFY(!h.setPresented(false, 30000)); // squeezed: not presented anyway
        QVERIFY(!h.timelineHidden);
        h.widthChanged(1100);
        h.fit(31000);
        QVERIFY(!h.setPresented(false, 31500)); // the splitter catching up with the return
        QVERIFY(!h.setPresented(true, 40000)); // opening is never a choice
        QVERIFY(h.showsTimeline());
    }

    void theCalendarNeverShowsIt()
    {
        TimelineFitting f;
        f.widthChanged(1200);
        f.setSection(MainSection::Calendar, 0);
        QVERIFY(!f.showsTimeline());
        QVERIFY(!f.buttonEnabled());
        QCOMPARE(f.helpText(), QStringLiteral("The calendar shows the week's timeline"));
        QVERIFY(!f.setPresented(false, 5000));
        f.setSection(MainSection::Day, 6000);
        QVERIFY(f.showsTimeline());
    }

    void theFitterWaitsForTheWidthToSettleAndKeepsTheChoice()
    {
        QTemporaryDir dir;
        auto settings = std::make_shared<QSettings>(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        qint64 now = 0;
        {
            TimelineFitter fitter(settings, MainSection::Week, [&] { return now; });
            QSignalSpy changed(&fitter, &TimelineFitter::changed);
            fitter.widthChanged(700);
            QVERIFY(!fitter.state().timelineSqueezed); // not before it settles
            QTRY_VERIFY(fitter.state().timelineSqueezed);
            fitter.widthChanged(1100);
            QVERIFY(fitter.state().timelineSqueezed);
            QTRY_VERIFY(!fitter.state().timelineSqueezed);

            now = 5000;
            const int before = changed.count();
            fitter.toggle();
            QVERIFY(fitter.state().timelineHidden);
            QCOMPARE(changed.count(), before + 1);
        }
        QCOMPARE(settings->value(ShellSettings::timelineHidden).toBool(), true);
        // A new window starts hidden.
        TimelineFitter again(settings, MainSection::Day, [&] { return now; });
        QVERIFY(again.state().timelineHidden);
        again.widthChanged(1200);
        again.toggle();
        QCOMPARE(settings->value(ShellSettings::timelineHidden).toBool(), false);
    }
};

QTEST_GUILESS_MAIN(TimelineFittingTest)
#include "tst_timeline_fitting.moc"
