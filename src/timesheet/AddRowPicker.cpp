/*
 * Builds a two-page widget in which a chosen project either yields a row key at once or leads to a
 * list of that project's tasks. Both pages exist from construction on; m_project decides which one
 * shows, and whether a new catalog or set of existing keys refills the task page. A choice on the
 * project page goes through pick() to added() or showProject(), while a click on a task row emits
 * added() directly.
 */
#include "timesheet/AddRowPicker.h"

#include "controls/Fonts.h"
#include "controls/PlainButton.h"
#include "controls/ProjectDot.h"
#include "controls/ProjectPicker.h"
#include "controls/Theme.h"
#include "controls/ThinScrollBar.h"
#include "model/AppModel.h"
#include "timesheet/AddRowRules.h"
#include "timesheet/RoleLabel.h"
#include "timesheet/SheetPaint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int taskPageWidth = 300;
constexpr int taskListHeight = 300;

} // namespace

// The page comes back without a parent, so the caller has to give it one or delete it.
QWidget *makeProjectPage(
    AppModel &model, std::function<void(const std::optional<QString> &)> onPick, std::function<void()> onCancel)
{
    // No project of the sheet is the current one.
    auto *picker = new ProjectPicker(&model, std::nullopt);
    // A fixed size is also the minimum size, so showProject() and sizeHint() arrive at no less
    // than 320 by 380, whatever the page's own hint says.
    picker->setFixedSize(320, 380);
    QObject::connect(picker, &ProjectPicker::picked, picker, std::move(onPick));
    QObject::connect(picker, &ProjectPicker::cancelled, picker, std::move(onCancel));
    return picker;
}

// ---- task rows ----

TaskRowButton::TaskRowButton(const QString &label, bool onSheet, QWidget *parent)
    : QAbstractButton(parent)
    , m_label(label)
    , m_onSheet(onSheet)
{
    setAccessibleName(label);
    // A disabled button emits no clicked(), which is what keeps a row of the sheet from being
    // added again.
    setEnabled(!onSheet);
    setCursor(onSheet ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Repaints the row when the mouse enters or leaves; paintEvent() reads underMouse() for its
    // highlight.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setFont(uiFont(13));
    if (onSheet)
        setAccessibleDescription(QStringLiteral("on the sheet"));
}

QSize TaskRowButton::sizeHint() const
{
    // 28 is the task page's left and right margin of 14 each, so a row asks for 272 of the 300
    // pixels. The 10 matches the 5 above and below the text in paintEvent().
    return {taskPageWidth - 28, QFontMetrics(font()).height() + 10};
}

void TaskRowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF box(rect());
    if (isEnabled() && (underMouse() || hasFocus()))
        sheetPaint::fillRounded(p, box, 6, colorOf(palette::wash4));
    QColor color = colorOf(palette::textPrimary);
    if (isDown())
        color = withOpacity(color, 0.5);
    const QRectF inner = box.adjusted(8, 5, -8, -5);
    qreal noteWidth = 0;
    if (m_onSheet) {
        const QFont noteFont = uiFont(11);
        const QString note = QStringLiteral("on the sheet");
        noteWidth = QFontMetricsF(noteFont).horizontalAdvance(note) + 1;
        sheetPaint::text(p, inner, Qt::AlignRight | Qt::AlignVCenter, noteFont, colorOf(palette::textTertiary), note);
        color = withOpacity(color, 0.5);
    }
    // With a note, the label's rectangle ends 8 pixels before it; without one, the label has the
    // whole inner width.
    sheetPaint::text(p, inner.adjusted(0, 0, -(noteWidth + (noteWidth > 0 ? 8 : 0)), 0),
        Qt::AlignLeft | Qt::AlignVCenter, font(), color, m_label);
}

// ---- picker ----

