/*
 * Builds one entry's card, two lines of controls plus a refusal banner, and keeps it in step with
 * the model. Values flow in through setEntry() and the model's signals to refresh(), which hands
 * m_entry to the controls. Edits flow out by another path: a rule is applied to the entry fetched
 * afresh by id, and the result is committed to the model. After construction m_entry changes only
 * in setEntry(), so an edit shows once the host passes the entry back. Menu items, picks and
 * delete go through settled() first, so typed text is committed before they act.
 */
#include "calendar/EntryRowView.h"

#include "calendar/DayText.h"
#include "calendar/EntryActions.h"
#include "calendar/EntryChoices.h"
#include "calendar/EntryMoveMenu.h"
#include "calendar/EntryRowRules.h"
#include "controls/CommitField.h"
// EntryControls.h asks its includer for the popover and the picker.
#include "controls/EntryControls.h"
#include "controls/Fonts.h"
#include "controls/Icons.h"
#include "controls/PaintBands.h"
#include "controls/PlainButton.h"
#include "controls/PlainText.h"
#include "controls/Popover.h"
#include "controls/ProjectPicker.h"
#include "controls/Theme.h"
#include "domain/Amounts.h"
#include "model/AppModel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// A small painted mark beside the description: a symbol, or the running dot.
class Mark : public QWidget {
public:
    using Paint = std::function<void(QPainter &, const QRectF &)>;

    Mark(QSize size, Paint paint, QWidget *parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
        // The layout can neither stretch nor squeeze a mark, so its paint function can rely on the
        // size it was made for.
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_paint(p, rect());
    }

private:
    Paint m_paint;
};

Mark *glyphMark(Glyph glyph, qreal size, const DynColor &color, QWidget *parent)
{
    // The colour is resolved inside the function at each paint, so after a change of scheme a
    // repaint is enough and the mark need not be rebuilt.
    return new Mark(
        QSize(int(size) + 4, int(size) + 4),
        [glyph, size, color](QPainter &p, const QRectF &box) { paintGlyph(p, glyph, box, colorOf(color), size); },
        parent);
}

