/*
 * Shows one recent-days group as a row of widgets and turns clicks and typed text into changes on
 * the model. The constructor builds the widgets and connections; setGroup then stores the group,
 * derives a RecentGroupLook from it and pushes that look into the widgets. The handlers read the
 * stored group when they fire, so they act on what setGroup stored last. Edits go out through
 * RecentActions, while picking a project, revealing and expanding are left to the callbacks in
 * Actions. Description and duration each have alternative widgets, of which setGroup leaves one
 * visible.
 */
#include "timer/RecentGroupRow.h"

#include "controls/CommitField.h"
#include "controls/Fonts.h"
#include "controls/Shortcuts.h"
#include "model/AppModel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The project line as a button: the whole line takes clicks.
class ProjectLineButton : public QAbstractButton {
public:
    ProjectLineButton(ProjectLine *line, QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // The fixed height follows the size hint, which comes from the layout and so from the line
        // inside.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(line);
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so it needs a body; the child line does its
    // own painting.
    void paintEvent(QPaintEvent *) override { }
};

// Shared by the duration's field, label and button, so the text keeps its look when one replaces
// another.
QFont durationFont(bool running)
{
    return uiFont(12.5, running ? QFont::DemiBold : QFont::Medium, true);
}

} // namespace

// ---- PlayButton ----

PlayButton::PlayButton(QWidget *parent)
    : HoverRow(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(22, 22);
    setToolTip(RecentGroupLook::startHelp());
}

void PlayButton::setColor(const QColor &color)
{
    // setGroup passes the colour on every evaluation; an unchanged one costs no repaint.
    if (m_color == color)
        return;
    m_color = color;
    update();
}

bool PlayButton::hitButton(const QPoint &pos) const
{
    // Only the disc takes clicks, not the corners of the 22 by 22 square. The centre is (11, 11):
    // a press at (11, 0) is 11 away and counts, one at (0, 0) is about 15.6 away and does not.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(d.x(), d.y()) <= 11;
}

void PlayButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintPlayBadge(p, rect(), 22, m_color, hovering() || isDown() ? 0.36 : 0.2);
}

// ---- TextButton ----

TextButton::TextButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_tone(palette::textPrimary)
    , m_fill(palette::wash3)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TextButton::setLabel(const QString &text, const QFont &font, const DynColor &tone)
{
    // Compared before the members are overwritten, else nothing would ever differ. A new tone
    // alone repaints without a new layout pass.
    const bool resized = text != m_text || font != this->font();
    m_text = text;
    m_tone = tone;
    setFont(font);
    if (resized)
        updateGeometry();
    update();
}

void TextButton::setCapsule(bool capsule, const DynColor &fill)
{
    m_capsule = capsule;
    m_fill = fill;
    update();
}

QSize TextButton::sizeHint() const
{
    // The capsule adds 5 pixels on each side, and rounding up keeps fractional text widths from
    // being cut: a text 20.3 wide asks for 31 with a capsule and 21 without. The minimum extent
    // then applies to width and height separately.
    const QFontMetricsF metrics(font());
    const qreal padding = m_capsule ? 10 : 0;
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text) + padding)), int(std::ceil(metrics.height())))
        .expandedTo(m_minimum);
}

void TextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal dim = isDown() || !isEnabled() ? 0.5 : 1;
    QRectF area(rect());
    if (m_capsule) {
        // The capsule is the font height plus 4, at least 18, but never taller than the widget: a
        // font height of 13 gives 17, raised to 18. It is centred vertically, and half its height
        // as radius makes the ends round.
        const qreal side = std::min<qreal>(height(), std::max<qreal>(18, QFontMetricsF(font()).height() + 4));
        area = QRectF(0, (height() - side) / 2, width(), side);
        QPainterPath capsule;
        // The inset is half the pen's width, so the 0.5 outline stays inside the widget.
        capsule.addRoundedRect(area.adjusted(0.25, 0.25, -0.25, -0.25), side / 2, side / 2);
        p.fillPath(capsule, colorOf(m_fill));
        p.strokePath(capsule, QPen(colorOf(palette::wash7), 0.5));
    }
    p.setFont(font());
    p.setPen(withOpacity(colorOf(m_tone), dim));
    p.drawText(area, int(m_alignment | Qt::AlignVCenter), m_text);
}

