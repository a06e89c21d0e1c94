// The idle question on a real display: asked without waiting for its answer,
// it blocks every window of ours until it is answered, keeps the keyboard
// when one of them is brought forward, and asks to stay on top.

#include "shell/ShellDialogs.h"

#include "support/XTestInput.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <xcb/xcb.h>

namespace {

QMessageBox *openMessageBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

QAbstractButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

QPoint centreOf(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// The window X gives the keyboard to, as the server has it now.
WId inputFocus()
{
    xcb_connection_t *c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const WId focus = reply ? WId(reply->focus) : 0;
    free(reply);
    return focus;
}

} // namespace

class IdleQuestionX11Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(xtest::available()); }

    void theQuestionHoldsTheAppUntilAnswered()
    {
        QWidget main;
        auto *layout = new QVBoxLayout(&main);
        auto *start = new QPushButton(QStringLiteral("Start"));
        layout->addWidget(start);
        int presses = 0;
        connect(start, &QPushButton::clicked, this, [&] { ++presses; });
        main.setGeometry(20, 20, 240, 120);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        xtest::click(centreOf(start));
        QTRY_COMPARE(presses, 1);

        std::optional<IdleAnswer> answer;
        const IdleAlert alert {QStringLiteral("You were away for 0:11"),
            QStringLiteral("Since 2:00 PM, while the timer ran on \u201cLaunch\u201d. What should happen to that time?")};
        const auto ask = [&] {
            answer.reset();
            idleQuestionBox()(alert, [&](IdleAnswer a) { answer = a; });
        };
        ask();
        // The question is up and the asking has returned: no loop of its own waits for the answer.
        QVERIFY(!answer);
        QMessageBox *box = openMessageBox();
        QVERIFY(box);
        QCOMPARE(QApplication::activeModalWidget(), box);
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QTRY_VERIFY(box->isActiveWindow());

        // The main window brought forward (a second launch does that): the
        // keyboard goes back to the question, and Escape there keeps the time.
        main.raise();
        main.activateWindow();
        QTRY_COMPARE(inputFocus(), box->winId());
        xtest::pressEscape();
        QTRY_COMPARE(answer, std::optional(IdleAnswer::KeepIt));

        // A click on the main window goes nowhere while the question is up;
        // the answer's click comes after it, so once the answer is in, it
        // would have been seen.
        ask();
        QTRY_VERIFY(openMessageBox());
        box = openMessageBox();
        QTRY_VERIFY(box->isActiveWindow());
        QVERIFY(!box->geometry().contains(centreOf(start)));
        xtest::click(centreOf(start));
        QAbstractButton *stop = buttonNamed(box, QStringLiteral("Discard and Stop"));
        QVERIFY(stop);
        xtest::click(centreOf(stop));
        QTRY_COMPARE(answer, std::optional(IdleAnswer::DiscardAndStop));
        QCOMPARE(presses, 1);

        // Answered, the app takes clicks again.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        xtest::click(centreOf(start));
        QTRY_COMPARE(presses, 2);
    }
};

QTEST_MAIN(IdleQuestionX11Test)
#include "tst_idle_question_x11.moc"
