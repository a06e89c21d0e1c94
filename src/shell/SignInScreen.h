#pragma once

// The screen shown while nobody is signed in or after the server ended the
// session: the server's address and the button that signs in through the
// browser. Its behaviour is SignInController's; this is only its look.

#include "controls/Background.h"

#include <QWidget>

class AppModel;
class PlainButton;
class PlainLabel;
class QLineEdit;
class QPushButton;
class SignInController;

// The application's mark: a dark rounded square with a ring, three coloured
// arcs, a hand and a hub.
class AppMark : public QWidget {
    Q_OBJECT

public:
    explicit AppMark(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {64, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

class SignInScreen : public QuorvaneBackground {
    Q_OBJECT

public:
    explicit SignInScreen(AppModel *model, QWidget *parent = nullptr);

    SignInController *controller() const { return m_controller; }
    QLineEdit *serverField() const { return m_field; }
    QPushButton *signInButton() const { return m_button; }
    PlainButton *cancelButton() const { return m_cancel; }
    PlainLabel *errorLine() const { return m_error; }
    PlainLabel *subtitleLine() const { return m_subtitle; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();

    SignInController *m_controller;
    QWidget *m_card;
    PlainLabel *m_subtitle;
    QLineEdit *m_field;
    PlainLabel *m_error;
    QPushButton *m_button;
    PlainButton *m_cancel;
};
