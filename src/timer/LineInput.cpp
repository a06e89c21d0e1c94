#include "timer/LineInput.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Until the field with suggestions is in: a plain line that submits on Return.
class PlainLineInput : public QLineEdit {
public:
    PlainLineInput(std::function<void()> submit, QWidget *parent)
        : QLineEdit(parent)
        , m_submit(std::move(submit))
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (!isReturn) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        event->accept();
        // Ctrl+Return is the start shortcut, live only while idle: while a
        // timer runs it must not start one through the line either.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return;
        if (m_submit)
            m_submit();
    }

private:
    std::function<void()> m_submit;
};

} // namespace

LineInput makeLineInput(AppModel *, const QFont &font, LineInputHooks hooks, QWidget *dressed, qreal)
{
    auto *edit = new PlainLineInput(std::move(hooks.submit), dressed);
    edit->setFrame(false);
    edit->setFont(font);
    QPalette clear = edit->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(clear);
    return {edit, edit};
}
