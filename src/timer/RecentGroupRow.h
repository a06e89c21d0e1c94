#pragma once

// One group of the recent-days list: the same work done once or several
// times on one day. From the row the person starts it again (its button or
// Ctrl and its digit), renames it, asks for another project, switches it
// between billable and not, types a new duration for a one-entry group,
// expands it to edit its entries one by one, deletes it and shows it in the
// calendar. Every change goes through the model.

#include "timer/EntryLine.h"
#include "timer/RecentGroup.h"
#include "timer/TimerKit.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>

class AppModel;
class BillableMark;
class CommitField;
class QShortcut;
class QVBoxLayout;

// The round play badge of a row: brighter under the pointer.
class PlayButton : public HoverRow {
    Q_OBJECT

public:
    explicit PlayButton(QWidget *parent = nullptr);
    void setColor(const QColor &color);

    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QColor m_color;
};

// A text button drawn in the plain style, aligned within its width.
class TextButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit TextButton(QWidget *parent = nullptr);
    // Kept apart from QAbstractButton's text, which would take "&" for a mnemonic.
    void setLabel(const QString &text, const QFont &font, const DynColor &tone);
    const QString &label() const { return m_text; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    // A capsule behind the text: the count pill.
    void setCapsule(bool capsule, const DynColor &fill = palette::wash3);
    void setMinimumExtent(QSize size) { m_minimum = size; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    DynColor m_tone;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    bool m_capsule = false;
    DynColor m_fill;
    QSize m_minimum;
};

class RecentGroupRow : public HoverRow {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> pickProject;
        EntryLine::Reveal reveal;
        std::function<void()> toggleExpanded;
    };

    RecentGroupRow(AppModel *model, Actions actions, QWidget *parent = nullptr);

    // Shows the group as it is now. Fields being typed in keep their text.
    void setGroup(const RecentDays::Group &group, std::optional<int> shortcut, bool expanded);
    const RecentDays::Group &group() const { return m_group; }
    const RecentGroupLook &look() const { return m_look; }
    std::optional<int> shortcutNumber() const { return m_shortcutNumber; }
    bool isExpanded() const { return m_expanded; }

    PlayButton *startButton() const { return m_start; }
    QShortcut *shortcut() const { return m_shortcut; }
    CommitField *descriptionField() const { return m_descriptionField; }
    QAbstractButton *projectButton() const { return m_projectButton; }
    TextButton *countPill() const { return m_count; }
    BillableMark *billableButton() const { return m_billable; }
    CommitField *durationField() const { return m_durationField; }
    TextButton *durationButton() const { return m_durationButton; }
    PlainButton *revealButton() const { return m_reveal; }
    PlainButton *deleteButton() const { return m_delete; }
    ToneLabel *shortcutHint() const { return m_hint; }
    std::vector<EntryLine *> entryLines() const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showTrailing();
    void showEntries();
    void reveal(const TimeEntry &entry);

    QPointer<AppModel> m_model;
    Actions m_actions;
    RecentDays::Group m_group;
    RecentGroupLook m_look;
    std::optional<int> m_shortcutNumber;
    bool m_expanded = false;

    PlayButton *m_start = nullptr;
    QShortcut *m_shortcut = nullptr;
    CommitField *m_descriptionField = nullptr;
    ToneLabel *m_descriptionLabel = nullptr;
    QAbstractButton *m_projectButton = nullptr;
    ProjectLine *m_projectLine = nullptr;
    TextButton *m_count = nullptr;
    BillableMark *m_billable = nullptr;
    CommitField *m_durationField = nullptr;
    ToneLabel *m_durationLabel = nullptr;
    TextButton *m_durationButton = nullptr;
    PlainButton *m_reveal = nullptr;
    PlainButton *m_delete = nullptr;
    ToneLabel *m_hint = nullptr;
    QWidget *m_entries = nullptr;
    QVBoxLayout *m_entriesLayout = nullptr;
    QHash<QString, EntryLine *> m_lines;
};
