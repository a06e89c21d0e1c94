#pragma once

// The controls every entry editor shares: the project button with its
// picker popover, the task menu, the tag menu and the billable toggle. Each
// takes its value from the host and reports a change; the host writes, and
// passes the new value back. Values that are set are drawn in
// textSecondary, unset ones in textTertiary, at 12 points. Names are shown
// as typed: painted as plain text, "&" doubled in menu items.

#include "controls/EntryControlRules.h"
#include "controls/Icons.h"
#include "controls/Popover.h"
#include "controls/ProjectPicker.h"

#include <QAbstractButton>
#include <QPointer>
#include <QToolButton>

#include <optional>

class AppModel;
class Popover;
class ProjectPicker;

// A dot and the project's label; a click opens the project picker in a
// popover below it (320 × 380). A pick closes the popover before it is
// reported; Escape or a click elsewhere closes it without a report.
class ProjectButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ProjectButton(AppModel *model, QWidget *parent = nullptr);

    void setProject(const std::optional<QString> &projectId, const std::optional<QString> &taskId = std::nullopt);
    std::optional<QString> projectId() const { return m_projectId; }
    // The bare project name instead of the name with its client.
    void setCompact(bool compact);
    // The label's least width, when given.
    void setMinLabelWidth(std::optional<int> width);

    QString label() const;
    bool isOpen() const { return m_popover != nullptr; }
    ProjectPicker *picker() const { return m_picker; }
    Popover *popover() const { return m_popover; }

    QSize sizeHint() const override;

signals:
    void picked(const std::optional<QString> &projectId);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void toggle();
    void refresh();

    QPointer<AppModel> m_model;
    std::optional<QString> m_projectId;
    std::optional<QString> m_taskId;
    bool m_compact = false;
    std::optional<int> m_minLabelWidth;
    QPointer<Popover> m_popover;
    QPointer<ProjectPicker> m_picker;
};

// A symbol and a short text that opens a menu: the look of the task and tag
// menus (no bezel, no arrow).
class EntryMenuButton : public QToolButton {
    Q_OBJECT

public:
    EntryMenuButton(Glyph glyph, int maxTextWidth, QWidget *parent = nullptr);

    void setLabel(const QString &text, bool set);
    bool isSet() const { return m_set; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_glyph;
    int m_maxTextWidth;
    bool m_set = false;
};

// The task of an entry, chosen among the project's open tasks. Shown only
// while the project has open tasks or a task is set.
class TaskMenu : public EntryMenuButton {
    Q_OBJECT

public:
    explicit TaskMenu(AppModel *model, QWidget *parent = nullptr);

    void setValue(const std::optional<QString> &projectId, const std::optional<QString> &taskId);

signals:
    // The picked task's id, or none for "No task".
    void picked(const std::optional<QString> &taskId);

private:
    void refresh();
    void fillMenu();

    QPointer<AppModel> m_model;
    std::optional<QString> m_projectId;
    std::optional<QString> m_taskId;
};

// The tags of an entry: the label names them, the menu turns live tags on
// and off.
class TagMenu : public EntryMenuButton {
    Q_OBJECT

public:
    explicit TagMenu(AppModel *model, QWidget *parent = nullptr);

    void setTagIds(const QStringList &tagIds);
    QStringList tagIds() const { return m_tagIds; }

signals:
    void changed(const QStringList &tagIds);

private:
    void refresh();
    void fillMenu();

    QPointer<AppModel> m_model;
    QStringList m_tagIds;
};

// "$" in a 22 × 22 circle: amber on its tint when on, an outlined circle when off.
class BillableToggle : public QAbstractButton {
    Q_OBJECT

public:
    explicit BillableToggle(QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }

    QSize sizeHint() const override { return {22, 22}; }

signals:
    // The opposite of the shown value; the look follows when the host passes it back.
    void changed(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_on = false;
};