// ---- the row ----

RecentGroupRow::RecentGroupRow(AppModel *model, Actions actions, QWidget *parent)
    : HoverRow(parent)
    , m_model(model)
    , m_actions(std::move(actions))
{
    setClickable(false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 5, 8, 5);
    column->setSpacing(2);
    auto *line = new QHBoxLayout;
    line->setSpacing(9);
    column->addLayout(line);

    m_start = new PlayButton(this);
    line->addWidget(m_start, 0, Qt::AlignVCenter);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    m_descriptionField = new CommitField(this);
    m_descriptionField->setFont(uiFont(12.5, QFont::Medium));
    m_descriptionField->setPlaceholderText(RecentGroupLook::descriptionPlaceholder());
    m_descriptionField->setToolTip(RecentGroupLook::descriptionHelp());
    m_descriptionField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_descriptionField->setMinimumWidth(60);
    setTextTone(m_descriptionField, palette::textPrimary);
    // The model is held by a QPointer, so a commit after its destruction returns false instead of
    // reaching a dead object.
    m_descriptionField->setCommit(
        [this](const QString &typed) { return m_model && RecentActions::rename(*m_model, m_group, typed); });
    // The field's own inset lies outside the column, so its text lines up with the project line.
    auto *fieldBox = new QHBoxLayout;
    fieldBox->setContentsMargins(-5, 0, -5, 0);
    fieldBox->addWidget(m_descriptionField);
    titles->addLayout(fieldBox);
    m_descriptionLabel = new ToneLabel(QString(), uiFont(12.5, QFont::Medium), palette::textPrimary, this);
    m_descriptionLabel->setMaximumLines(2);
    titles->addWidget(m_descriptionLabel);
    m_projectLine = new ProjectLine(this);
    m_projectButton = new ProjectLineButton(m_projectLine, this);
    titles->addWidget(m_projectButton);
    line->addLayout(titles, 1);

    m_count = new TextButton(this);
    m_count->setCapsule(true);
    m_count->setMinimumExtent({18, 18});
    line->addWidget(m_count, 0, Qt::AlignVCenter);

    m_billable = new BillableMark(this);
    line->addWidget(m_billable, 0, Qt::AlignVCenter);

    m_durationField = new CommitField(this);
    m_durationField->setAlignment(Qt::AlignRight);
    m_durationField->setFixedWidth(50);
    // The size check matters because setGroup keeps this field open while it is being edited, even
    // when the group has meanwhile grown to several entries. A typed duration then has no single
    // entry to go to and is refused.
    m_durationField->setCommit([this](const QString &typed) {
        return m_model && m_group.entries.size() == 1 && RecentActions::setDuration(*m_model, m_group.latest(), typed);
    });
    line->addWidget(m_durationField, 0, Qt::AlignVCenter);
    m_durationLabel = new ToneLabel(QString(), durationFont(false), palette::textPrimary, this);
    m_durationLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_durationLabel->setMinimumWidth(38);
    line->addWidget(m_durationLabel, 0, Qt::AlignVCenter);
    m_durationButton = new TextButton(this);
    m_durationButton->setAlignment(Qt::AlignRight);
    m_durationButton->setMinimumExtent({38, 0});
    line->addWidget(m_durationButton, 0, Qt::AlignVCenter);

    const TrailingArea trailing = makeTrailingArea(11, 20, QString(), this);
    m_reveal = trailing.reveal;
    m_delete = trailing.trash;
    // Where the buttons are not, the shortcut's hint.
    m_hint = new ToneLabel(QString(), uiFont(10.5), palette::separator, trailing.area);
    m_hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    trailing.row->addWidget(m_hint);
    line->addWidget(trailing.area, 0, Qt::AlignVCenter);

    m_entries = new QWidget(this);
    m_entriesLayout = new QVBoxLayout(m_entries);
    // The left margin of 31 is the play button's width of 22 plus the line's spacing of 9, so the
    // entry lines begin where the titles column begins. Change them together.
    m_entriesLayout->setContentsMargins(31, 2, 0, 2);
    m_entriesLayout->setSpacing(1);
    column->addWidget(m_entries);
    m_entries->hide();

    // The stored group is empty until the first setGroup, and an empty group has no latest entry
    // to start from.
    const auto startAgain = [this] {
        if (m_model && !m_group.entries.empty())
            RecentActions::startAgain(*m_model, m_group.latest());
    };
    connect(m_start, &QAbstractButton::clicked, this, startAgain);
    connect(m_projectButton, &QAbstractButton::clicked, this, [this] {
        if (m_actions.pickProject)
            m_actions.pickProject();
    });
    // Only asks the owner to expand or collapse. m_expanded changes when the owner calls setGroup
    // with the new value.
    const auto toggle = [this] {
        if (m_actions.toggleExpanded)
            m_actions.toggleExpanded();
    };
    connect(m_count, &QAbstractButton::clicked, this, toggle);
    connect(m_durationButton, &QAbstractButton::clicked, this, toggle);
    connect(m_billable, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            RecentActions::switchBillable(*m_model, m_group);
    });
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        if (!m_group.entries.empty())
            reveal(m_group.latest());
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            RecentActions::deleteGroup(*m_model, m_group);
    });
    connect(this, &HoverRow::hoveringChanged, this, &RecentGroupRow::showTrailing);
    // The play badge holds a resolved QColor, not a DynColor, so it has to be looked up again for
    // the new scheme.
    connect(&Theme::instance(), &Theme::schemeChanged, this, [this] {
        if (m_model && !m_group.entries.empty())
            m_start->setColor(m_model->projectColor(m_group.latest().projectId, currentScheme()));
    });
}