// A red dot with a glow of its own colour.
Mark *runningDot(QWidget *parent)
{
    return new Mark(
        QSize(12, 12),
        [](QPainter &p, const QRectF &box) {
            const QColor red = colorOf(palette::red);
            const QPointF centre = box.center();
            // The gradient spans radius 6, so the stop at 0.4 lies 2.4 pixels out, hidden under
            // the solid dot of radius 3. What shows is the fade from there: opacity 0.5 at the
            // dot's edge, 0 at the edge of the 12 pixel box.
            QRadialGradient glow(centre, 6);
            glow.setColorAt(0.4, withOpacity(red, 0.6));
            glow.setColorAt(1, withOpacity(red, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(centre, 6, 6);
            // Painted after the glow, so the solid dot covers the glow's centre.
            p.setBrush(red);
            p.drawEllipse(centre, 3, 3);
        },
        parent);
}

// A width of 0 leaves the field free to take the room its layout gives it, as the description
// does; the other fields pass a fixed width so that changing text does not move their neighbours.
CommitField *field(const QFont &font, Qt::Alignment alignment, int width, QWidget *parent)
{
    auto *f = new CommitField(parent);
    f->setFont(font);
    f->setAlignment(alignment | Qt::AlignVCenter);
    if (width > 0)
        f->setFixedWidth(width);
    return f;
}

} // namespace

// The order matters: the children come first, then their commit rules and connections, and last
// the calls that walk or fill the finished tree. The model arrives as a reference but is kept in a
// QPointer, so handlers that run later test whether it still exists.
EntryRowView::EntryRowView(AppModel &model, const TimeEntry &entry, UndoManager *undoManager, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_undo(undoManager)
    , m_entry(entry)
{
    auto *card = new QHBoxLayout(this);
    card->setContentsMargins(14, 11, 14, 11);
    card->setSpacing(12);
    // This widget paints nothing. It reserves 4 pixels in the layout and gives paintEvent() the
    // bar's x position, and presses on it fall through to the card.
    m_bar = new QWidget(this);
    m_bar->setFixedWidth(4);
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    card->addWidget(m_bar);

    // Everything that is disabled for a locked entry; the card's own
    // context menu stays outside it.
    m_content = new QWidget(this);
    card->addWidget(m_content, 1);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    auto *line1 = new QHBoxLayout;
    line1->setSpacing(8);
    m_description = field(uiFont(14, QFont::Medium), Qt::AlignLeft, 0, m_content);
    m_description->setPlaceholderText(QStringLiteral("Add a description"));
    m_description->setAccessibleName(QStringLiteral("Description"));
    line1->addWidget(m_description, 1);
    m_lock = glyphMark(Glyph::lock, 10, palette::textTertiary, m_content);
    m_lock->setToolTip(QStringLiteral("Invoiced or in a locked period"));
    line1->addWidget(m_lock);
    m_waiting = glyphMark(Glyph::syncArrows, 10, palette::textTertiary, m_content);
    m_waiting->setToolTip(QStringLiteral("Waiting to sync"));
    line1->addWidget(m_waiting);
    m_running = runningDot(m_content);
    m_running->setAccessibleName(QStringLiteral("Running"));
    line1->addWidget(m_running);
    m_chip = new EntryDayChip(model, undoManager, m_content);
    line1->addWidget(m_chip);
    m_duration = field(uiFont(15, QFont::DemiBold, true), Qt::AlignRight, 74, m_content);
    m_duration->setToolTip(QStringLiteral("Duration: type 1:30, 90m or 1.5h"));
    m_duration->setAccessibleName(QStringLiteral("Duration"));
    line1->addWidget(m_duration);
    column->addLayout(line1);

    auto *line2 = new QHBoxLayout;
    line2->setSpacing(12);
    // The choices object is not placed in the layout itself: its four controls are, one by one,
    // and refresh() fills them together through setValues().
    m_choices = new EntryChoices(model, m_content, 90);
    line2->addWidget(m_choices->projectControl());
    line2->addWidget(m_choices->taskControl());
    line2->addWidget(m_choices->tagControl());
    line2->addWidget(m_choices->billableControl());
    m_amount = new PlainLabel(QString(), m_content);
    m_amount->setFont(uiFont(12, QFont::Normal, true));
    line2->addWidget(m_amount);
    // The stretch pushes the times and buttons to the right edge. The extra 4 pixels remain when
    // the stretch shrinks to nothing on a narrow card.
    line2->addStretch(1);
    line2->addSpacing(4);
    auto *times = new QHBoxLayout;
    times->setSpacing(2);
    m_start = field(uiFont(12, QFont::Normal, true), Qt::AlignRight, 74, m_content);
    m_start->setToolTip(QStringLiteral("Start"));
    m_start->setAccessibleName(QStringLiteral("Start"));
    times->addWidget(m_start);
    m_dash = new PlainLabel(QStringLiteral("\u2013"), m_content);
    m_dash->setFont(uiFont(12));
    times->addWidget(m_dash);
    m_end = field(uiFont(12, QFont::Normal, true), Qt::AlignLeft, 74, m_content);
    // No tooltip is set here because refresh() chooses it by whether the entry is running.
    m_end->setAccessibleName(QStringLiteral("End"));
    times->addWidget(m_end);
    line2->addLayout(times);
    m_more = new PlainButton(Glyph::ellipsis, 13, QFont::Normal, palette::textTertiary, 20, m_content);
    m_more->setAccessibleName(QStringLiteral("More"));
    line2->addWidget(m_more);
    m_trash = new PlainButton(Glyph::trash, 11.5, QFont::Normal, palette::textTertiary, 20, m_content);
    m_trash->setAccessibleName(QStringLiteral("Delete"));
    line2->addWidget(m_trash);
    column->addLayout(line2);

    // The symbol, text and button share one widget, so refresh() can show or hide the whole banner
    // with a single call.
    m_banner = new QWidget(m_content);
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(0, 0, 0, 0);
    banner->setSpacing(8);
    banner->addWidget(glyphMark(Glyph::warning, 11.5, palette::orange, m_banner));
    m_refusal = new PlainLabel(QString(), m_banner);
    m_refusal->setFont(uiFont(11.5));
    m_refusal->setMaximumLines(2);
    banner->addWidget(m_refusal, 1);
    m_revert = new QPushButton(QStringLiteral("Revert"), m_banner);
    m_revert->setFont(uiFont(11));
    // In a dialog an auto-default button can be pressed by Return; this keeps a Return meant for a
    // field from reverting the entry.
    m_revert->setAutoDefault(false);
    banner->addWidget(m_revert);
    column->addWidget(m_banner);

    // Each commit applies its one field to the entry as stored at that
    // moment, never to the card's copy: the card may be closing because its
    // entry was deleted or moved meanwhile (here or by a sync), and the copy's
    // other fields would undo that. Typing for an entry that is gone is dropped.
    const auto commitWith = [this](auto rule) {
        return [this, rule](const QString &text) {
            const std::optional<TimeEntry> stored = storedEntry();
            // An entry that is gone counts as a successful commit. storedEntry() also gives
            // nothing when the model is gone, so this short circuit guards the uses of m_model
            // here and inside the rules passed in.
            return !stored || EntryRowRules::commit(*m_model, rule(*stored, text));
        };
    };
    m_description->setCommit(
        commitWith([](const TimeEntry &e, const QString &text) { return EntryRowRules::description(e, text); }));
    // The clock is read when the field commits, not when the card was built, so a running entry is
    // measured against the current time.
    m_duration->setCommit(commitWith(
        [this](const TimeEntry &e, const QString &text) { return EntryRowRules::duration(e, text, m_model->now()); }));
    m_start->setCommit(commitWith([this](const TimeEntry &e, const QString &text) {
        return EntryRowRules::start(e, text, m_model->now(), m_model->days());
    }));
    m_end->setCommit(commitWith([this](const TimeEntry &e, const QString &text) {
        return EntryRowRules::endField(e, text, m_model->now(), m_model->days());
    }));

    // The four choice handlers share one pattern: settled() commits the typing, and the rule then
    // changes its one property on that fresh entry. A result from settled() also proves that the
    // model is alive, so no separate test is needed.
    connect(m_choices, &EntryChoices::projectPicked, this, [this](const std::optional<QString> &id) {
        if (const std::optional<TimeEntry> e = settled())
            EntryRowRules::commit(*m_model, EntryRowRules::project(*e, id, m_model->catalog()));
    });
    connect(m_choices, &EntryChoices::taskPicked, this, [this](const std::optional<QString> &id) {
        if (const std::optional<TimeEntry> e = settled())
            EntryRowRules::commit(*m_model, EntryRowRules::task(*e, id));
    });
    connect(m_choices, &EntryChoices::tagsChanged, this, [this](const QStringList &ids) {
        if (const std::optional<TimeEntry> e = settled())
            EntryRowRules::commit(*m_model, EntryRowRules::tags(*e, ids));
    });
    connect(m_choices, &EntryChoices::billableChanged, this, [this](bool on) {
        if (const std::optional<TimeEntry> e = settled())
            EntryRowRules::commit(*m_model, EntryRowRules::billable(*e, on));
    });
    // The day chip acts on the entry by itself, so it is given the same step to commit typing
    // before it does.
    m_chip->setSettle([this] { return settled(); });
    connect(m_more, &QAbstractButton::clicked, this, &EntryRowView::openMoreMenu);
    connect(m_trash, &QAbstractButton::clicked, this, [this] {
        // Renamed, then deleted: the undo brings back the renamed entry.
        if (const std::optional<TimeEntry> e = settled())
            m_model->deleteEntry(*e, m_undo);
    });
    // Unlike the other actions, this one does not commit typing first and passes only the id,
    // since it does not build on the entry's present values.
    connect(m_revert, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            EntryActions::revert(*m_model, m_entry.id);
    });

    // The clock moves only a running entry's figures, set in place: each
    // repaints its own rectangle, never the whole card. The rest follows the
    // model's sets and catalog.
    connect(&model, &AppModel::nowChanged, this, [this] {
        // An entry with an end has a fixed duration and amount, so a tick has nothing to change in
        // it.
        if (m_entry.endAt || !m_model)
            return;
        m_duration->setValue(EntryRowRules::durationText(m_entry, m_model->now()));
        // isVisibleTo() asks whether the label would show if the card did, so the amount keeps up
        // even while the card itself is hidden. The text of a label that is hidden on its own is
        // left alone, and refresh() sets it when the label returns.
        if (m_amount->isVisibleTo(this)) {
            const QString amount = formatMoney(m_model->amountCents(m_entry), m_entry.currency, false);
            // A tick often leaves the amount as it was: at 18.00 an hour a cent takes two seconds.
            // Comparing first avoids setting the same text again.
            if (amount != m_amount->text())
                m_amount->setText(amount);
        }
    });
    // The three signals can share a loop because their member pointers have the same type; a
    // signal with other arguments needs its own connect.
    for (auto signal : {&AppModel::pendingIdsChanged, &AppModel::refusedChanged, &AppModel::catalogChanged})
        connect(&model, signal, this, &EntryRowView::refresh);
    // The palettes set by applyColors() hold resolved colours and must be set again for the new
    // scheme. The outline, bar and marks look theirs up while painting, so they need only the
    // update().
    connect(&Theme::instance(), &Theme::schemeChanged, this, [this] {
        applyColors();
        update();
    });

    // Comes after the children are built, so one walk covers them all; widgets added later are
    // caught by the ChildAdded branch of eventFilter().
    watchPresses(this);
    applyColors();
    refresh();
}

void EntryRowView::setEntry(const TimeEntry &entry)
{
    m_entry = entry;
    refresh();
}

// The lookup uses only the id of the card's copy, so the other values in that copy may be out of
// date without harm. An entry found but marked deleted is treated like a missing one.
std::optional<TimeEntry> EntryRowView::storedEntry() const
{
    if (!m_model)
        return std::nullopt;
    std::optional<TimeEntry> stored = m_model->fetchEntry(m_entry.id);
    if (stored && stored->isDeleted())
        return std::nullopt;
    return stored;
}

std::optional<TimeEntry> EntryRowView::settled()
{
    // Each field's commit fetches the stored entry again, so a later one builds on the earlier: a
    // typed description is already stored when the typed duration is applied to it.
    for (CommitField *f : {m_description, m_duration, m_start, m_end})
        f->commitTyping();
    // Must be read after the loop; an entry fetched before it would lack the typed values, and the
    // action would write the old ones back.
    return storedEntry();
}

void EntryRowView::setSelected(bool selected)
{
    // Selection affects only what paintEvent() draws, so an unchanged state needs no repaint.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// The focus must be on a child, since isAncestorOf() is false for the card itself. m_menu empties
// by itself once a closed menu is destroyed, so nobody has to reset it.
bool EntryRowView::isBusy() const
{
    const QWidget *focus = QApplication::focusWidget();
    return (focus && isAncestorOf(focus)) || m_menu || m_chip->isPicking() || m_choices->isOpen();
}

// Defined here because the header only declares PlainLabel, and turning it into a QLabel needs the
// full class.
QLabel *EntryRowView::amountLabel() const
{
    return m_amount;
}

// Can run at any time and any number of times: it reads m_entry and the model and writes only to
// the controls and the remembered bar state.
void EntryRowView::refresh()
{
    if (!m_model)
        return;
    const qint64 now = m_model->now();
    const Days days = m_model->days();
    const bool locked = m_entry.invoiceId || m_entry.lockedAt;
    const bool running = !m_entry.endAt;
    // Membership is tested before the value is read, because value() returns an empty string for
    // an absent id and could not tell that from a refusal with no text.
    const std::optional<QString> refusal
        = m_model->refused().contains(m_entry.id) ? std::optional(m_model->refused().value(m_entry.id)) : std::nullopt;

    // Only values go in: a field being edited keeps its text.
    m_description->setValue(m_entry.description);
    m_duration->setValue(EntryRowRules::durationText(m_entry, now));
    m_start->setValue(EntryRowRules::startText(m_entry, days));
    m_end->setValue(EntryRowRules::endText(m_entry, days));
    // The end field stays usable while the timer runs; its commit goes through the same rule, so
    // only the hint differs.
    m_end->setToolTip(running ? QStringLiteral("Type a time to stop the timer then") : QStringLiteral("End"));
    m_lock->setVisible(locked);
    m_waiting->setVisible(EntryRowRules::waiting(m_entry, refusal, m_model->pendingIds()));
    m_running->setVisible(running);
    m_chip->setEntry(m_entry);
    m_choices->setValues(m_entry.projectId, m_entry.taskId, m_entry.tagIds, m_entry.billable);
    const bool amount = EntryRowRules::showsAmount(m_entry);
    // When the amount is hidden its old text stays in the label, which is why the clock handler
    // checks visibility first.
    m_amount->setVisible(amount);
    if (amount)
        m_amount->setText(formatMoney(m_model->amountCents(m_entry), m_entry.currency, false));
    m_trash->setToolTip(EntryRowRules::trashHelp(m_entry));
    m_banner->setVisible(refusal.has_value());
    if (refusal)
        m_refusal->setText(EntryRowRules::refusalText(*refusal));
    m_content->setEnabled(!locked);
    setAccessibleName(EntryRowRules::accessibilityLabel(m_entry, m_model->catalog()));
    // The card itself paints only its outline and colour bar; the fields and
    // labels repaint what changed in them. A pass that changed neither (a
    // sync that brought nothing new for this entry) leaves the card alone.
    const QColor color = entryColor();
    // The remembered pair is compared with the entry's present look. A change of scheme does not
    // depend on this test, since its handler calls update() itself.
    if (color != m_barColor || m_entry.billable != m_barFilled) {
        m_barColor = color;
        m_barFilled = m_entry.billable;
        update();
    }
}

void EntryRowView::applyColors()
{
    tintText(m_description, palette::textPrimary);
    tintText(m_duration, palette::textPrimary);
    tintText(m_start, palette::textSecondary);
    tintText(m_end, palette::textSecondary);
    tintText(m_dash, palette::textTertiary);
    tintText(m_amount, palette::amber);
    tintText(m_refusal, palette::textSecondary);
    // Starts from the field's current palette, after the tint above, and replaces one role, so the
    // text colour just set is kept.
    QPalette placeholder = m_description->palette();
    placeholder.setColor(QPalette::PlaceholderText, colorOf(palette::textTertiary));
    m_description->setPalette(placeholder);
}

// Resolved on each call and never cached, so painting follows the current scheme and project
// colour; grey stands in when the model is gone.
QColor EntryRowView::entryColor() const
{
    return m_model ? m_model->projectColor(m_entry.projectId, currentScheme()) : colorOf(palette::grey);
}

// Filters the object itself and then every widget below it. Meeting a widget twice does no harm,
// because Qt keeps a filter only once per object.
void EntryRowView::watchPresses(QObject *object)
{
    object->installEventFilter(this);
    for (QObject *child : object->children()) {
        if (child->isWidgetType())
            watchPresses(child);
    }
}

bool EntryRowView::eventFilter(QObject *watched, QEvent *event)
{
    // The second press of a double click arrives as its own event type, so both are tested. A
    // press that a child ignores travels up to its parent and is seen again there, so one click
    // can emit pressed() several times; listeners must accept repeats.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // A click selects; the right button only opens the menu.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            emit pressed();
    } else if (event->type() == QEvent::ChildAdded) {
        // The child may still be under construction, so only its QObject side is used. Once it is
        // filtered, widgets added to it later are reported here in turn.
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            watchPresses(child);
    }
    // The base class returns false, so nothing is swallowed and the control under the mouse still
    // gets its press.
    return QWidget::eventFilter(watched, event);
}

void EntryRowView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = entryColor();
    const qreal line = m_selected ? 1.0 : 0.5;
    const QColor fill = m_selected ? colorOf(palette::wash6) : withOpacity(colorOf(palette::surface), 0.75);
    // A figure that changed inside the card (the running duration each
    // second) needs only the fill behind it: the outline is drawn when the
    // dirty area reaches the edges or the rounded corners.
    constexpr int radius = 14;
    const QRect dirty = event->rect();
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    // The area must keep 2 pixels from each edge and also avoid the corners, by lying between the
    // left and right ones or between the top and bottom ones. On a card of 680 by 80, an area over
    // columns 580 to 653 and rows 11 to 30 passes: it is within 2 to 677 and 2 to 77, and its
    // columns are within 15 to 664.
    const bool interior = inner.contains(dirty)
        && (rect().adjusted(radius + 1, 0, -radius - 1, 0).contains(dirty)
            || rect().adjusted(0, radius + 1, 0, -radius - 1).contains(dirty));
    if (interior) {
        p.fillRect(dirty, fill);
    } else {
        // A pen is centred on its path, so insetting by half its width keeps the whole line inside
        // the widget: a 0.5 line is inset by 0.25.
        const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        p.setPen(QPen(m_selected ? withOpacity(color, 0.7) : colorOf(palette::wash7), line));
        p.setBrush(fill);
        paintInBands(p, box, [&] { p.drawRoundedRect(box, radius, radius); }, dirty);
    }

    // The colour bar: filled when billable, hollow otherwise.
    const QRect content = m_content->geometry();
    // Drawn after either branch above, because the fill may have covered it. It follows the
    // content's height less 2 pixels at each end, so content 60 high gets a bar of 56.
    const QRectF bar(m_bar->x(), content.top() + 2, 4, content.height() - 4);
    if (m_entry.billable) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        paintInBands(p, bar, [&] { p.drawRoundedRect(bar, 2, 2); }, dirty);
    } else {
        p.setPen(QPen(color, 1.2));
        p.setBrush(Qt::NoBrush);
        // Insetting by half of the 1.2 pen makes the hollow bar's outer edge match the filled one,
        // and the corner radius shrinks by the same 0.6, from 2 to 1.4.
        paintInBands(p, bar, [&] { p.drawRoundedRect(bar.adjusted(0.6, 0.6, -0.6, -0.6), 1.4, 1.4); }, dirty);
    }
}

