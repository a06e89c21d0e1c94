#pragma once

// One entry of an expanded recent group: its clock times, its duration
// (typed over to change it) and, under the pointer, the buttons that show
// it in the calendar and delete it.

#include "domain/TimeEntry.h"
#include "timer/EntryLineLook.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppModel;
class CommitField;
class PlainButton;
class ToneLabel;

class EntryLine : public QWidget {
    Q_OBJECT

public:
    using Reveal = std::function<void(const TimeEntry &)>;

    EntryLine(AppModel *model, Reveal onReveal, QWidget *parent = nullptr);

    // Shows the entry as it is now; the field keeps what is being typed.
    void setEntry(const TimeEntry &entry);
    const TimeEntry &entry() const { return m_entry; }
    const EntryLineLook &look() const { return m_look; }

    CommitField *durationField() const { return m_field; }
    ToneLabel *durationLabel() const { return m_duration; }
    PlainButton *revealButton() const { return m_reveal; }
    PlainButton *deleteButton() const { return m_delete; }
    bool hovering() const { return m_hovering; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showTrailing();

    QPointer<AppModel> m_model;
    Reveal m_onReveal;
    TimeEntry m_entry;
    EntryLineLook m_look;
    bool m_hovering = false;
    ToneLabel *m_times = nullptr;
    ToneLabel *m_duration = nullptr;
    CommitField *m_field = nullptr;
    PlainButton *m_reveal = nullptr;
    PlainButton *m_delete = nullptr;
};

// "Move in Calendar" as the only item of a row's context menu.
void showRevealMenu(QWidget *row, const QPoint &globalPos, const std::function<void()> &reveal);
