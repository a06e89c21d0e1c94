/*
 * Connects the sign-in state with the application model and the stored settings. Typed or linked
 * text goes into the flow and under "lastServer"; submit() gets the trimmed address from the flow
 * and starts a coroutine that awaits the model's sign-in and hands the outcome back. Until then
 * the flow is busy, which blocks a second start and leaves a linked address pending in the model.
 * changed() tells listeners to read the state again.
 */
#include "shell/SignInController.h"

#include "server/BrowserSignIn.h"
#include "shell/ShellSettings.h"

SignInController::SignInController(AppModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    // Loaded before takePendingServer() runs below, so that a linked address replaces the stored
    // one and not the other way round.
    m_flow.server = ShellSettings::lastServerText(*model->environment().settings);
    connect(model, &AppModel::pendingServerChanged, this, &SignInController::takePendingServer);
    connect(model, &AppModel::sessionEndedChanged, this, &SignInController::changed);
    takePendingServer();
}

QString SignInController::subtitle() const
{
    return SignInFlow::subtitle(m_model && m_model->sessionEnded());
}

void SignInController::setServer(const QString &text)
{
    if (text == m_flow.server)
        return;
    m_flow.server = text;
    if (m_model)
        m_model->environment().settings->setValue(ShellSettings::lastServer, text);
    emit changed();
}

void SignInController::submit()
{
    if (!m_model)
        return;
    const std::optional<QString> address = m_flow.start();
    if (!address)
        return;
    emit changed();
    signIn(this, m_model, *address);
}

// The flow is not touched here: it stays busy until signIn() resumes and calls finish().
void SignInController::cancel()
{
    if (m_model && m_model->webSignIn() && m_model->webSignIn()->isWaiting())
        m_model->webSignIn()->cancel();
}

// Static, with guarded pointers and the address held by value in the coroutine's frame, because
// the controller can be destroyed during the wait. `self` is therefore checked again before the
// outcome is stored.
QCoro::Task<void> SignInController::signIn(QPointer<SignInController> self, QPointer<AppModel> model, QString address)
{
    SignInFlow::Outcome outcome = SignInFlow::Outcome::SignedIn;
    QString error;
    try {
        co_await model->signIn(address);
    } catch (const BrowserSignIn::Cancelled &) {
        outcome = SignInFlow::Outcome::Cancelled;
    } catch (...) {
        // The server's "error" answer (the person cancelled on the page)
        // arrives here too, as "Signing in was cancelled.": it is shown.
        outcome = SignInFlow::Outcome::Failed;
        error = AppModel::describe(std::current_exception());
    }
    if (!self)
        co_return;
    self->m_flow.finish(outcome, error);
    emit self->changed();
}

void SignInController::takePendingServer()
{
    if (!m_model || !m_model->pendingServer())
        return;
    const QString address = *m_model->pendingServer();
    if (!m_flow.takeLinkedAddress(address))
        return;
    // Cleared only once the flow has taken the address; a refused one returns above and stays
    // pending.
    m_model->setPendingServer(std::nullopt);
    m_model->environment().settings->setValue(ShellSettings::lastServer, address);
    // Only filled in: the person presses the button to sign in.
    emit changed();
}
