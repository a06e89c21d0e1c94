#pragma once

// The one list in which a person chooses an entry's project, or none: a
// search field above a grouped, scrolling list ("No project", "Recent", one
// group per client). Down and Up move the highlight (no wrap-around),
// Return picks it, Escape cancels; the pointer highlights and a click picks.
// It writes nothing: it reports a pick or a cancel, and the host closes it.
//
// The host sizes it (the project button shows it at 320 × 380). It follows
// the catalog and the recent entries while it shows.

#include "controls/ProjectPickerRules.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class AppModel;
class QLineEdit;
class ProjectPickerList;

class ProjectPicker : public QWidget {
    Q_OBJECT

public:
    // `selected`: the host's project, marked with a check mark (none: "No project").
    ProjectPicker(AppModel *model, std::optional<QString> selected, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }

    // ---- state, for tests ----
    const std::vector<ProjectPickerGroup> &groups() const { return m_groups; }
    const std::vector<ProjectPickerItem> &items() const { return m_items; }
    int highlight() const { return m_highlight; }
    // Where item `index`'s row is, in global coordinates; empty while it is scrolled out of sight.
    QRect itemRect(int index) const;

    QSize sizeHint() const override { return {320, 380}; }

signals:
    // The picked project's id, or none for "No project".
    void picked(const std::optional<QString> &projectId);
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ProjectPickerList;
    void catalogChanged();
    void rebuild();
    void setHighlight(int highlight);
    void pick(int index);

    QPointer<AppModel> m_model;
    std::optional<QString> m_selected;
    QLineEdit *m_search = nullptr;
    ProjectPickerList *m_list = nullptr;
    ProjectPickerIndex m_index;
    std::vector<ProjectPickerGroup> m_groups;
    std::vector<ProjectPickerItem> m_items;
    int m_highlight = 0;
};
