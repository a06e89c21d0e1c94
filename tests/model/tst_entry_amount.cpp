// What one entry is worth so far, with the organization's rounding down off
// and on, and the colour that marks an entry's project.
#include "EditFixture.h"

// Each test, and each data row, starts its own EditSession, so a change to the server's
// organization or projects never reaches the next one.
class ModelEntryAmountTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void amountSoFar_data()
    {
        QTest::addColumn<qint64>("start"); // relative to now
        QTest::addColumn<qint64>("length"); // -1: running
        QTest::addColumn<bool>("billable");
        QTest::addColumn<qint64>("rate"); // -1: none
        QTest::addColumn<qint64>("nearest");
        QTest::addColumn<qint64>("roundedDown");

        // 5400 s are 1.5 hours, so 1.5 * 10000 = 15000 cents exactly and rounding changes nothing.
        QTest::newRow("90 minutes at 100.00")
            << qint64(-7200) << qint64(5400) << true << qint64(10000) << qint64(15000) << qint64(15000);
        // 1.5 * 3333 = 4999.5 cents: the half goes up to 5000 by default and is cut to 4999 when
        // rounding down.
        QTest::newRow("half a cent") << qint64(-7200) << qint64(5400) << true << qint64(3333) << qint64(5000)
                                     << qint64(4999);
        QTest::newRow("not billable") << qint64(-7200) << qint64(5400) << false << qint64(10000) << qint64(0)
                                      << qint64(0);
        QTest::newRow("no rate") << qint64(-7200) << qint64(5400) << true << qint64(-1) << qint64(0) << qint64(0);
        // Without an end the time runs to the stopped clock: half an hour at 3333 is 1666.5 cents.
        QTest::newRow("running, up to now")
            << qint64(-1800) << qint64(-1) << true << qint64(3333) << qint64(1667) << qint64(1666);
        // A start ten minutes ahead gives a negative duration, which is worth 0 and not a negative
        // amount.
        QTest::newRow("running, starts later")
            << qint64(600) << qint64(-1) << true << qint64(10000) << qint64(0) << qint64(0);
        QTest::newRow("end before start")
            << qint64(0) << qint64(-60) << true << qint64(10000) << qint64(0) << qint64(0);
    }

    void amountSoFar()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(bool, billable);
        QFETCH(qint64, rate);
        QFETCH(qint64, nearest);
        QFETCH(qint64, roundedDown);
        EditSession s;
        QVERIFY(s.start());
        // The session's clock stands at noon plus 0.25 s; now() has to give the whole second, or
        // the running rows would be off.
        QCOMPARE(s.model->now(), noon);

        TimeEntry e;
        e.startAt = noon + start;
        // Leaving endAt unset is what makes the entry running.
        if (length != -1)
            e.endAt = e.startAt + length;
        e.billable = billable;
        if (rate >= 0)
            e.rateCents = rate;
        e.currency = QStringLiteral("USD");
        QVERIFY(!s.model->roundAmountsDown());
        QCOMPARE(s.model->amountCents(e), nearest);

        // The model learns the setting only through a sync, so it is changed on the server and
        // then waited for. The entry itself stays the same, which leaves the rounding as the only
        // difference between the two amounts.
        Organization org = s.h.server.organization(s.account.orgId);
        org.roundAmountsDown = true;
        s.h.server.setOrganization(org);
        s.model->requestSync();
        QTRY_VERIFY(s.model->roundAmountsDown());
        QCOMPARE(s.model->amountCents(e), roundedDown);
    }

    void projectColour()
    {
        EditSession s;
        QVERIFY(s.start());
        const QColor grey
            = QColor::fromRgbF(float(palette::grey.red), float(palette::grey.green), float(palette::grey.blue));
        for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            // This blue is readable in both schemes and must come back unchanged.
            QCOMPARE(s.model->projectColor(QStringLiteral("p-web"), scheme).name(), QStringLiteral("#1f6feb"));
            QCOMPARE(s.model->projectColor(QStringLiteral("p-int"), scheme), grey); // "zz" is no colour
            QCOMPARE(s.model->projectColor(QStringLiteral("p-none"), scheme), grey);
            QCOMPARE(s.model->projectColor(std::nullopt, scheme), grey);
        }

        // A deleted project still has its colour; a very dark one adapts.
        Project old = s.model->catalog().projects.value(QStringLiteral("p-old"));
        // Black is the extreme case for the dark scheme. The project is a copy from the catalog,
        // so only its colour differs when it is put back.
        old.color = QStringLiteral("#000000");
        s.h.server.putProject(s.account.orgId, old);
        s.model->requestSync();
        QTRY_COMPARE(s.model->catalog().projects.value(QStringLiteral("p-old")).color, QStringLiteral("#000000"));
        const QColor light = s.model->projectColor(QStringLiteral("p-old"), ColorScheme::Light);
        const QColor dark = s.model->projectColor(QStringLiteral("p-old"), ColorScheme::Dark);
        // Different results show that the colour was adapted to the scheme; comparing with grey
        // rules out the fallback for a missing or invalid colour.
        QVERIFY(light != grey && dark != grey && light != dark);
        QVERIFY(dark.lightness() > light.lightness());
    }
};

// QColor works without a GUI application, so the core one is enough.
QTEST_GUILESS_MAIN(ModelEntryAmountTest)
#include "tst_entry_amount.moc"
