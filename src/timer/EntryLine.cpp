/*
 * Lays out one row with times, duration and trailing buttons, and keeps it in step with an entry.
 * setEntry stores the entry, derives its look from the model and fills the widgets. The callbacks
 * read the stored entry when they fire, so they act on the latest one given. Hover events and
 * setEntry meet in showTrailing, which decides on the buttons.
 */
#include "timer/EntryLine.h"

#include "controls/CommitField.h"
#include "controls/Fonts.h"
#include "model/AppModel.h"
#include "timer/RecentGroup.h"
#include "timer/TimerKit.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>

void showRevealMenu(QWidget *row, const QPoint &globalPos, const std::function<void()> &reveal)
{
    // exec blocks until the menu closes, so the menu can live on the stack.
    QMenu menu(row);
    menu.addAction(RecentGroupLook::revealText(), reveal);
    menu.exec(globalPos);
}

EntryLine::EntryLine(AppModel *model, Reveal onReveal, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_onReveal(std::move(onReveal))
{
    const QFont font = uiFont(11.5, QFont::Normal, true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_times = new ToneLabel(QString(), font, palette::textTertiary, this);
    row->addWidget(m_times);
    row->addStretch(1);

    m_duration = new ToneLabel(QString(), font, palette::textSecondary, this);
    m_duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_duration);
    m_field = new CommitField(this);
    m_field->setFont(font);
    m_field->setAlignment(Qt::AlignRight);
    m_field->setFixedWidth(50);
    m_field->setToolTip(EntryLineLook::durationHelp());
    setTextTone(m_field, palette::textSecondary);
    // The result tells the field whether the typed text was accepted; it is false when the model
    // is gone or refuses the duration.
    m_field->setCommit(
        [this](const QString &typed) { return m_model && RecentActions::setDuration(*m_model, m_entry, typed); });
    row->addWidget(m_field);

    const TrailingArea trailing = makeTrailingArea(10, 18, EntryLineLook::deleteHelp(), this);
    m_reveal = trailing.reveal;
    m_delete = trailing.trash;
    row->addWidget(trailing.area);

    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        if (m_onReveal)
            m_onReveal(m_entry);
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            RecentActions::deleteEntry(*m_model, m_entry);
    });
    // No pointer has entered yet, so this hides both buttons from the start.
    showTrailing();
}

void EntryLine::setEntry(const TimeEntry &entry)
{
    // Kept even without a model, since the reveal callback needs the entry alone.
    m_entry = entry;
    if (!m_model)
        return;
    m_look = EntryLineLook::of(entry, *m_model);
    m_times->setText(m_look.times);
    m_duration->setText(m_look.duration);
    m_field->setValue(m_look.duration);
    m_duration->setVisible(!m_look.durationEditable);
    // A field being typed in stays even if the entry got locked meanwhile:
    // its commit is refused by the model, which says why.
    m_field->setVisible(m_look.durationEditable || m_field->isEditing());
    // The entry may have been locked or started while the pointer rests on the row, so the delete
    // button is decided again without waiting for a hover event.
    showTrailing();
}

void EntryLine::showTrailing()
{
    m_reveal->setVisible(m_hovering);
    // Showing an entry in the calendar is offered for locked and running ones too; deleting also
    // needs the look's consent.
    m_delete->setVisible(m_hovering && m_look.deletable);
}

void EntryLine::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovering = true;
    showTrailing();
}

void EntryLine::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    showTrailing();
}

void EntryLine::contextMenuEvent(QContextMenuEvent *event)
{
    showRevealMenu(this, event->globalPos(), [this] {
        if (m_onReveal)
            m_onReveal(m_entry);
    });
}