// Can be called as often as the data or the clock changes: widgets are updated in place, not
// rebuilt. An empty group, or a model that is gone, leaves the row as it was. The group, the
// expanded flag and the look are stored first, because showTrailing and showEntries read them at
// the end.
void RecentGroupRow::setGroup(const RecentDays::Group &group, std::optional<int> shortcut, bool expanded)
{
    if (!m_model || group.entries.empty())
        return;
    m_group = group;
    m_expanded = expanded;
    m_look = RecentGroupLook::of(group, shortcut, expanded, *m_model);
    const TimeEntry &latest = group.latest();

    m_start->setColor(m_model->projectColor(latest.projectId, currentScheme()));
    m_start->setAccessibleName(m_look.startAccessibleName);
    // The shortcut is remade only when its number changes, so ordinary updates leave it alone. The
    // old one is deleted first, and a row that loses its number ends up with a null m_shortcut.
    // Activation clicks the play button and so takes the same path as the mouse.
    if (shortcut != m_shortcutNumber) {
        m_shortcutNumber = shortcut;
        delete m_shortcut;
        m_shortcut = nullptr;
        if (shortcut) {
            m_shortcut = new QShortcut(recentKeySequence(*shortcut), m_start);
            m_shortcut->setContext(Qt::WindowShortcut);
            // One start per press, however long the key is held.
            m_shortcut->setAutoRepeat(false);
            connect(m_shortcut, &QShortcut::activated, m_start, &QAbstractButton::click);
        }
    }

    // A field being typed in stays a field, also if the group got locked
    // meanwhile: the model refuses the commit and says why.
    const bool field = m_look.editable || m_descriptionField->isEditing();
    m_descriptionField->setValue(latest.description);
    // At rest the field shows where the description begins, not where the caret was left.
    if (!m_descriptionField->isEditing())
        m_descriptionField->setCursorPosition(0);
    m_descriptionField->setVisible(field);
    m_descriptionLabel->setText(m_look.description);
    m_descriptionLabel->setTone(m_look.untitled ? palette::textTertiary : palette::textPrimary);
    m_descriptionLabel->setVisible(!field);

    m_projectLine->setEntry(latest, *m_model);
    m_projectButton->setEnabled(m_look.editable);
    setPlainToolTip(m_projectButton, m_look.projectHelp);

    // With a single entry the pill is hidden and keeps its former texts, which are set anew before
    // it shows again.
    m_count->setVisible(m_look.count >= 2);
    if (m_look.count >= 2) {
        m_count->setLabel(m_look.countText, uiFont(10.5, QFont::DemiBold, true),
            expanded ? palette::textPrimary : palette::textSecondary);
        m_count->setCapsule(true, expanded ? palette::wash6 : palette::wash3);
        m_count->setToolTip(m_look.countHelp);
        m_count->setAccessibleName(m_look.countAccessibleName);
    }

    // The mark is on as soon as one entry is billable, which matches switchBillable: with 1 of 3
    // billable it shows on, and a click switches billing off rather than on for the rest.
    m_billable->setOn(m_look.anyBillable);
    m_billable->setEnabled(m_look.editable);
    m_billable->setToolTip(m_look.billableHelp);

    const DynColor &durationTone = m_look.anyRunning ? palette::red : palette::textPrimary;
    using Form = RecentGroupLook::Duration;
    // An open edit outranks the look's form. If a second entry arrives while a duration is being
    // typed, the form becomes Expander, but the field stays and the button waits for a setGroup
    // after the edit has ended. The visibility conditions below exclude each other.
    const bool durationField = m_look.durationForm == Form::Editable || m_durationField->isEditing();
    const QFont font = durationFont(m_look.anyRunning);
    // Field and label get their font together, so comparing the field's is enough; the button
    // compares its own in setLabel.
    if (m_durationField->font() != font) {
        m_durationField->setFont(font);
        m_durationLabel->setFont(font);
    }
    setTextTone(m_durationField, durationTone);
    m_durationField->setValue(m_look.duration);
    m_durationField->setToolTip(m_look.durationHelp);
    m_durationField->setVisible(durationField);
    m_durationLabel->setText(m_look.duration);
    m_durationLabel->setVisible(!durationField && m_look.durationForm == Form::Plain);
    m_durationButton->setLabel(m_look.duration, font, durationTone);
    m_durationButton->setToolTip(m_look.durationHelp);
    m_durationButton->setVisible(!durationField && m_look.durationForm == Form::Expander);

    m_delete->setToolTip(m_look.deleteHelp);
    m_hint->setText(m_look.shortcutHint);
    showTrailing();
    showEntries();
}

