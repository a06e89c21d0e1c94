/*
 * Turns entry menu items into menu actions, and runs a chip that shows an entry's day and moves
 * the entry through a calendar popover. The chip keeps a copy of the entry, from which refresh
 * derives its label, tooltip, enabled state and accessible texts. Each opening builds a new
 * popover, and a chosen date ends in pick, which closes it and asks the model for the move. The
 * popover pointer doubles as the "picking" state: it blocks a second opening and changes the
 * painting until the popover closes.
 */
#include "calendar/EntryMoveMenu.h"

#include "calendar/DayText.h"
#include "controls/DatePicker.h"
#include "controls/Fonts.h"
#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "controls/Popover.h"
#include "controls/Theme.h"
#include "model/AppModel.h"

#include <QCalendarWidget>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

void addEntryMenuItems(
    QMenu *menu, const std::vector<EntryMenuItem> &items, const std::function<void(const EntryMenuItem &)> &run)
{
    for (const EntryMenuItem &item : items) {
        if (item.action == EntryMenuItem::Action::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(menuText(item.text));
        action->setEnabled(item.enabled);
        // A destructive item is marked for styles that colour it.
        action->setProperty("destructive", item.destructive);
        // The lambda holds its own copies of `run` and the item, so the caller's vector may be
        // gone when the action fires. With the menu as context, the connection ends when the menu
        // is destroyed.
        QObject::connect(action, &QAction::triggered, menu, [run, item] { run(item); });
    }
}

namespace {

// sizeHint and paintEvent both lay out with these and with the 5 pixel side margins, so the two
// must change together.
constexpr int chipSpacing = 4;
constexpr qreal chipGlyph = 10.5;

} // namespace

EntryDayChip::EntryDayChip(AppModel &model, UndoManager *undoManager, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(&model)
    , m_undo(undoManager)
{
    setFont(uiFont(12));
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    // A disabled button emits no click, so an entry that refresh finds immovable cannot open the
    // calendar.
    connect(this, &QAbstractButton::clicked, this, &EntryDayChip::open);
}

void EntryDayChip::setEntry(const TimeEntry &entry)
{
    m_entry = entry;
    refresh();
}

void EntryDayChip::refresh()
{
    if (!m_model)
        return;
    const Days days = m_model->days();
    const QString label = EntryActions::chipLabel(m_entry, days);
    // The label is the only part of the entry that sizeHint depends on, so the layout is asked to
    // measure again only when it differs.
    if (label != m_label) {
        m_label = label;
        updateGeometry();
    }
    setEnabled(EntryActions::isMovable(m_entry));
    setToolTip(toolTipText(EntryActions::chipTooltip(m_entry)));
    setAccessibleName(EntryActions::chipAccessibilityLabel(m_entry, days));
    setAccessibleDescription(EntryActions::chipAccessibilityHint(m_entry));
    // A calendar that is already open follows the entry when it changes underneath.
    if (m_calendar)
        m_calendar->setSelectedDate(EntryActions::chipDate(m_entry, days));
    update();
}

QSize EntryDayChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int text = metrics.horizontalAdvance(m_label);
    // Margin, glyph, spacing, text, margin: a label 60 pixels wide gives 5 + 11 + 4 + 60 + 5 = 85.
    return {5 + int(chipGlyph + 1) + chipSpacing + text + 5, metrics.height() + 6};
}

void EntryDayChip::open()
{
    if (m_popover || !m_model)
        return;
    auto *popover = new Popover(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *calendar = new DatePicker(content);
    calendar->setWeekStart(m_model->weekStart());
    calendar->setSelectedDate(EntryActions::chipDate(m_entry, m_model->days()));
    calendar->setAccessibleName(QStringLiteral("Day"));
    column->addWidget(calendar);
    column->addWidget(dayLabel(QStringLiteral("Moves the entry to that day at the same times."), 11, QFont::Normal,
        palette::textTertiary, content));
    popover->setContent(content);
    m_popover = popover;
    m_calendar = calendar;
    // A click on a day picks it; keys move the selection and Return picks it.
    connect(calendar, &QCalendarWidget::clicked, this, &EntryDayChip::pick);
    connect(calendar, &QCalendarWidget::activated, this, &EntryDayChip::pick);
    // Clearing the pointers lets the next click open a new popover. The old one is still emitting
    // its signal here, so it is deleted later rather than at once.
    connect(popover, &Popover::closed, this, [this, popover] {
        m_popover = nullptr;
        m_calendar = nullptr;
        popover->deleteLater();
        update();
    });
    popover->open(this, Popover::Edge::bottom);
    // The focus moves to the calendar so that its keys work without a click first.
    calendar->setFocus(Qt::PopupFocusReason);
    update();
}

void EntryDayChip::pick(const QDate &date)
{
    // The popover goes before anything can return early, so a pick closes it even when no move
    // follows.
    if (m_popover)
        m_popover->close();
    if (!m_model)
        return;
    // The settle callback, when set, runs before the move so that the move starts from what it
    // returns and not from the chip's older copy. Without a callback the chip's copy is used.
    const std::optional<TimeEntry> entry = m_settle ? m_settle() : std::optional(m_entry);
    if (!entry)
        return;
    // The picked date is a day key as it stands: no time zone in between.
    if (const std::optional<QString> day = EntryActions::pickedDay(*entry, date, m_model->days()))
        m_model->moveEntry(*entry, *day, m_undo);
}

void EntryDayChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the one pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool picking = m_popover != nullptr;
    // The background stays while the calendar is open, wherever the pointer is; otherwise it needs
    // both hover and an enabled chip.
    if (picking || (m_hovered && isEnabled())) {
        p.setPen(picking ? QPen(withOpacity(colorOf(palette::blue), 0.6), 1) : Qt::NoPen);
        p.setBrush(colorOf(palette::wash3));
        p.drawRoundedRect(box, 6, 6);
    }
    const qreal opacity = isEnabled() ? 1.0 : 0.5;
    const QRectF glyph(5, 0, chipGlyph + 1, height());
    paintGlyph(p, Glyph::calendar, glyph, withOpacity(colorOf(palette::textTertiary), opacity), chipGlyph);
    p.setPen(withOpacity(colorOf(palette::textSecondary), opacity));
    p.setFont(font());
    const QRectF text(glyph.right() + chipSpacing, 0, width() - glyph.right() - chipSpacing - 5, height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
}

void EntryDayChip::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void EntryDayChip::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
