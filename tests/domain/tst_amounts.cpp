/*
 * Checks how billable time becomes money per currency and how that money is written. Entries go
 * through Amounts::totals, which works out seconds times an hourly rate in cents and groups by
 * currency; adding merges two results, and formatted turns one into text by way of the same rules
 * as formatMoney. The tables pin down rounding, negative values and the ends of the qint64 range.
 * A currency whose total is zero is left out of the result, so an empty Amounts stands for
 * "nothing to bill".
 */
#include "domain/Amounts.h"

#include <QTest>

#include <limits>

namespace {

// The rate is in cents per hour, so 3600 seconds give the rate itself. A negative length puts the
// end before the start; no rate is passed as nullopt.
TimeEntry worth(qint64 seconds, std::optional<qint64> rate, const QString &currency = "USD", bool billable = true)
{
    TimeEntry e;
    e.startAt = 1'700'000'000;
    e.endAt = e.startAt + seconds;
    e.billable = billable;
    e.rateCents = rate;
    e.currency = currency;
    return e;
}

Amounts of(std::initializer_list<std::pair<const char *, qint64>> totals)
{
    Amounts a;
    for (const auto &[code, cents] : totals)
        a.cents.insert(code, cents);
    return a;
}

// The no-break space that stands between a currency code and its number, as in CHF.
const QString nbsp(QChar(0x00a0));

} // namespace

class AmountsTest : public QObject {
    Q_OBJECT

private slots:
    // German writes 1.234,56, so a formatter that followed the default locale would fail the rows
    // below.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("de_DE"))); } // en_US is fixed, not the default

    void totals_data()
    {
        QTest::addColumn<std::vector<TimeEntry>>("entries");
        QTest::addColumn<bool>("roundDown");
        QTest::addColumn<Amounts>("expected");
        QTest::newRow("an hour") << std::vector {worth(3600, 5000)} << false << of({{"USD", 5000}});
        // 59 * 100 / 3600 is 1.64 cents: 2 when rounded, 1 when cut down.
        QTest::newRow("59 s rounds half up") << std::vector {worth(59, 100)} << false << of({{"USD", 2}});
        QTest::newRow("59 s cut down") << std::vector {worth(59, 100)} << true << of({{"USD", 1}});
        // Two halves of an hour at 3 cents are 1.5 cents apiece. Summed first they make exactly 3;
        // rounding them one by one would give 4, and cutting them one by one gives the 2 of the
        // next row.
        QTest::newRow("sum then round") << std::vector {worth(1800, 3), worth(1800, 3)} << false << of({{"USD", 3}});
        QTest::newRow("each cut down") << std::vector {worth(1800, 3), worth(1800, 3)} << true << of({{"USD", 2}});
        // 17 * 100 / 3600 is 0.47, which rounds to zero, and a zero total leaves no USD key
        // behind.
        QTest::newRow("under half a cent") << std::vector {worth(17, 100)} << false << Amounts {};
        // A negative length counts as no time; it does not subtract money.
        QTest::newRow("end before start") << std::vector {worth(-600, 5000)} << false << Amounts {};
        QTest::newRow("not billable, no rate")
            << std::vector {worth(3600, 5000, "USD", false), worth(3600, std::nullopt)} << false << Amounts {};
        // EUR adds up 7200 s at 600, which is 1200, and 60 s at 6000, which is 100. USD stays
        // apart with its 500.
        QTest::newRow("two currencies") << std::vector {worth(3600, 500), worth(7200, 600, "EUR"),
            worth(60, 6000, "EUR")} << false
                                        << of({{"USD", 500}, {"EUR", 1300}});
        // -5900 / 3600 is -1.64, yet the result is -1, not the nearer -2. This fits adding half a
        // divisor and truncating: (-5900 + 1800) / 3600 is -1 in integers.
        QTest::newRow("negative sum truncates toward zero")
            << std::vector {worth(59, -100)} << false << of({{"USD", -1}});
        QTest::newRow("negative cut toward zero") << std::vector {worth(59, -100)} << true << Amounts {};
        // Rate times 3600 does not fit a qint64, so the sum sticks at the largest value and is
        // then divided by 3600. The second entry cannot push it further or wrap it round.
        QTest::newRow("absurd rate saturates") << std::vector {worth(3600, std::numeric_limits<qint64>::max()),
            worth(3600, 1)} << false << of({{"USD", std::numeric_limits<qint64>::max() / 3600}});
    }
    void totals()
    {
        QFETCH(std::vector<TimeEntry>, entries);
        QFETCH(bool, roundDown);
        QFETCH(Amounts, expected);
        // The 0 is "now". It has no effect here, because worth() gives its entries an end.
        QCOMPARE(Amounts::totals(entries, 0, roundDown), expected);
    }

