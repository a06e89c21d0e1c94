// The hot key's rules away from a display: one registration however often it
// is enabled, the texts of a key that cannot be had, and auto-repeat told
// from real presses.

#include "shell/GlobalHotKey.h"
#include "shell/KeyRepeat.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Stands in for the display. A test sets `answer` before enabling the key, reads the call counts
// afterwards, and fires `pressed` to play the key press. GlobalHotKey owns it once it is moved in,
// so the raw pointer a test keeps is good only while that key lives.
struct FakeRegistrar : HotKeyRegistrar {
    Outcome answer = Outcome::Registered;
    int grabs = 0;
    int releases = 0;
    std::function<void()> pressed;

    Outcome grab(std::function<void()> onPressed) override
    {
        ++grabs;
        // A refused grab leaves `pressed` as it was, so a test may call it only after an outcome
        // of Registered.
        if (answer == Outcome::Registered)
            pressed = std::move(onPressed);
        return answer;
    }
    void release() override
    {
        ++releases;
        pressed = nullptr;
    }
};

} // namespace

class HotKeyTest : public QObject {
    Q_OBJECT

private slots:
    void enablingTwiceRegistersOnce()
    {
        // The raw pointer has to be taken before the move, which leaves `owned` empty.
        auto owned = std::make_unique<FakeRegistrar>();
        FakeRegistrar *registrar = owned.get();
        GlobalHotKey key(std::move(owned));

        key.setEnabled(false); // nothing registered: nothing to give back
        QCOMPARE(registrar->releases, 0);
        key.setEnabled(true);
        key.setEnabled(true);
        // Still one: the second enable found the key registered and never reached the registrar.
        QCOMPARE(registrar->grabs, 1);
        QVERIFY(key.isRegistered());
        QVERIFY(!key.problem());

        key.setEnabled(false);
        QCOMPARE(registrar->releases, 1);
        QVERIFY(!key.isRegistered());
        key.setEnabled(true);
        // The count runs over the whole test, so a fresh grab after the release makes it two.
        QCOMPARE(registrar->grabs, 2);
    }

    void aPressArrivesAfterTheEventThatCarriedIt()
    {
        auto owned = std::make_unique<FakeRegistrar>();
        FakeRegistrar *registrar = owned.get();
        GlobalHotKey key(std::move(owned));
        QSignalSpy pressed(&key, &GlobalHotKey::pressed);
        key.setEnabled(true);

        registrar->pressed();
        // The registrar's callback has returned, yet no signal is out: it is delivered through the
        // event loop, which QTRY_COMPARE turns below.
        QCOMPARE(pressed.count(), 0);
        QTRY_COMPARE(pressed.count(), 1);
    }

    void aKeyThatCannotBeHadSaysWhy_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("text");
        QTest::newRow("taken") << int(HotKeyRegistrar::Outcome::Taken)
                               << "Another application already uses Ctrl+Alt+T.";
        QTest::newRow("no X11") << int(HotKeyRegistrar::Outcome::Unsupported) << "The hot key needs an X11 session.";
    }
    void aKeyThatCannotBeHadSaysWhy()
    {
        QFETCH(int, outcome);
        QFETCH(QString, text);
        auto owned = std::make_unique<FakeRegistrar>();
        FakeRegistrar *registrar = owned.get();
        // The row carries the outcome as an int; it must be set before the first enable, which
        // asks for it.
        registrar->answer = HotKeyRegistrar::Outcome(outcome);
        GlobalHotKey key(std::move(owned));
        QSignalSpy changed(&key, &GlobalHotKey::problemChanged);

        key.setEnabled(true);
        QVERIFY(!key.isRegistered());
        // With no problem set, value_or gives an empty string, so the comparison fails with a
        // readable message.
        QCOMPARE(key.problem().value_or(QString()), text);
        QCOMPARE(changed.count(), 1);

        // Enabling again tries again; once the key is free it works.
        registrar->answer = HotKeyRegistrar::Outcome::Registered;
        key.setEnabled(true);
        // The refused grab counts too: one refused, one granted.
        QCOMPARE(registrar->grabs, 2);
        QVERIFY(key.isRegistered());
        QVERIFY(!key.problem());

        // Switched off, nothing is wrong any more.
        registrar->answer = HotKeyRegistrar::Outcome(outcome);
        // The new answer matters only at the next grab, so the key has to be given back first for
        // the enable after it to be refused.
        key.setEnabled(false);
        key.setEnabled(true);
        QVERIFY(key.problem());
        key.setEnabled(false);
        QVERIFY(!key.problem());
    }

    void withoutX11TheKeyIsUnavailable()
    {
        // This test runs offscreen: an X11 interface without a display.
        GlobalHotKey key(GlobalHotKey::systemRegistrar());
        key.setEnabled(true);
        QVERIFY(!key.isRegistered());
        QCOMPARE(key.problem().value_or(QString()), QStringLiteral("The hot key needs an X11 session."));
    }

    void autoRepeatIsNotAPress_data()
    {
        // Events as "p<time>" (press) and "r<time>" (release); the presses that act.
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QList<bool>>("acts");
        QTest::newRow("press and release") << QStringList {"p100", "r180", "p900", "r950"} << QList<bool> {true, true};
        // p760 carries the stamp of r760, so it is a repeat, and so is p800 after r800. p1500
        // comes 600 after r900 and acts.
        QTest::newRow("held: release and press pairs share a time") << QStringList {
            "p100", "r760", "p760", "r800", "p800", "r900", "p1500"} << QList<bool> {true, false, false, true};
        // No release comes between p100, p760 and p800, so the later two are repeats; r850 ends
        // the hold and p1000 acts.
        QTest::newRow("held with detectable auto-repeat: presses only")
            << QStringList {"p100", "p760", "p800", "r850", "p1000"} << QList<bool> {true, false, false, true};
        // The release after p100 is missing. p5000 follows 4900 later, too long a gap for a
        // repeat, and acts; p5040, only 40 on, does not.
        QTest::newRow("a lost release costs one press at most")
            << QStringList {"p100", "p5000", "p5040", "r5100", "p5200"} << QList<bool> {true, true, false, true};
        // r150 already ended the first press, so r300 has no held key to belong to, and p300 acts
        // although their stamps are equal.
        QTest::newRow("a release of another key press does not pair")
            << QStringList {"p100", "r150", "r300", "p300"} << QList<bool> {true, true};
        // Times are 32-bit and restart at 0 after 4294967295: r20 is 26 after p4294967290, not far
        // before it. Comparing stamps by size would go wrong here.
        QTest::newRow("the server clock wraps") << QStringList {"p4294967200", "r4294967290", "p4294967290", "r20",
            "p60"} << QList<bool> {true, false, true};
    }
    void autoRepeatIsNotAPress()
    {
        QFETCH(QStringList, events);
        QFETCH(QList<bool>, acts);
        KeyRepeatFilter filter;
        QList<bool> seen;
        for (const QString &e : events) {
            const quint32 time = e.mid(1).toUInt();
            // Only presses add a result, so `acts` holds one entry for each "p" event and none for
            // the releases.
            if (e.startsWith(u'p'))
                seen.append(filter.press(time));
            else
                filter.release(time);
        }
        QCOMPARE(seen, acts);
    }
};

QTEST_MAIN(HotKeyTest)
#include "tst_hot_key.moc"
