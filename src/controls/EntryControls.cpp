/*
 * Draws the entry controls and turns clicks into signals, leaving the entry itself to the host.
 * Values arrive through the setters, which refresh label, accessible name and size; a pick or
 * toggle only emits, and the look changes once the host calls the setter again. Catalog changes
 * run the same refresh, so renamed projects, tasks and tags show up without a new value. The task
 * and tag menus are filled just before they open.
 */
#include "controls/EntryControls.h"

#include "controls/Fonts.h"
#include "controls/PlainText.h"
#include "controls/Popover.h"
#include "controls/ProjectDot.h"
#include "controls/ProjectPicker.h"
#include "controls/Theme.h"
#include "domain/ShownText.h"
#include "model/AppModel.h"

#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal textSize = 12;
constexpr int dotSize = 8;
// Dot and gap together put the label at x = 14; the size hint and the painting both rely on that
// sum.
constexpr int dotSpacing = 6;

const DynColor &valueColor(bool set)
{
    return set ? palette::textSecondary : palette::textTertiary;
}

} // namespace

// ---- project button ----

ProjectButton::ProjectButton(AppModel *model, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
{
    setFont(uiFont(textSize));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a mouse click does not move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Project"));
    connect(this, &QAbstractButton::clicked, this, &ProjectButton::toggle);
    if (model)
        connect(model, &AppModel::catalogChanged, this, &ProjectButton::refresh);
    // Gives the button its accessible name before the host has set a project.
    refresh();
}

void ProjectButton::setProject(const std::optional<QString> &projectId, const std::optional<QString> &taskId)
{
    // An unchanged value returns early, which spares the layout a needless pass when the host
    // repeats itself.
    if (projectId == m_projectId && taskId == m_taskId)
        return;
    m_projectId = projectId;
    m_taskId = taskId;
    refresh();
}

void ProjectButton::setCompact(bool compact)
{
    m_compact = compact;
    refresh();
}

void ProjectButton::setMinLabelWidth(std::optional<int> width)
{
    m_minLabelWidth = width;
    refresh();
}

QString ProjectButton::label() const
{
    // The model is held by a QPointer and may be gone; an empty catalog then takes its place, so
    // the label function needs no null case.
    return m_model ? entrycontrols::projectLabel(m_model->catalog(), m_projectId, m_taskId, m_compact)
                   : entrycontrols::projectLabel(Catalog(), m_projectId, m_taskId, m_compact);
}

void ProjectButton::refresh()
{
    setAccessibleName(QStringLiteral("Project: ") + label());
    // The size hint depends on the label, so the layout must be told as well as the painting.
    updateGeometry();
    update();
}

QSize ProjectButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal text = metrics.horizontalAdvance(label());
    // The least width only widens: a text of 50.2 gives 8 + 6 + 51 = 65, and with a least width of
    // 80 it gives 94.
    if (m_minLabelWidth)
        text = std::max<qreal>(text, *m_minLabelWidth);
    return {dotSize + dotSpacing + int(std::ceil(text)), int(std::ceil(metrics.height())) + 4};
}

void ProjectButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool set = m_projectId.has_value();
    const QColor dot = m_model ? m_model->projectColor(m_projectId, currentScheme()) : colorOf(palette::grey);
    paintProjectDot(p, QRectF(0, 0, dotSize, height()), dot, set, dotSize);
    QColor color = colorOf(valueColor(set));
    if (isDown())
        color = withOpacity(color, 0.5);
    // Uses the real width, not the hint, so a squeezed button elides its label instead of
    // overrunning.
    const QRect text(dotSize + dotSpacing, 0, width() - dotSize - dotSpacing, height());
    p.setFont(font());
    p.setPen(color);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        fontMetrics().elidedText(shownText::bounded(label()), Qt::ElideRight, text.width()));
}

