#include "calendar/EntryChoices.h"

#include "controls/Fonts.h"
#include "controls/PlainText.h"
#include "model/AppModel.h"

#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

namespace {

QToolButton *menuButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFont(uiFont(12));
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    return button;
}

// Menu buttons with the catalog's names, until the kit's controls come in.
class PlainEntryChoices : public EntryChoices {
public:
    PlainEntryChoices(AppModel &model, QWidget *parent)
        : EntryChoices(parent)
        , m_model(&model)
        , m_project(menuButton(parent))
        , m_task(menuButton(parent))
        , m_tags(menuButton(parent))
        , m_billable(new QToolButton(parent))
    {
        m_project->setMenu(new QMenu(m_project));
        m_task->setMenu(new QMenu(m_task));
        m_tags->setMenu(new QMenu(m_tags));
        m_billable->setText(QStringLiteral("$"));
        m_billable->setCheckable(true);
        m_billable->setAutoRaise(true);
        m_billable->setFixedSize(22, 22);
        connect(m_project->menu(), &QMenu::aboutToShow, this, &PlainEntryChoices::fillProjects);
        connect(m_task->menu(), &QMenu::aboutToShow, this, &PlainEntryChoices::fillTasks);
        connect(m_tags->menu(), &QMenu::aboutToShow, this, &PlainEntryChoices::fillTags);
        connect(m_billable, &QToolButton::clicked, this, [this] {
            const bool next = !m_on;
            m_billable->setChecked(m_on);
            emit billableChanged(next);
        });
        connect(&model, &AppModel::catalogChanged, this, &PlainEntryChoices::refresh);
        refresh();
    }

    QWidget *projectControl() const override { return m_project; }
    QWidget *taskControl() const override { return m_task; }
    QWidget *tagControl() const override { return m_tags; }
    QWidget *billableControl() const override { return m_billable; }

    void setValues(const std::optional<QString> &projectId, const std::optional<QString> &taskId,
        const QStringList &tagIds, bool billable) override
    {
        m_projectId = projectId;
        m_taskId = taskId;
        m_tagIds = tagIds;
        m_on = billable;
        refresh();
    }

    bool isOpen() const override
    {
        return m_project->menu()->isVisible() || m_task->menu()->isVisible() || m_tags->menu()->isVisible();
    }

private:
    void refresh()
    {
        if (!m_model)
            return;
        const Catalog &catalog = m_model->catalog();
        const QString label = catalog.projectLabel(m_projectId);
        m_project->setText(menuText(m_project->fontMetrics().elidedText(label, Qt::ElideRight, 130)));
        m_project->setToolTip(toolTipText(label));
        const QString task = m_taskId && catalog.tasks.contains(*m_taskId) ? catalog.tasks.value(*m_taskId).name
                                                                          : QString();
        const bool hasTasks = !catalog.tasksOfProject(m_projectId).empty();
        m_task->setText(menuText(task.isEmpty() ? QStringLiteral("No task") : task));
        m_task->setVisible(hasTasks || m_taskId.has_value());
        QStringList names;
        for (const QString &id : m_tagIds) {
            if (catalog.tags.contains(id))
                names << catalog.tags.value(id).name;
        }
        std::sort(names.begin(), names.end());
        m_tags->setText(menuText(names.isEmpty() ? QStringLiteral("Tags") : names.join(QStringLiteral(", "))));
        m_billable->setChecked(m_on);
    }

    void fillProjects()
    {
        QMenu *menu = m_project->menu();
        menu->clear();
        menu->addAction(QStringLiteral("No project"), this, [this] { emit projectPicked(std::nullopt); });
        for (const Project &p : m_model->catalog().projects) {
            if (p.deletedAt || p.archivedAt)
                continue;
            const QString id = p.id;
            menu->addAction(menuText(p.name), this, [this, id] { emit projectPicked(id); });
        }
    }

    void fillTasks()
    {
        QMenu *menu = m_task->menu();
        menu->clear();
        menu->addAction(QStringLiteral("No task"), this, [this] { emit taskPicked(std::nullopt); });
        for (const ProjectTask &t : m_model->catalog().tasksOfProject(m_projectId)) {
            const QString id = t.id;
            menu->addAction(menuText(t.name), this, [this, id] { emit taskPicked(id); });
        }
    }

    void fillTags()
    {
        QMenu *menu = m_tags->menu();
        menu->clear();
        for (const Tag &t : m_model->catalog().liveTags()) {
            QAction *action = menu->addAction(menuText(t.name));
            action->setCheckable(true);
            action->setChecked(m_tagIds.contains(t.id));
            const QString id = t.id;
            connect(action, &QAction::triggered, this, [this, id](bool on) {
                QStringList next = m_tagIds;
                next.removeAll(id);
                if (on)
                    next << id;
                emit tagsChanged(next);
            });
        }
    }

    QPointer<AppModel> m_model;
    QToolButton *m_project;
    QToolButton *m_task;
    QToolButton *m_tags;
    QToolButton *m_billable;
    std::optional<QString> m_projectId;
    std::optional<QString> m_taskId;
    QStringList m_tagIds;
    bool m_on = false;
};

EntryChoicesFactory &factory()
{
    static EntryChoicesFactory f;
    return f;
}

} // namespace

void setEntryChoicesFactory(EntryChoicesFactory f)
{
    factory() = std::move(f);
}

EntryChoices *makeEntryChoices(AppModel &model, QWidget *parent, const EntryChoicesOptions &options)
{
    if (factory())
        return factory()(model, parent, options);
    return new PlainEntryChoices(model, parent);
}
