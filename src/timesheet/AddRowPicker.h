#pragma once

// The popover content that puts a row on the week's sheet: first a project
// (or "No project"), then, for a project with open tasks, a task or "No
// task". It reports the chosen row key, or a cancel on the first page; it
// never closes itself.

#include <QAbstractButton>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class AppModel;
class ProjectDot;
class QVBoxLayout;
class RoleLabel;

// The first page: the kit's project picker, without a current project.
QWidget *makeProjectPage(
    AppModel &model, std::function<void(const std::optional<QString> &)> onPick, std::function<void()> onCancel);

// One row of the task page.
class TaskRowButton : public QAbstractButton {
    Q_OBJECT

public:
    TaskRowButton(const QString &label, bool onSheet, QWidget *parent = nullptr);
    // The task's name as typed (kept out of the button's text, where "&" would make a shortcut).
    const QString &label() const { return m_label; }
    bool onSheet() const { return m_onSheet; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    bool m_onSheet = false;
};

class AddRowPicker : public QWidget {
    Q_OBJECT

public:
    explicit AddRowPicker(AppModel &model, QWidget *parent = nullptr);

    // The keys of the rows the sheet shows.
    void setExisting(const QSet<QString> &existing);
    // The project whose tasks are shown; none on the first page.
    const std::optional<QString> &project() const { return m_project; }
    QWidget *projectPage() const { return m_projectPage; }
    QWidget *taskPage() const { return m_taskPage; }
    QAbstractButton *backButton() const { return m_back; }
    std::vector<TaskRowButton *> taskRows() const;

    QSize sizeHint() const override;

signals:
    void added(const QString &key);
    void cancelled();
    // The shown page changed, and with it the size.
    void pageChanged();

private:
    void pick(const std::optional<QString> &projectId);
    void showProject(std::optional<QString> projectId);
    void fillTaskPage();

    AppModel &m_model;
    QSet<QString> m_existing;
    std::optional<QString> m_project;
    QWidget *m_projectPage = nullptr;
    QWidget *m_taskPage = nullptr;
    QAbstractButton *m_back = nullptr;
    ProjectDot *m_dot = nullptr;
    RoleLabel *m_heading = nullptr;
    QWidget *m_rowsHolder = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
