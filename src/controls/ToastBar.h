#pragma once

// The application's one transient message, as a glass capsule: the text (up
// to two lines, cut after the second), "Undo" when the toast can take its
// edit back, and a close button. It shows the model's current toast and
// hides itself while there is none; where it stands is the host's business.
// While the pointer rests on it the model holds the toast; once the pointer
// leaves, the toast goes 3 seconds later.

#include "model/ModelTypes.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppModel;
class PlainButton;
class PlainLabel;

class ToastBar : public QWidget {
    Q_OBJECT

public:
    explicit ToastBar(AppModel *model, QWidget *parent = nullptr);

    const std::optional<Toast> &toast() const { return m_toast; }
    PlainButton *undoButton() const { return m_undo; }
    PlainButton *dismissButton() const { return m_dismiss; }
    PlainLabel *messageLabel() const { return m_message; }

    // Runs the toast's undo once; the toast then goes, unless the undo put
    // up a toast of its own (a refusal, a failure), which stays.
    void undo();
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void follow();

    QPointer<AppModel> m_model;
    std::optional<Toast> m_toast;
    PlainLabel *m_message = nullptr;
    PlainButton *m_undo = nullptr;
    PlainButton *m_dismiss = nullptr;
};
