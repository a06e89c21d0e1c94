// Every row of the sync badge's rule table, its tooltip, and what it reads
// from the model.
#include "model/ModelFixture.h"
#include "timer/SyncBadgeState.h"

using Tone = SyncBadgeState::Tone;
using Inputs = SyncBadgeState::Inputs;
// Inputs and SyncStatus are used as column types in the data tables below, and QTest::addColumn
// and QFETCH work with types known to the meta-type system.
Q_DECLARE_METATYPE(Inputs)
Q_DECLARE_METATYPE(SyncStatus)

namespace {

// The defaults describe a live connection with nothing waiting and nothing refused, so a row
// spells out just what it changes. `ended` is the last parameter because one row sets it, although
// it is the first member of Inputs.
Inputs inputs(SyncStatus status, bool live = true, qsizetype pending = 0, qsizetype refused = 0, bool ended = false)
{
    return {ended, std::move(status), live, pending, refused, QStringLiteral("Acme")};
}

// An afternoon hour and single-digit minutes and seconds, so that the 12-hour form, the 24-hour
// form and the padding with zeros can be told apart.
const QDateTime lastRound = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc());

} // namespace

// Feeds made-up inputs to SyncBadgeState::of and compares tone, text and spinner, then checks the
// tooltip by status and finally reads both from a model before and after it signs in. The rule
// tests need no model or server, since the state is computed from the Inputs value alone. Times
// are given in UTC where their text is compared in full.
class SyncBadgeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // The number in a row's name is the rule's place in the order of precedence. Several rows also
    // set inputs that belong to a later rule, to show that the earlier one wins.
    void rules_data()
    {
        QTest::addColumn<Inputs>("in");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("spinner");

        const SyncStatus synced = SyncStatus::synced(lastRound);
        // Syncing, three waiting and two refused are set as well, yet neither the spinner nor a
        // count shows.
        QTest::newRow("1 session ended beats everything")
            << inputs(SyncStatus::syncing(), true, 3, 2, true) << int(Tone::Red)
            << QStringLiteral("Signed out \u2014 sign in again") << false;
        QTest::newRow("2 syncing, no suffix")
            << inputs(SyncStatus::syncing(), true, 3) << int(Tone::Teal) << QStringLiteral("Syncing\u2026") << true;
        QTest::newRow("3 offline") << inputs(SyncStatus::offline("No network")) << int(Tone::Orange)
                                   << QStringLiteral("Offline") << false;
        QTest::newRow("3 offline, three waiting")
            << inputs(SyncStatus::offline("No network"), true, 3) << int(Tone::Orange)
            << QStringLiteral("Offline \u00B7 3 waiting") << false;
        // The connection is not live here either, but the failure is reported and not the
        // reconnecting text of rule 8.
        QTest::newRow("4 failed, one waiting")
            << inputs(SyncStatus::failed("Server error 500"), false, 1) << int(Tone::Red)
            << QStringLiteral("Sync failed \u00B7 1 waiting") << false;
        QTest::newRow("5 idle") << inputs(SyncStatus::idle()) << int(Tone::Separator) << QStringLiteral("Acme")
                                << false;
        QTest::newRow("5 idle, two waiting") << inputs(SyncStatus::idle(), false, 2) << int(Tone::Separator)
                                             << QStringLiteral("Acme \u00B7 2 waiting") << false;
        // Four are waiting too. The refused count takes the place of both "synced" and the waiting
        // suffix.
        QTest::newRow("6 refused, no suffix")
            << inputs(synced, true, 4, 2) << int(Tone::Orange) << QStringLiteral("Acme \u00B7 2 refused") << false;
        QTest::newRow("7 synced") << inputs(synced) << int(Tone::Teal) << QStringLiteral("Acme \u00B7 synced") << false;
        QTest::newRow("7 synced, five waiting") << inputs(synced, true, 5) << int(Tone::Teal)
                                                << QStringLiteral("Acme \u00B7 synced \u00B7 5 waiting") << false;
        // The same synced status as in rule 7, but the connection is not live. Two refused entries
        // would give rule 6 if it were; here the text turns to reconnecting and counts just the
        // one waiting.
        QTest::newRow("8 reconnecting, refused ignored")
            << inputs(synced, false, 1, 2) << int(Tone::Orange)
            << QStringLiteral("Acme \u00B7 reconnecting \u00B7 1 waiting") << false;
    }

    void rules()
    {
        QFETCH(Inputs, in);
        QFETCH(int, tone);
        QFETCH(QString, text);
        QFETCH(bool, spinner);
        const SyncBadgeState state = SyncBadgeState::of(in);
        // The tone travels through the table as an int, so a failed comparison prints a number and
        // Tone needs no meta-type declaration.
        QCOMPARE(int(state.tone), tone);
        QCOMPARE(state.text, text);
        QCOMPARE(state.spinner, spinner);
        QCOMPARE(state.accessibleName(), QStringLiteral("Sync: ") + text);
    }

    void tooltip_data()
    {
        QTest::addColumn<SyncStatus>("status");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("synced, with seconds") << SyncStatus::synced(lastRound) << "Last synced 2:07:09 PM";
        // The message is expected back character for character, with its tags neither stripped nor
        // escaped.
        QTest::newRow("offline: the message as it is")
            << SyncStatus::offline("The server <b>can't</b> be reached.") << "The server <b>can't</b> be reached.";
        QTest::newRow("failed") << SyncStatus::failed("Server error 500") << "Server error 500";
        // Idle and syncing have no finished round and no message to tell, so the tooltip is empty.
        QTest::newRow("idle") << SyncStatus::idle() << "";
        QTest::newRow("syncing") << SyncStatus::syncing() << "";
    }

    void tooltip()
    {
        QFETCH(SyncStatus, status);
        QFETCH(QString, tooltip);
        // The zone is passed in, so 14:07:09 UTC reads 2:07:09 PM whatever zone the machine is in.
        QCOMPARE(SyncBadgeState::tooltip(status, QTimeZone::utc()), tooltip);
    }

    void aLocaleWithoutAmPmKeepsItsOwnClock()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const QString text = timeWithSeconds(lastRound, QTimeZone::utc());
        // The default locale is global to the process. It is put back before the comparison,
        // because a failing QCOMPARE returns at once and would leave the later tests with German
        // formats.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QCOMPARE(text, QStringLiteral("14:07:09"));
    }

    void theNameComesFromTheMembership()
    {
        ModelHarness h;
        const auto account = h.server.addAccount(QStringLiteral("Ada"), QStringLiteral("Globex & Sons"));
        auto model = h.makeModel();
        // Signed out: the application's name.
        QCOMPARE(SyncBadgeState::of(*model).text, QStringLiteral("Kestrelmoor"));
        // No sync round has finished before the sign-in, so there is nothing to say in the
        // tooltip.
        QCOMPARE(SyncBadgeState::tooltip(*model), QString());

        model->activate(h.credentialsOf(account));
        QVERIFY(model->isSignedIn());
        QVERIFY(waitForSyncToSettle(*model));
        // Retried until the organization's name has come in. The ampersand has to stay single, as
        // the name is plain text at this point.
        QTRY_COMPARE(SyncBadgeState::inputsOf(*model).name, QStringLiteral("Globex & Sons"));
        // Just the beginning is compared, since the time of this round is not fixed by the test.
        QVERIFY(SyncBadgeState::tooltip(*model).startsWith(QStringLiteral("Last synced ")));
    }
};

QTEST_MAIN(SyncBadgeTest)
#include "tst_sync_badge.moc"