AddRowPicker::AddRowPicker(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    m_projectPage = makeProjectPage(
        model, [this](const std::optional<QString> &id) { pick(id); }, [this] { emit cancelled(); });
    m_projectPage->setParent(this);

    m_taskPage = new QWidget(this);
    m_taskPage->setFixedWidth(taskPageWidth);
    auto *column = new QVBoxLayout(m_taskPage);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *back = new PlainButton(Glyph::chevronLeft, 13, QFont::DemiBold, palette::textTertiary, 20);
    back->setToolTip(QStringLiteral("Choose another project"));
    back->setAccessibleName(QStringLiteral("Choose another project"));
    connect(back, &QAbstractButton::clicked, this, [this] { showProject(std::nullopt); });
    m_back = back;
    header->addWidget(back);
    m_dot = new ProjectDot(QColor(), true, 8);
    header->addWidget(m_dot);
    m_heading = new RoleLabel(QString(), uiFont(13, QFont::DemiBold), palette::textPrimary);
    header->addWidget(m_heading, 1);
    column->addLayout(header);
    column->addWidget(new RoleLabel(QStringLiteral("Which task?"), uiFont(11.5), palette::textTertiary));

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(taskListHeight);
    makeThin(scroll->verticalScrollBar());
    scroll->viewport()->setAutoFillBackground(false);
    m_rowsHolder = new QWidget;
    m_rows = new QVBoxLayout(m_rowsHolder);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    scroll->setWidget(m_rowsHolder);
    // Has to follow setWidget(), which turns the background fill on for the widget it takes.
    m_rowsHolder->setAutoFillBackground(false);
    column->addWidget(scroll);
    // Hidden explicitly, so that showing the picker shows the project page alone.
    m_taskPage->hide();

    // If the project has left the catalog, the task page stays open with the heading "Project" and
    // at least its "No task" row.
    connect(&m_model, &AppModel::catalogChanged, this, [this] {
        if (m_project)
            fillTaskPage();
    });
    // The dot holds a finished colour for one scheme, so it is looked up again when the scheme
    // changes.
    connect(&Theme::instance(), &Theme::schemeChanged, this, [this] {
        if (m_project)
            m_dot->setColor(m_model.projectColor(m_project, currentScheme()));
    });
}

void AddRowPicker::setExisting(const QSet<QString> &existing)
{
    // An unchanged set leaves the row buttons alone; a refill would delete them, and the keyboard
    // focus with them.
    if (existing == m_existing)
        return;
    m_existing = existing;
    if (m_project)
        fillTaskPage();
}

void AddRowPicker::pick(const std::optional<QString> &projectId)
{
    const AddRowRules::Pick pick = AddRowRules::pick(projectId, m_model.catalog());
    if (pick.add)
        emit added(*pick.add);
    else
        showProject(pick.project);
}

void AddRowPicker::showProject(std::optional<QString> projectId)
{
    m_project = std::move(projectId);
    // The rows are filled before any size is read, because the task page's hint depends on them.
    if (m_project)
        fillTaskPage();
    m_projectPage->setVisible(!m_project);
    m_taskPage->setVisible(m_project.has_value());
    QWidget *shown = m_project ? m_taskPage : m_projectPage;
    // The picker has no layout of its own, so the shown page is sized by hand. pageChanged() comes
    // last, when sizeHint() already answers for the new page.
    shown->resize(shown->sizeHint().expandedTo(shown->minimumSize()));
    updateGeometry();
    emit pageChanged();
}

void AddRowPicker::fillTaskPage()
{
    // Needs m_project to be set, since it is dereferenced unchecked; the callers test it first.
    const Catalog &catalog = m_model.catalog();
    m_heading->setTextIfChanged(AddRowRules::projectHeading(*m_project, catalog));
    m_dot->setColor(m_model.projectColor(m_project, currentScheme()));
    // takeAt() hands over the layout item but not its widget, so both are deleted. The closing
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const AddRowRules::TaskRow &row : AddRowRules::taskRows(*m_project, catalog, m_existing)) {
        auto *button = new TaskRowButton(row.label, row.onSheet);
        // The lambda keeps its own copy of the key, as the list of rows lives only for this loop.
        const QString key = row.key;
        connect(button, &QAbstractButton::clicked, this, [this, key] { emit added(key); });
        m_rows->addWidget(button);
    }
    m_rows->addStretch(1);
    m_rowsHolder->adjustSize();
    // The holder's parent is the viewport, and the viewport's parent is the scroll area. A list
    // 120 high gets a minimum of 120; one 450 high gets 300 and scrolls.
    if (auto *scroll = qobject_cast<QScrollArea *>(m_rowsHolder->parentWidget()->parentWidget()))
        scroll->setMinimumHeight(std::min(taskListHeight, m_rowsHolder->sizeHint().height()));
}

std::vector<TaskRowButton *> AddRowPicker::taskRows() const
{
    std::vector<TaskRowButton *> out;
    for (int i = 0; i < m_rows->count(); ++i) {
        // The stretch at the end has no widget, so the cast gives null and it is left out.
        if (auto *button = qobject_cast<TaskRowButton *>(m_rows->itemAt(i)->widget()))
            out.push_back(button);
    }
    return out;
}

QSize AddRowPicker::sizeHint() const
{
    const QWidget *shown = m_project ? m_taskPage : m_projectPage;
    return shown->sizeHint().expandedTo(shown->minimumSize());
}