// Runs after each setGroup and on each hover change. Hovering therefore needs no new look: the
// stored one already says whether delete is offered and what the hint reads.
void RecentGroupRow::showTrailing()
{
    const bool hovering = this->hovering();
    m_reveal->setVisible(hovering);
    m_delete->setVisible(hovering && m_look.deletable);
    m_hint->setVisible(!hovering && !m_look.shortcutHint.isEmpty());
}

void RecentGroupRow::showEntries()
{
    m_entries->setVisible(m_expanded);
    // A row that was never expanded creates no lines. Once lines exist they are kept up to date
    // while collapsed too, so expanding again reuses them.
    if (!m_expanded && m_lines.isEmpty())
        return;
    // Lines are kept by entry id, so one being typed in survives the tick.
    QHash<QString, EntryLine *> kept;
    std::vector<QWidget *> order;
    for (const TimeEntry &entry : m_group.entries) {
        // Taking a line out of m_lines marks it as still in use. With lines for a, b and c and a
        // group of b, c and d, b and c are reused, d is created, and a is left behind for the loop
        // below to retire.
        EntryLine *line = m_lines.take(entry.id);
        if (!line)
            line = new EntryLine(
                m_model, [this](const TimeEntry &e) { reveal(e); }, m_entries);
        line->setEntry(entry);
        kept.insert(entry.id, line);
        order.push_back(line);
    }
    // Must come before m_lines is replaced, which drops the last pointers to the leftover lines.
    for (EntryLine *gone : std::as_const(m_lines))
        retireFromLayout(m_entriesLayout, gone);
    m_lines = std::move(kept);
    arrangeInLayout(m_entriesLayout, order);
}

std::vector<EntryLine *> RecentGroupRow::entryLines() const
{
    // Follows the group's order, since a QHash has none. Entries without a line are skipped, so a
    // row never expanded gives an empty list, while a collapsed one still gives its hidden lines.
    std::vector<EntryLine *> out;
    for (const TimeEntry &entry : m_group.entries) {
        if (EntryLine *line = m_lines.value(entry.id))
            out.push_back(line);
    }
    return out;
}

void RecentGroupRow::reveal(const TimeEntry &entry)
{
    if (m_actions.reveal)
        m_actions.reveal(entry);
}

void RecentGroupRow::contextMenuEvent(QContextMenuEvent *event)
{
    // The group is read when the callback runs, so an update while the menu is open is taken into
    // account.
    showRevealMenu(this, event->globalPos(), [this] {
        if (!m_group.entries.empty())
            reveal(m_group.latest());
    });
}
