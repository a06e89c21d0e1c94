#pragma once

// Ctrl+Alt+T from anywhere: opens or closes the timer panel even while
// another application has the focus. The key is taken from the display
// server through a registrar; X11 is the one desktop that lets an ordinary
// application do that, so elsewhere the hot key is unavailable and the
// setting says why.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Takes and gives back the key at the display server. Tests can pass their own.
class HotKeyRegistrar {
public:
    enum class Outcome {
        Registered,
        Taken, // another program holds the key
        Unsupported, // no X11 display
    };

    virtual ~HotKeyRegistrar() = default;
    // Takes the key. While it is held, `pressed` runs once per physical
    // press, from inside the event dispatch.
    virtual Outcome grab(std::function<void()> pressed) = 0;
    // Gives the key back; nothing when it is not held.
    virtual void release() = 0;
};

class GlobalHotKey : public QObject {
    Q_OBJECT

public:
    explicit GlobalHotKey(std::unique_ptr<HotKeyRegistrar> registrar, QObject *parent = nullptr);
    ~GlobalHotKey() override;

    // The X11 registrar when the application runs on an X11 display, else
    // one that reports Unsupported.
    static std::unique_ptr<HotKeyRegistrar> systemRegistrar();

    // On: takes the key unless it is held already (a failed attempt is tried
    // again). Off: gives it back.
    void setEnabled(bool enabled);
    bool isRegistered() const { return m_registered; }
    // Why the last attempt to take the key failed; absent while it works or is off.
    const std::optional<QString> &problem() const { return m_problem; }

    // The texts of the two failures.
    static QString takenText();
    static QString unsupportedText();

signals:
    // Once per press, after the key's event has been handled.
    void pressed();
    void problemChanged();

private:
    void setProblem(std::optional<QString> problem);

    std::unique_ptr<HotKeyRegistrar> m_registrar;
    bool m_registered = false;
    std::optional<QString> m_problem;
};
