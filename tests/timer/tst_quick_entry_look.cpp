// The quick-entry line's placeholder, chips and hint for typical lines,
// resolved against a signed-in model's catalog and pins.
#include "model/EditFixture.h"
#include "timer/QuickEntryLook.h"

using Kind = QuickEntryChip::Kind;
// Lets the test table carry the expected chips: addColumn() and QFETCH pass values by their
// metatype.
Q_DECLARE_METATYPE(std::vector<QuickEntryChip>)

class QuickEntryLookTest : public QObject {
    Q_OBJECT

    EditSession s;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QVERIFY(s.start());
    }

    void chipsAndHint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::vector<QuickEntryChip>>("chips");
        QTest::addColumn<QString>("hint");

        const QString log = QStringLiteral("\u23CE log");
        const QString start = QStringLiteral("\u23CE start");
        QTest::newRow("empty") << QString() << std::vector<QuickEntryChip>() << QString();
        // Spaces alone already bring the start hint, while the empty line above has no hint at
        // all.
        QTest::newRow("three spaces") << "   " << std::vector<QuickEntryChip>() << start;
        QTest::newRow("description") << "Fix webhook" << std::vector<QuickEntryChip>() << start;
        // A duration turns the hint from start to log: the line then describes finished work of
        // 1:30.
        QTest::newRow("duration") << "Fix webhook 1h30"
                                  << std::vector<QuickEntryChip> {{Kind::Duration, "log", "log 1:30", {}}} << log;
        QTest::newRow("minutes read as hours and minutes")
            << "standup 90m" << std::vector<QuickEntryChip> {{Kind::Duration, "log", "log 1:30", {}}} << log;
        QTest::newRow("billable marker has no chip") << "Deploy $" << std::vector<QuickEntryChip>() << start;
        // The known tag shows the catalog's spelling, "#Urgent", and the unknown one stays as
        // typed; both keys keep the typed form.
        QTest::newRow("project, tags, duration")
            << "Review @website #urgent #brandnew 45m"
            << std::vector<QuickEntryChip> {{Kind::Project, "@", "Website", "#1f6feb"},
                   {Kind::Tag, "#urgent", "#Urgent", {}}, {Kind::Tag, "#brandnew", "#brandnew", {}},
                   {Kind::Duration, "log", "log 0:45", {}}}
            << log;
        QTest::newRow("unknown project shows no chip") << "notes @zzqq" << std::vector<QuickEntryChip>() << start;
        // The pin set in chipsAndHint() sends "web" to p-int, so the chip reads Internal.
        QTest::newRow("a pinned project wins over ranking")
            << "ops @web" << std::vector<QuickEntryChip> {{Kind::Project, "@", "Internal", "zz"}} << start;
    }

    void chipsAndHint()
    {
        QFETCH(QString, text);
        QFETCH(std::vector<QuickEntryChip>, chips);
        QFETCH(QString, hint);
        // Set for each row, and harmless to the others: "@website" is not the pinned word "web",
        // so it still finds Website.
        s.model->setQuickEntryPins({{QStringLiteral("web"), QStringLiteral("p-int")}});
        const QuickEntryLook look = QuickEntryLook::of(text, false, *s.model);
        // QCOMPARE leaves the function when it fails, so the loop below never indexes past the
        // shorter list.
        QCOMPARE(look.chips.size(), chips.size());
        for (size_t i = 0; i < chips.size(); ++i) {
            QCOMPARE(int(look.chips[i].kind), int(chips[i].kind));
            QCOMPARE(look.chips[i].key, chips[i].key);
            QCOMPARE(look.chips[i].text, chips[i].text);
            QCOMPARE(look.chips[i].projectColor, chips[i].projectColor);
        }
        QCOMPARE(look.hint, hint);
    }

    // The flag alone decides between the two texts here: false gives the general prompt, true the
    // one for starting something else, and the typed "x" does not replace it.
    void thePlaceholderFollowsTheTimer()
    {
        QCOMPARE(QuickEntryLook::of(QString(), false, *s.model).placeholder,
            QStringLiteral("What are you working on? @project #tag 1h30"));
        QCOMPARE(QuickEntryLook::of(QStringLiteral("x"), true, *s.model).placeholder,
            QStringLiteral("Start something else: fix webhook @project #tag"));
    }
};

QTEST_MAIN(QuickEntryLookTest)
#include "tst_quick_entry_look.moc"