void ProjectButton::toggle()
{
    // A second click closes the open popover. The pointers are cleared by the `closed` handler
    // below, not here.
    if (m_popover) {
        m_popover->close();
        return;
    }
    m_popover = new Popover(this);
    m_picker = new ProjectPicker(m_model, m_projectId);
    m_picker->setFixedSize(320, 380);
    m_popover->setContent(m_picker);
    connect(m_picker, &ProjectPicker::picked, this, [this](const std::optional<QString> &projectId) {
        // Closed first: the host may rebuild around the button when it hears of the pick.
        if (m_popover)
            m_popover->close();
        emit picked(projectId);
    });
    connect(m_picker, &ProjectPicker::cancelled, this, [this] {
        if (m_popover)
            m_popover->close();
    });
    // Every way of closing ends here, so `isOpen()` turns false in one place. The popover is
    // deleted later because closing can be reached from inside a signal of the picker, which is
    // then still on the call stack. Clearing the members at once lets the next click build a new
    // popover with the current project selected.
    connect(m_popover, &Popover::closed, this, [this, popover = m_popover] {
        if (popover)
            popover->deleteLater();
        m_popover = nullptr;
        m_picker = nullptr;
    });
    m_popover->open(this, Popover::Edge::bottom);
}

// ---- menu buttons ----

EntryMenuButton::EntryMenuButton(Glyph glyph, int maxTextWidth, QWidget *parent)
    : QToolButton(parent)
    , m_glyph(glyph)
    , m_maxTextWidth(maxTextWidth)
{
    setFont(uiFont(textSize));
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Starts out empty; the subclasses fill it on `aboutToShow`.
    setMenu(new QMenu(this));
}

void EntryMenuButton::setLabel(const QString &text, bool set)
{
    m_set = set;
    // Task and tag names are data: an "&" in them is shown, never a mnemonic.
    setButtonText(this, text);
    updateGeometry();
    update();
}

QSize EntryMenuButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal symbol = 14;
    // The text is capped and 4 is added for the gap. With a cap of 160, a text of 200 gives 14 +
    // 160 + 4 = 178, which leaves exactly 160 after the 18 that painting skips. Without text only
    // the symbol's 14 remains.
    const qreal words = text().isEmpty() ? 0 : std::min<qreal>(metrics.horizontalAdvance(text()), m_maxTextWidth) + 4;
    return {int(std::ceil(symbol + words)), int(std::ceil(metrics.height())) + 4};
}

void EntryMenuButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor color = colorOf(valueColor(m_set));
    if (isDown())
        color = withOpacity(color, 0.5);
    paintGlyph(p, m_glyph, QRectF(0, 0, 14, height()), color, 11);
    if (text().isEmpty())
        return;
    const QRect words(18, 0, width() - 18, height());
    p.setFont(font());
    p.setPen(color);
    p.drawText(words, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        fontMetrics().elidedText(shownText::bounded(text()), Qt::ElideRight, words.width()));
}

// ---- task menu ----

TaskMenu::TaskMenu(AppModel *model, QWidget *parent)
    : EntryMenuButton(Glyph::checklist, 160, parent)
    , m_model(model)
{
    setToolTip(QStringLiteral("Task"));
    // Filling at opening time means the items match the catalog and value of that moment, so
    // `refresh` need not touch them.
    connect(menu(), &QMenu::aboutToShow, this, &TaskMenu::fillMenu);
    if (model)
        connect(model, &AppModel::catalogChanged, this, &TaskMenu::refresh);
    refresh();
}

void TaskMenu::setValue(const std::optional<QString> &projectId, const std::optional<QString> &taskId)
{
    m_projectId = projectId;
    m_taskId = taskId;
    refresh();
}

void TaskMenu::refresh()
{
    const Catalog catalog = m_model ? m_model->catalog() : Catalog();
    // The menu decides its own visibility: a host that hides or shows it is overruled at the next
    // refresh.
    setVisible(entrycontrols::taskMenuShown(catalog, m_projectId, m_taskId));
    setLabel(entrycontrols::taskMenuTitle(catalog, m_taskId), m_taskId.has_value());
    setAccessibleName(text());
}