// At most one menu is tracked, so an earlier one is closed first. popup() returns at once and the
// menu deletes itself on closing, so callers must not rely on a choice having been made when this
// returns.
void EntryRowView::showMenu(QMenu *menu, const QPoint &globalPos)
{
    if (m_menu)
        m_menu->close();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    menu->popup(globalPos);
}

void EntryRowView::openMoreMenu()
{
    if (!m_model)
        return;
    auto *menu = new QMenu(this);
    // The menu outlives this call, so its callback checks that the card still exists before using
    // it.
    QPointer<EntryRowView> self(this);
    // The items are chosen from the entry as shown, but performItem() reads the stored one again
    // when an item is picked.
    addEntryMenuItems(
        menu, EntryActions::rowMoreMenu(m_entry, m_model->now(), m_model->days()), [self](const EntryMenuItem &item) {
            if (self)
                self->performItem(item);
        });
    // Opens at the button's lower left corner.
    showMenu(menu, m_more->mapToGlobal(QPoint(0, m_more->height())));
}

// When the entry was deleted while the menu was open, settled() gives nothing and the pick is
// dropped.
void EntryRowView::performItem(const EntryMenuItem &item)
{
    // Typed, then moved or deleted: the action takes the typed entry.
    if (const std::optional<TimeEntry> e = settled())
        EntryActions::perform(*m_model, *e, item, m_undo);
}

void EntryRowView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_model)
        return;
    auto *menu = new QMenu(this);
    QPointer<EntryRowView> self(this);
    addEntryMenuItems(menu, EntryActions::rowContextMenu(m_entry, m_model->now(), m_model->days()),
        [self](const EntryMenuItem &item) {
            if (self)
                self->performItem(item);
        });
    showMenu(menu, event->globalPos());
    // Accepting the event stops it from travelling on to the host's own context menu handling.
    event->accept();
}

// The card is created without a parent, so the caller must give it one or delete it.
EntryRowView *makeEntryEditor(AppModel &model, const TimeEntry &entry, UndoManager *undoManager)
{
    auto *card = new EntryRowView(model, entry, undoManager);
    card->setFixedWidth(EntryRowView::editorWidth);
    return card;
}
