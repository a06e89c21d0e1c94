/*
 * Mirrors the model's current toast in a row of message, Undo and close button. Changes arrive
 * through toastChanged at follow(), which copies the toast and shows or hides the bar. undo() and
 * dismiss() never hide the bar themselves: they clear the toast in the model and leave the rest to
 * that signal.
 */
#include "controls/ToastBar.h"

#include "controls/Fonts.h"
#include "controls/Glass.h"
#include "controls/PlainButton.h"
#include "controls/PlainText.h"
#include "model/AppModel.h"

#include <QHBoxLayout>
#include <QPainter>

ToastBar::ToastBar(AppModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);

    m_message = new PlainLabel(QString(), this);
    m_message->setFont(uiFont(12));
    m_message->setMaximumLines(2);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(m_message, 1);
    row->addSpacerItem(new QSpacerItem(6, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));

    m_undo = new PlainButton(QStringLiteral("Undo"), uiFont(12, QFont::DemiBold), palette::blue, this);
    row->addWidget(m_undo, 0, Qt::AlignVCenter);
    m_dismiss = new PlainButton(Glyph::xmark, 9, QFont::Bold, palette::textTertiary, 12, this);
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);

    connect(m_undo, &QAbstractButton::clicked, this, &ToastBar::undo);
    connect(m_dismiss, &QAbstractButton::clicked, this, &ToastBar::dismiss);
    if (m_model)
        connect(m_model, &AppModel::toastChanged, this, &ToastBar::follow);
    // The signal tells only of later changes, so a toast already up when the bar is made is taken
    // over here.
    follow();
}

void ToastBar::follow()
{
    m_toast = m_model ? m_model->toast() : std::nullopt;
    if (!m_toast) {
        hide();
        return;
    }
    m_message->setText(m_toast->message);
    m_undo->setVisible(m_toast->canUndo());
    // The new text and the shown or hidden Undo button change the size the bar asks for, so the
    // layout around it must measure again.
    updateGeometry();
    show();
}

void ToastBar::undo()
{
    // Also reachable without the button, so it checks for itself that there is something to undo.
    if (!m_toast || !m_toast->canUndo())
        return;
    // Copies: the undo may replace or clear the toast this bar shows.
    const QUuid id = m_toast->id;
    const std::function<void()> action = m_toast->undo;
    action();
    // The id tells the toast just undone from one the action put up. The model is tested again
    // because the action may have run any code, even its deletion.
    if (m_model && m_model->toast() && m_model->toast()->id == id)
        m_model->setToast(std::nullopt);
}

void ToastBar::dismiss()
{
    if (m_model)
        m_model->setToast(std::nullopt);
}

void ToastBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Opaque where no compositor blends glass: the cards behind would read through.
    paintGlass(p, QRectF(rect()), 12, compositorRunning() ? glassOpacity : 1.0);
}

void ToastBar::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_model)
        m_model->setToastHover(true);
}

void ToastBar::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_model)
        m_model->setToastHover(false);
}
