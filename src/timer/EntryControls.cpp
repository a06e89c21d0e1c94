/*
 * Builds the control row out of plain buttons and popup menus. Values come in through setValues
 * and are kept in m_values, from which the labels, the menus' check marks and the next billable
 * state are worked out. A choice goes out through a hook and changes nothing here, so the row
 * shows it when the host calls setValues again. The model is read for names, colours and menu
 * items, and is not written.
 */
#include "timer/EntryControls.h"

#include "controls/Fonts.h"
#include "controls/PlainText.h"
#include "controls/Theme.h"
#include "model/AppModel.h"
#include "timer/TimerKit.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>

namespace {

// Until the controls kit's project button, task and tag menus and billable
// toggle are in: the same values and changes through plain menus.
class PlainEntryControls : public EntryControls {
public:
    PlainEntryControls(AppModel *model, EntryControlHooks hooks, QWidget *parent)
        : EntryControls(parent)
        , m_model(model)
        , m_hooks(std::move(hooks))
    {
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(12);
        m_project = new DotLabelButton(8, uiFont(12), this);
        m_project->setToolTip(QStringLiteral("Project"));
        m_task = new PlainButton(QString(), uiFont(12), palette::textSecondary, this);
        m_tags = new PlainButton(QString(), uiFont(12), palette::textSecondary, this);
        m_billable = new BillableMark(this);
        m_row->addWidget(m_project);
        m_row->addWidget(m_task);
        m_row->addWidget(m_tags);
        m_row->addStretch(1);
        m_row->addWidget(m_billable);
        connect(m_project, &QAbstractButton::clicked, this, &PlainEntryControls::openProjects);
        connect(m_task, &QAbstractButton::clicked, this, &PlainEntryControls::openTasks);
        connect(m_tags, &QAbstractButton::clicked, this, &PlainEntryControls::openTags);
        connect(m_billable, &QAbstractButton::clicked, this, [this] {
            // The new state is the opposite of the last value handed in, not of anything the
            // button holds. With billable false in m_values, a click reports true.
            if (m_hooks.setBillable)
                m_hooks.setBillable(!m_values.billable);
        });
        // The project's dot colour depends on the scheme, so the last values are shown again when
        // it changes.
        connect(&Theme::instance(), &Theme::schemeChanged, this, [this] { display(m_values); });
    }

    void setValues(const EntryControlValues &values) override { display(values); }

    void replaceProjectControl(QWidget *control) override
    {
        // The built-in button is hidden rather than deleted, because display goes on writing to
        // m_project.
        m_row->replaceWidget(m_project, control);
        m_project->hide();
    }

private:
    void display(const EntryControlValues &values)
    {
        // Stored ahead of the model check, so the toggle and the menus work from the latest values
        // even if the labels can't be refreshed.
        m_values = values;
        if (!m_model)
            return;
        const Catalog &catalog = m_model->catalog();
        m_project->setLabel(catalog.projectLabel(values.projectId),
            m_model->projectColor(values.projectId, currentScheme()), values.projectId.has_value(),
            values.projectId ? palette::textSecondary : palette::textTertiary);
        const std::vector<ProjectTask> tasks = catalog.tasksOfProject(values.projectId);
        // Looked up in the whole catalog and not in the project's task list, so a task missing
        // from that list still shows its name.
        const auto task = values.taskId ? catalog.tasks.constFind(*values.taskId) : catalog.tasks.cend();
        m_task->setText(task != catalog.tasks.cend() ? task->name : QStringLiteral("Task"));
        // A project without tasks hides the button, unless the entry carries a task id: then it
        // stays, so the person can still choose "No task". An id the catalog doesn't know shows as
        // "Task".
        m_task->setVisible(!tasks.empty() || values.taskId);
        m_task->updateGeometry();
        QStringList names;
        // An unknown tag id is left out of the text but stays in m_values, so a later change in
        // the tag menu passes it on unharmed.
        for (const QString &id : values.tagIds) {
            const auto tag = catalog.tags.constFind(id);
            if (tag != catalog.tags.cend())
                names << tag->name;
        }
        m_tags->setText(names.isEmpty() ? QStringLiteral("#") : names.join(QStringLiteral(", ")));
        m_tags->updateGeometry();
        m_billable->setOn(values.billable);
    }

    void openProjects()
    {
        if (!m_model)
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("No project"), [this] { pickProject(std::nullopt); });
        std::vector<Project> projects;
        for (const Project &p : m_model->catalog().projects) {
            // Deleted and archived projects can't be newly picked. They are filtered into a copy,
            // which can then be sorted without touching the catalog.
            if (!p.deletedAt && !p.archivedAt)
                projects.push_back(p);
        }
        sortByLocalizedName(projects);
        for (const Project &p : projects)
            menu.addAction(menuText(p.name), [this, id = p.id] { pickProject(id); });
        menu.exec(m_project->mapToGlobal(QPoint(0, m_project->height())));
    }

    void openTasks()
    {
        if (!m_model)
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("No task"), [this] { pickTask(std::nullopt); });
        // The list follows the project in the last values handed in, so after a project change the
        // host must call setValues before this menu offers the new project's tasks.
        for (const ProjectTask &t : m_model->catalog().tasksOfProject(m_values.projectId))
            menu.addAction(menuText(t.name), [this, id = t.id] { pickTask(id); });
        menu.exec(m_task->mapToGlobal(QPoint(0, m_task->height())));
    }

    void openTags()
    {
        if (!m_model)
            return;
        QMenu menu(this);
        for (const Tag &t : m_model->catalog().liveTags()) {
            QAction *action = menu.addAction(menuText(t.name));
            action->setCheckable(true);
            action->setChecked(m_values.tagIds.contains(t.id));
            // Connected after setChecked, so setting the initial mark doesn't report a change. The
            // list is built from m_values at the time of the toggle: with tags a and b, checking c
            // reports a, b, c and unchecking a reports b. Removing the id first keeps it from
            // appearing twice.
            connect(action, &QAction::toggled, this, [this, id = t.id](bool on) {
                QStringList tags = m_values.tagIds;
                tags.removeAll(id);
                if (on)
                    tags.append(id);
                if (m_hooks.setTags)
                    m_hooks.setTags(tags);
            });
        }
        // A disabled line stands in for an empty menu, which would otherwise show nothing on a
        // click.
        if (menu.isEmpty())
            menu.addAction(QStringLiteral("No tags yet"))->setEnabled(false);
        menu.exec(m_tags->mapToGlobal(QPoint(0, m_tags->height())));
    }

    void pickProject(const std::optional<QString> &id)
    {
        // Hooks are optional, and calling an empty std::function throws. An absent id reports the
        // choice of no project.
        if (m_hooks.pickProject)
            m_hooks.pickProject(id);
    }

    void pickTask(const std::optional<QString> &id)
    {
        if (m_hooks.pickTask)
            m_hooks.pickTask(id);
    }

    QPointer<AppModel> m_model;
    EntryControlHooks m_hooks;
    EntryControlValues m_values;
    QHBoxLayout *m_row = nullptr;
    DotLabelButton *m_project = nullptr;
    PlainButton *m_task = nullptr;
    PlainButton *m_tags = nullptr;
    BillableMark *m_billable = nullptr;
};

} // namespace

// Callers see the abstract type alone, so another row can be returned here without changing them.
// Without a parent, the caller owns the widget.
EntryControls *makeEntryControls(AppModel *model, EntryControlHooks hooks, QWidget *parent)
{
    return new PlainEntryControls(model, std::move(hooks), parent);
}
