// Ctrl+Alt+T on a real X server: pressed with XTest from another connection,
// as a person would from another application, and already taken by another
// client; a plain T typed into one of our fields stays the field's.

#include "shell/GlobalHotKey.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's names for the event types hide Qt's.
#undef KeyPress
#undef KeyRelease

namespace {

// A client of its own, like any other program on the display.
struct OtherClient {
    Display *display = XOpenDisplay(nullptr);
    ~OtherClient()
    {
        if (display)
            XCloseDisplay(display);
    }

    KeyCode code(KeySym sym) const { return XKeysymToKeycode(display, sym); }

    void pressHotKey(int lockSym = 0)
    {
        const std::vector<KeySym> keys = lockSym ? std::vector<KeySym> {KeySym(lockSym), XK_Control_L, XK_Alt_L, XK_t}
                                                 : std::vector<KeySym> {XK_Control_L, XK_Alt_L, XK_t};
        // X stamps events with its millisecond clock, and auto-repeat is a
        // release and a press with the same stamp. A person's presses are
        // never that close: the server waits a little before the first key.
        unsigned long delay = 10;
        for (KeySym k : keys) {
            XTestFakeKeyEvent(display, code(k), True, delay);
            delay = CurrentTime;
        }
        for (auto k = keys.rbegin(); k != keys.rend(); ++k)
            XTestFakeKeyEvent(display, code(*k), False, CurrentTime);
        if (lockSym) {
            // A lock key toggles on press and release: press it again to switch it back off.
            XTestFakeKeyEvent(display, code(KeySym(lockSym)), True, CurrentTime);
            XTestFakeKeyEvent(display, code(KeySym(lockSym)), False, CurrentTime);
        }
        XSync(display, False);
    }

    // Grabs Ctrl+Alt+T with `modifiers`; false when X refused.
    bool grab(unsigned modifiers)
    {
        grabFailed = false;
        const auto previous = XSetErrorHandler(&OtherClient::onError);
        XGrabKey(display, code(XK_t), modifiers, DefaultRootWindow(display), True, GrabModeAsync, GrabModeAsync);
        XSync(display, False);
        XSetErrorHandler(previous);
        return !grabFailed;
    }
    void ungrab(unsigned modifiers)
    {
        XUngrabKey(display, code(XK_t), modifiers, DefaultRootWindow(display));
        XSync(display, False);
    }

    static inline bool grabFailed = false;
    static int onError(Display *, XErrorEvent *error)
    {
        grabFailed = grabFailed || error->error_code == BadAccess;
        return 0;
    }
};

// Counts the T key going down and coming up in a widget.
class TKeyLog : public QObject {
public:
    int presses = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_T)
            ++(event->type() == QEvent::KeyPress ? presses : releases);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class HotKeyX11Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(OtherClient().display); }

    void eachPressToggles()
    {
        GlobalHotKey key(GlobalHotKey::systemRegistrar());
        key.setEnabled(true);
        QVERIFY(key.isRegistered());
        QVERIFY(!key.problem());

        bool panelOpen = false;
        connect(&key, &GlobalHotKey::pressed, this, [&] { panelOpen = !panelOpen; });
        QSignalSpy pressed(&key, &GlobalHotKey::pressed);

        OtherClient person;
        person.pressHotKey();
        QTRY_COMPARE(pressed.count(), 1);
        QVERIFY(panelOpen);
        person.pressHotKey();
        QTRY_COMPARE(pressed.count(), 2);
        QVERIFY(!panelOpen);

        // With Num Lock on the key still works.
        person.pressHotKey(XK_Num_Lock);
        QTRY_COMPARE(pressed.count(), 3);

        // Ctrl+Alt+Shift+T is another key; the plain T goes where it went before.
        XTestFakeKeyEvent(person.display, person.code(XK_Shift_L), True, CurrentTime);
        person.pressHotKey();
        XTestFakeKeyEvent(person.display, person.code(XK_Shift_L), False, CurrentTime);
        XTestFakeKeyEvent(person.display, person.code(XK_t), True, CurrentTime);
        XTestFakeKeyEvent(person.display, person.code(XK_t), False, CurrentTime);
        // A press that must count comes last: once it is seen, the others would have been.
        person.pressHotKey();
        QTRY_COMPARE(pressed.count(), 4);

        // Switched off, the key is free for others at once.
        key.setEnabled(false);
        QVERIFY(person.grab(ControlMask | Mod1Mask));
        person.ungrab(ControlMask | Mod1Mask);
    }

    void aTTypedIntoAFieldComesUpThere()
    {
        GlobalHotKey key(GlobalHotKey::systemRegistrar());
        key.setEnabled(true);
        QVERIFY(key.isRegistered());
        QSignalSpy pressed(&key, &GlobalHotKey::pressed);

        QLineEdit field;
        TKeyLog log;
        field.installEventFilter(&log);
        field.show();
        field.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&field));
        field.setFocus();

        OtherClient person;
        const auto typeT = [&] {
            XTestFakeKeyEvent(person.display, person.code(XK_t), True, 10);
            XTestFakeKeyEvent(person.display, person.code(XK_t), False, CurrentTime);
            XSync(person.display, False);
        };
        typeT();
        QTRY_COMPARE(log.releases, 1);
        QCOMPARE(log.presses, 1);

        // The hot key's T is ours, going down and coming up; the field sees neither.
        person.pressHotKey();
        QTRY_COMPARE(pressed.count(), 1);
        typeT();
        QTRY_COMPARE(log.releases, 2);
        QCOMPARE(log.presses, 2);
        QCOMPARE(field.text(), QStringLiteral("tt"));
        key.setEnabled(false);
    }

    void aKeyHeldByAnotherClientIsReportedTaken()
    {
        OtherClient other;
        QVERIFY(other.grab(ControlMask | Mod1Mask));

        GlobalHotKey key(GlobalHotKey::systemRegistrar());
        key.setEnabled(true);
        QVERIFY(!key.isRegistered());
        QCOMPARE(key.problem().value_or(QString()), QStringLiteral("Another application already uses Ctrl+Alt+T."));

        // The variants that were granted were given back: the other client can take them.
        QVERIFY(other.grab(ControlMask | Mod1Mask | LockMask));
        QVERIFY(other.grab(ControlMask | Mod1Mask | Mod2Mask));
        other.ungrab(AnyModifier);

        // Once the other client lets go, enabling again takes the key.
        key.setEnabled(true);
        QVERIFY(key.isRegistered());
        QVERIFY(!key.problem());
    }
};

QTEST_MAIN(HotKeyX11Test)
#include "tst_hot_key_x11.moc"
