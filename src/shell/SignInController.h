#pragma once

// The sign-in screen's behaviour without its widgets: the typed address kept
// under "lastServer", starting the browser sign-in through the model,
// showing how it ended, Cancel while the browser page is open (a closed
// browser tab cannot be seen, so Cancel is the way out), and an address
// brought by a connect link, which fills the field for the person to confirm.

#include "model/AppModel.h"
#include "shell/SignInFlow.h"

#include <QObject>
#include <QPointer>

class SignInController : public QObject {
    Q_OBJECT

public:
    // Takes up a linked address waiting in the model at once, as the screen
    // does when it is first shown.
    explicit SignInController(AppModel *model, QObject *parent = nullptr);

    const SignInFlow &state() const { return m_flow; }
    QString subtitle() const;

    // The field's text as typed; stored as it is.
    void setServer(const QString &text);
    // The button or Return in the field.
    void submit();
    // Ends the wait for the browser; nothing when none is open.
    void cancel();

signals:
    void changed();

private:
    static QCoro::Task<void> signIn(QPointer<SignInController> self, QPointer<AppModel> model, QString address);
    void takePendingServer();

    QPointer<AppModel> m_model;
    SignInFlow m_flow;
};
