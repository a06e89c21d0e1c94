#pragma once

// Committing the composed draft: Return in the quick-entry line or in an
// idle composer, the start button, the Timer menu's Start Timer. All of them
// hand a line and the draft (its description left out) to
// AppModel::commitQuickEntry and empty the draft when that succeeds.
//
// A commit may wait a while, for a new tag to be made on the server. Until it
// ends every further commit of the draft is ignored, whichever control asks:
// a second Return or start would otherwise log the same time twice. And the
// draft is emptied afterwards only while its description still is the
// committed line, so what the person typed during the wait stays.

#include "model/AppModel.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class DraftCommit : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        Ignored, // another commit was waiting, or the line was blank
        Refused, // the model refused (the draft's elapsed text); draft and line stay
        Emptied, // committed, and the draft was emptied
        Kept, // committed, but the draft had been retyped meanwhile and stays
    };
    Q_ENUM(Outcome)

    // The model's one instance, made on first use and owned by the model:
    // every control of every window shares it.
    static DraftCommit *of(AppModel *model);

    // A commit is waiting for the model.
    bool busy() const { return m_busy; }

    // Commits `line` with a copy of the model's draft whose description is
    // emptied.
    QCoro::Task<Outcome> commit(QString line);
    // Return in the quick-entry line: a line of only spaces and tabs is ignored.
    QCoro::Task<Outcome> submitLine(QString text);
    // The start button and Start Timer: the draft's description is the line.
    QCoro::Task<Outcome> startFromDraft();

signals:
    void busyChanged();
    // A commit ended. With `emptied` the draft was reset: an idle composer
    // still showing `line` clears it too.
    void committed(const QString &line, bool emptied);

private:
    explicit DraftCommit(AppModel *model);
    void setBusy(bool busy);
    static QCoro::Task<Outcome> run(QPointer<DraftCommit> self, QPointer<AppModel> model, QString line);

    QPointer<AppModel> m_model;
    bool m_busy = false;
};
