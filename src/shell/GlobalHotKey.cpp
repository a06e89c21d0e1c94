/*
 * Holds a system-wide hot key while enabled and keeps a text saying why it could not be had.
 * setEnabled() asks the registrar for the key and maps the outcome to m_registered and a problem
 * text. m_registered pairs a successful grab with one release, on disabling or in the destructor.
 */
#include "shell/GlobalHotKey.h"

#include "controls/Shortcuts.h"
#include "shell/X11HotKeyRegistrar.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

// Lets setEnabled() take its usual path without X11: the grab reports Unsupported, which becomes
// the problem text.
class NoHotKeyRegistrar : public HotKeyRegistrar {
public:
    Outcome grab(std::function<void()>) override { return Outcome::Unsupported; }
    void release() override { }
};

} // namespace

GlobalHotKey::GlobalHotKey(std::unique_ptr<HotKeyRegistrar> registrar, QObject *parent)
    : QObject(parent)
    , m_registrar(std::move(registrar))
{
}

GlobalHotKey::~GlobalHotKey()
{
    if (m_registered)
        m_registrar->release();
}

std::unique_ptr<HotKeyRegistrar> GlobalHotKey::systemRegistrar()
{
    if (X11HotKeyRegistrar::isAvailable())
        return std::make_unique<X11HotKeyRegistrar>();
    return std::make_unique<NoHotKeyRegistrar>();
}

void GlobalHotKey::setEnabled(bool enabled)
{
    if (!enabled) {
        if (m_registered)
            m_registrar->release();
        m_registered = false;
        // Also clears the text left by a failed grab, when there was nothing to release.
        setProblem(std::nullopt);
        return;
    }
    // A failed grab leaves m_registered false, so calling setEnabled(true) again retries it.
    if (m_registered)
        return;
    // The press arrives inside the dispatch of a native event: act on it
    // once that event is done with.
    QPointer<GlobalHotKey> self(this);
    const auto outcome = m_registrar->grab([self] {
        if (self)
            QMetaObject::invokeMethod(self, &GlobalHotKey::pressed, Qt::QueuedConnection);
    });
    m_registered = outcome == HotKeyRegistrar::Outcome::Registered;
    switch (outcome) {
    case HotKeyRegistrar::Outcome::Registered:
        setProblem(std::nullopt);
        break;
    case HotKeyRegistrar::Outcome::Taken:
        setProblem(takenText());
        break;
    case HotKeyRegistrar::Outcome::Unsupported:
        setProblem(unsupportedText());
        break;
    }
}

QString GlobalHotKey::takenText()
{
    return QStringLiteral("Another application already uses %1.").arg(shortcutText(Shortcut::hotKey));
}

QString GlobalHotKey::unsupportedText()
{
    return QStringLiteral("The hot key needs an X11 session.");
}

void GlobalHotKey::setProblem(std::optional<QString> problem)
{
    // A retry that fails for the same reason emits nothing.
    if (problem == m_problem)
        return;
    m_problem = std::move(problem);
    emit problemChanged();
}