void TaskMenu::fillMenu()
{
    QMenu *items = menu();
    // Removes the items of the last opening, and with them their connections; otherwise they would
    // pile up.
    items->clear();
    // Only reports. `m_taskId` keeps its value until the host calls `setValue`.
    items->addAction(QStringLiteral("No task"), this, [this] { emit picked(std::nullopt); });
    items->addSeparator();
    if (!m_model)
        return;
    for (const ProjectTask &task : m_model->catalog().tasksOfProject(m_projectId)) {
        QAction *action = items->addAction(menuText(task.name));
        // An unset `m_taskId` equals no id, so no item gets the check mark.
        if (task.id == m_taskId)
            action->setIcon(glyphIcon(Glyph::check, colorOf(palette::textPrimary), 14));
        // The id is captured by value because the action fires after the loop variable is gone.
        connect(action, &QAction::triggered, this, [this, id = task.id] { emit picked(id); });
    }
}

// ---- tag menu ----

TagMenu::TagMenu(AppModel *model, QWidget *parent)
    : EntryMenuButton(Glyph::number, 140, parent)
    , m_model(model)
{
    setToolTip(QStringLiteral("Tags"));
    connect(menu(), &QMenu::aboutToShow, this, &TagMenu::fillMenu);
    if (model)
        connect(model, &AppModel::catalogChanged, this, &TagMenu::refresh);
    refresh();
}

void TagMenu::setTagIds(const QStringList &tagIds)
{
    m_tagIds = tagIds;
    refresh();
}

void TagMenu::refresh()
{
    const Catalog catalog = m_model ? m_model->catalog() : Catalog();
    // "Set" follows the ids, not the text: if the catalog knows none of them, the symbol stands
    // alone but in the set colour.
    setLabel(m_tagIds.isEmpty() ? QString() : entrycontrols::tagMenuLabel(catalog, m_tagIds), !m_tagIds.isEmpty());
    setAccessibleName(m_tagIds.isEmpty() ? QStringLiteral("Tags: none") : QStringLiteral("Tags"));
}

void TagMenu::fillMenu()
{
    QMenu *items = menu();
    items->clear();
    const std::vector<Tag> live = m_model ? m_model->catalog().liveTags() : std::vector<Tag>();
    // Disabled, so the hint can be read but not chosen.
    if (live.empty())
        items->addAction(entrycontrols::noTagsHint())->setEnabled(false);
    for (const Tag &tag : live) {
        QAction *action = items->addAction(menuText(tag.name));
        action->setCheckable(true);
        // Must come before the connection: `setChecked(true)` emits `toggled`, which would report
        // a change merely for opening the menu.
        action->setChecked(m_tagIds.contains(tag.id));
        // `m_tagIds` is read when the item is toggled, not when the menu is filled, so the new
        // list builds on the latest value from the host.
        connect(action, &QAction::toggled, this,
            [this, id = tag.id](bool on) { emit changed(entrycontrols::toggledTags(m_tagIds, id, on)); });
    }
}

// ---- billable toggle ----

BillableToggle::BillableToggle(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Billable"));
    // `m_on` is left alone here; without a `setOn` from the host, the next click reports the same
    // value again.
    connect(this, &QAbstractButton::clicked, this, [this] { emit changed(!m_on); });
    // Sets the tooltip and accessible description, which the member's default value alone would
    // leave empty.
    setOn(false);
}

void BillableToggle::setOn(bool on)
{
    m_on = on;
    setToolTip(on ? QStringLiteral("Billable") : QStringLiteral("Not billable"));
    setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
    update();
}

void BillableToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Keeps the circle at 22 and centres it: a width of 30 starts it at x = 4.
    const QRectF circle = QRectF(0, 0, 22, 22).translated((width() - 22) / 2.0, (height() - 22) / 2.0);
    qreal opacity = isDown() ? 0.5 : 1.0;
    // Set on the painter, so circle and symbol dim together while pressed.
    p.setOpacity(opacity);
    if (m_on) {
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(palette::amberTint));
        p.drawEllipse(circle);
    } else {
        // One point inside the circle's edge.
        p.setPen(QPen(colorOf(palette::wash7), 1));
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so the 1-wide stroke stays within the 22 circle and is
        // not cut off at the widget's edge.
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    paintGlyph(p, Glyph::dollar, circle, colorOf(m_on ? palette::amber : palette::textTertiary), 11, QFont::Bold);
}