    void runningCountsToNow()
    {
        // 3600 cents an hour is one cent a second, so the expected cents equal the seconds run.
        TimeEntry running = worth(0, 3600);
        running.endAt.reset();
        QCOMPARE(Amounts::totals({running}, running.startAt + 90, false), of({{"USD", 90}}));
        // A "now" before the start, as after a clock was set back, counts as no time.
        QCOMPARE(Amounts::totals({running}, running.startAt - 90, false), Amounts {});
    }

    void adding()
    {
        // A sum that reaches zero drops its key, so it compares equal to an empty Amounts.
        QCOMPARE(of({{"USD", 500}}).adding(of({{"USD", -500}})), Amounts {});
        QCOMPARE(of({{"USD", 500}}).adding(of({{"EUR", 7}, {"USD", 1}})), of({{"USD", 501}, {"EUR", 7}}));
        QCOMPARE(Amounts {}.adding(of({{"GBP", 3}})), of({{"GBP", 3}}));
    }

    void formatMoney_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("text");
        QTest::newRow("dollars") << qint64(123456) << "USD" << false << "$1,234.56";
        QTest::newRow("dollars whole") << qint64(123456) << "USD" << true << "$1,235";
        QTest::newRow("euros") << qint64(123456) << "EUR" << false << QString::fromUtf8("€1,234.56");
        QTest::newRow("149 whole") << qint64(149) << "USD" << true << "$1";
        // Halves go up: 1.49 becomes 1 and 1.50 becomes 2.
        QTest::newRow("150 whole") << qint64(150) << "USD" << true << "$2";
        QTest::newRow("zero") << qint64(0) << "USD" << false << "$0.00";
        QTest::newRow("zero whole") << qint64(0) << "USD" << true << "$0";
        QTest::newRow("negative") << qint64(-5) << "USD" << false << "-$0.05";
        // This row and the next fit adding 50 and dividing by 100 in integers: -100 / 100 is -1,
        // and -99 / 100 is 0. The zero carries no minus sign.
        QTest::newRow("negative whole rounds toward +inf") << qint64(-150) << "USD" << true << "-$1";
        QTest::newRow("small negative whole") << qint64(-149) << "USD" << true << "$0";
        QTest::newRow("pound") << qint64(999) << "GBP" << false << QString::fromUtf8("£9.99");
        // Amounts are hundredths in any currency here, so yen get two digits as well, although yen
        // have no smaller unit in use.
        QTest::newRow("yen keeps two digits") << qint64(100) << "JPY" << false << QString::fromUtf8("¥1.00");
        QTest::newRow("dollar prefix") << qint64(100) << "CAD" << false << "CA$1.00";
        QTest::newRow("code") << qint64(100000) << "CHF" << false << "CHF" + nbsp + "1,000.00";
        QTest::newRow("lower-case code") << qint64(100) << "eur" << false << QString::fromUtf8("€1.00");
        // The smallest qint64 has no positive counterpart, so a formatter that simply negated the
        // value would overflow.
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << "USD" << false
                                       << "-$92,233,720,368,547,758.08";
        // Adding 50 to round would overflow at this value. The remainder is 7 cents, so the whole
        // part stays as it is.
        QTest::newRow("largest whole") << std::numeric_limits<qint64>::max() << "USD" << true
                                       << "$92,233,720,368,547,758";
    }
    void formatMoney()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, currency);
        QFETCH(bool, whole);
        QFETCH(QString, text);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::formatMoney(cents, currency, whole), text);
    }

    void formatted()
    {
        const Amounts two = of({{"USD", 500}, {"EUR", 1200}});
        // The currency asked for comes first and the others follow by code. GBP below has no
        // amount, so it adds no part and EUR comes before USD.
        QCOMPARE(two.formatted("EUR", false), QString::fromUtf8("€12.00 + $5.00"));
        QCOMPARE(two.formatted("USD", false), QString::fromUtf8("$5.00 + €12.00"));
        QCOMPARE(two.formatted("GBP", true), QString::fromUtf8("€12 + $5"));
        QCOMPARE(
            of({{"USD", 1}, {"CHF", 1}, {"AUD", 1}}).formatted("USD", false), "$0.01 + A$0.01 + CHF" + nbsp + "0.01");
        // With nothing to show, the text is a zero in the currency asked for, not an empty string.
        QCOMPARE(Amounts {}.formatted("USD", false), QString("$0.00"));
        QCOMPARE(Amounts {}.formatted("USD", true), QString("$0"));
    }
};

// No application object is created; these checks need neither an event loop nor a window.
QTEST_APPLESS_MAIN(AmountsTest)
#include "tst_amounts.moc"
