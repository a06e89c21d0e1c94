/*
 * Builds the week's grid out of day headers, rows of cells, totals and a footer, and keeps it in
 * step with the sheet. refresh is the way in for new figures: it reads the controller's focus,
 * selection and edit, hands each child its state, and lays the grid out only when rows or the
 * empty notice change. What the person does goes the other way, from the cells' signals to the
 * controller. Rows are known by key, and m_order gives their places. layOut and contentHeight add
 * up the same parts, so a change to one needs the same change in the other.
 */
#include "timesheet/SheetGrid.h"

#include "controls/Fonts.h"
#include "controls/PlainText.h"
#include "controls/Theme.h"
#include "model/AppModel.h"
#include "timesheet/GlassButton.h"
#include "timesheet/RoleLabel.h"
#include "timesheet/SheetCell.h"
#include "timesheet/SheetPaint.h"
#include "timesheet/SheetRow.h"
#include "timesheet/WeekViewController.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr qreal bandRadius = 12;

// A rectangle with only its top (or only its bottom) corners rounded.
QPainterPath halfRounded(const QRectF &r, qreal radius, bool top)
{
    // Angles run counter-clockwise from three o'clock, so a sweep of -90 turns clockwise. With a
    // radius of 12 each corner is a quarter of a circle in a 24 by 24 square: the line up the left
    // side stops 12 below the top, and the arc goes from 180 to 90 degrees to meet the top edge.
    QPainterPath path;
    const qreal d = 2 * radius;
    if (top) {
        path.moveTo(r.left(), r.bottom());
        path.lineTo(r.left(), r.top() + radius);
        path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
        path.lineTo(r.right() - radius, r.top());
        path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
        path.lineTo(r.right(), r.bottom());
    } else {
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right(), r.top());
        path.lineTo(r.right(), r.bottom() - radius);
        path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
        path.lineTo(r.left() + radius, r.bottom());
        path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
    }
    path.closeSubpath();
    return path;
}

// The totals under the day columns and the week's total.
class SheetTotals : public QWidget {
public:
    struct State {
        // The two lists run in parallel: painting reads today[i] for each day it draws, so they
        // must be filled together and to the same length.
        std::vector<DayTotalLook> days;
        std::vector<bool> today;
        QString weekHours;
        QString weekAmount;

        friend bool operator==(const State &, const State &) = default;
    };

    explicit SheetTotals(QWidget *parent)
        : QWidget(parent)
    {
    }

    void setState(State state)
    {
        // A refresh that changes no total ends here, without a repaint.
        if (state == m_state)
            return;
        m_state = std::move(state);
        setAccessibleName(QStringLiteral("Day total ") + m_state.weekHours);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The totals span the grid's full width, so the same calculation puts their columns under
        // the headers and cells.
        const SheetColumns columns = SheetColumns::of(width(), false);
        const qreal h = height();
        for (size_t i = 0; i < m_state.days.size() && i < columns.dayX.size(); ++i) {
            const QRectF column(columns.dayX[i], 0, columns.dayWidth, h);
            if (m_state.today[i])
                p.fillPath(halfRounded(column, bandRadius, false), colorOf(palette::wash1));
            const DayTotalLook &day = m_state.days[i];
            const QFont hoursFont = sheetPaint::font(13.5, QFont::DemiBold, true);
            const QFont amountFont = sheetPaint::font(11, QFont::Normal, true);
            const qreal hoursHeight = QFontMetricsF(hoursFont).height();
            // The gap of 3 is counted in. With 56 to fill, hours 16 high and an amount 13 high
            // start at (56 - 16 - 16) / 2 = 12 and the amount at 12 + 16 + 3 = 31; hours alone
            // start at 20.
            const qreal amountHeight = day.amount ? QFontMetricsF(amountFont).height() + 3 : 0;
            const qreal top = (h - hoursHeight - amountHeight) / 2;
            m_lines[i].draw(p, QRectF(column.left(), top, column.width(), hoursHeight), Qt::AlignCenter, hoursFont,
                colorOf(day.dash ? palette::separator : palette::textPrimary), day.hours);
            if (day.amount) {
                // The amounts take the second run of slots, after the hours of all the days.
                m_lines[dayCount + i].draw(p,
                    QRectF(column.left(), top + hoursHeight + 3, column.width(), amountHeight - 3), Qt::AlignCenter,
                    amountFont, colorOf(palette::amber), *day.amount);
            }
        }
        // Drawn after the columns, so that today's tint does not cover the line.
        p.fillRect(QRectF(0, 0, width(), 0.5), colorOf(palette::wash7));

        const QFont labelFont = sheetPaint::font(13, QFont::DemiBold);
        m_lines[label].draw(p, QRectF(columns.labelX, 0, columns.labelWidth, h), Qt::AlignLeft | Qt::AlignVCenter,
            labelFont, colorOf(palette::textPrimary), QStringLiteral("Day total"));

        const QFont weekFont = sheetPaint::font(14, QFont::DemiBold, true);
        const QFont moneyFont = sheetPaint::font(11.5, QFont::Normal, true);
        const qreal weekHeight = QFontMetricsF(weekFont).height();
        const qreal moneyHeight = QFontMetricsF(moneyFont).height();
        const qreal top = (h - weekHeight - 3 - moneyHeight) / 2;
        m_lines[weekHours].draw(p, QRectF(columns.totalX, top, columns.totalWidth, weekHeight),
            Qt::AlignRight | Qt::AlignVCenter, weekFont, colorOf(palette::textPrimary), m_state.weekHours);
        m_lines[weekAmount].draw(p, QRectF(columns.totalX, top + weekHeight + 3, columns.totalWidth, moneyHeight),
            Qt::AlignRight | Qt::AlignVCenter, moneyFont, colorOf(palette::amber), m_state.weekAmount);
    }

private:
    // Each day's hours and money, then the label and the week's hours and money.
    static constexpr size_t dayCount = SheetColumns::dayCount;
    static constexpr size_t label = 2 * dayCount;
    // These are places in m_lines; the members of State with the same names hold the texts drawn
    // there.
    static constexpr size_t weekHours = label + 1;
    static constexpr size_t weekAmount = label + 2;

    State m_state;
    // weekAmount is the last place, so the array holds one more than it. A text added after it has
    // to raise the size as well.
    std::array<sheetPaint::Line, weekAmount + 1> m_lines;
};

// The label comes without a parent, so the caller must give it one, through a layout or setParent.
RoleLabel *label(const QString &text, qreal size, const DynColor &color, Qt::Alignment alignment)
{
    auto *l = new RoleLabel(text, uiFont(size), color);
    l->setAlignment(alignment);
    return l;
}

} // namespace

// ---- day header ----

SheetDayHeader::SheetDayHeader(AppModel &model, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
{
    // A click on a day leaves the keyboard where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Show this day in the timeline"));
}

void SheetDayHeader::setState(const State &state, const Timesheet &sheet, int col)
{
    if (state == m_state)
        return;
    // Compared with the old state, so this comes before m_state is replaced. A change of look,
    // window or running minute alone repaints the header but leaves its entries as they are.
    if (state.revision != m_state.revision || state.date != m_state.date)
        takeEntries(sheet, col);
    m_state = state;
    setAccessibleName(m_state.look.accessibleLabel);
    update();
}

void SheetDayHeader::takeEntries(const Timesheet &sheet, int col)
{
    // A new sheet mostly holds the day's entries as they were: they are
    // copied, and their blocks made again, only when they differ.
    std::vector<const TimeEntry *> day;
    // Gathers the day's column from all rows, in row order; each row must have a cell at `col`.
    // The pointers lead into the sheet and are used only within this call.
    for (const Timesheet::Row &row : sheet.rows) {
        for (const TimeEntry &e : row.cells[size_t(col)].entries)
            day.push_back(&e);
    }
    // Given both ends of both ranges, std::equal also tells lists of different length apart.
    if (std::equal(day.begin(), day.end(), m_entries.begin(), m_entries.end(),
            [](const TimeEntry *a, const TimeEntry &b) { return *a == b; }))
        return;
    m_entries.clear();
    m_entries.reserve(day.size());
    for (const TimeEntry *e : day)
        m_entries.push_back(*e);
    // The memo doesn't look for changed entries itself, so without this it would go on drawing the
    // old blocks.
    m_ribbon.forget();
}

void SheetDayHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DayHeaderLook &look = m_state.look;
    const QRectF box(rect());
    // Rounded at the top here and at the bottom in the totals, with square fills in the cells
    // between: together they make one band down today's column.
    if (look.today)
        p.fillPath(halfRounded(box, bandRadius, true), colorOf(palette::wash1));

    QFont weekdayFont = sheetPaint::font(10.5, QFont::Medium);
    weekdayFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    const QFont dayFont = sheetPaint::font(17, QFont::Medium);
    const qreal weekdayHeight = QFontMetricsF(weekdayFont).height();
    const qreal dayHeight = QFontMetricsF(dayFont).height();
    constexpr qreal ribbonWidth = 44;
    constexpr qreal ribbonHeight = 5;
    const qreal top = (box.height() - (weekdayHeight + 4 + dayHeight + 4 + ribbonHeight)) / 2;
    m_weekday.draw(p, QRectF(0, top, box.width(), weekdayHeight), Qt::AlignCenter, weekdayFont,
        colorOf(look.today ? palette::textPrimary : palette::textTertiary), look.weekday);
    m_dayNumber.draw(p, QRectF(0, top + weekdayHeight + 4, box.width(), dayHeight), Qt::AlignCenter, dayFont,
        colorOf(look.future ? palette::textTertiary : palette::textPrimary), look.dayNumber);
    const QRectF ribbon(
        (box.width() - ribbonWidth) / 2, top + weekdayHeight + 4 + dayHeight + 4, ribbonWidth, ribbonHeight);
    const ColorScheme scheme = currentScheme();
    m_ribbon.blocks(m_entries, m_state.window, ribbonWidth, m_model.now(), m_model.days());
    // A day mixes the entries of many rows, so each block takes the colour of its own project.
    m_ribbon.paint(
        p, ribbon, [this, scheme](const DayRibbon::Block &b) { return m_model.projectColor(b.projectId, scheme); });

    if (look.focused) {
        // The marker is 2 high and ends 1 above the bottom edge: in a header 60 high it covers 57
        // to 59.
        const QRectF marker((box.width() - 18) / 2, box.height() - 1 - 1 - 1, 18, 2);
        sheetPaint::fillRounded(p, marker, 1, colorOf(palette::blue));
    }
}

// ---- grid ----

SheetGrid::SheetGrid(AppModel &model, WeekViewController &controller, KeyHandle &keys, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_controller(controller)
{
    m_catcher = new KeyCatcher(keys, this);
    m_catcher->setAccessibleName(QStringLiteral("Timesheet"));

    for (int col = 0; col < SheetColumns::dayCount; ++col) {
        auto *header = new SheetDayHeader(model, this);
        // The date is read at the click, since refresh gives the same header other days.
        connect(header, &QAbstractButton::clicked, this, [this, header] { emit dayPicked(header->state().date); });
        m_dayHeaders[size_t(col)] = header;
    }

    m_empty = new QWidget(this);
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 36, 0, 36);
    emptyColumn->setSpacing(6);
    m_emptyTitle = label(QString(), 13, palette::textTertiary, Qt::AlignHCenter);
    emptyColumn->addWidget(m_emptyTitle);
    emptyColumn->addWidget(label(WeekViewController::emptyStateHint(), 12, palette::textTertiary, Qt::AlignHCenter));
    // refresh compares against this hidden state to see when the notice comes or goes.
    m_empty->hide();

    m_totals = new SheetTotals(this);

    m_addRow = new GlassButton(QStringLiteral("Add Row"), Glyph::plus, this);
    m_addRow->setToolTip(QStringLiteral("Put a project or task on the sheet for this week"));
    connect(m_addRow, &QAbstractButton::clicked, this, &SheetGrid::addRowClicked);
    m_hint = label(sheetHint(), 11, palette::textTertiary, Qt::AlignRight | Qt::AlignTop);
    m_hint->setParent(this);
    m_hint->setMaximumLines(2);

    m_tip = new TipBubble(this);
    m_tip->hide();
}

SheetCell *SheetGrid::cell(const QString &key, int col) const
{
    SheetRow *r = row(key);
    // A key without a row and a column outside the week both give null, so callers may pass
    // either.
    return r && col >= 0 && col < SheetColumns::dayCount ? r->cell(col) : nullptr;
}

SheetCell *SheetGrid::editingCell() const
{
    const auto &edit = m_controller.edit();
    if (!edit)
        return nullptr;
    const std::optional<int> col = m_controller.editingCol(edit->key);
    return col ? cell(edit->key, *col) : nullptr;
}

int SheetGrid::rowIndex(const QString &key) const
{
    // Gives -1 for a key that is not on the sheet, which the cells' handlers test before they use
    // it.
    return int(m_order.indexOf(key));
}

SheetRow *SheetGrid::makeRow(const QString &key)
{
    auto *r = new SheetRow(m_model, this);
    for (int col = 0; col < SheetColumns::dayCount; ++col) {
        SheetCell *c = r->cell(col);
        // The row's place in the sheet may change; its key does not.
        connect(c, &SheetCell::selectRequested, this, [this, key, col] {
            const int index = rowIndex(key);
            if (index >= 0)
                m_controller.focusCell(index, col);
        });
        connect(c, &SheetCell::editRequested, this, [this, key, col] {
            const int index = rowIndex(key);
            if (index >= 0)
                m_controller.beginEdit(index, col, m_controller.sharedSheet()->rows, std::nullopt);
        });
        // The cell is asked for its date when the signal comes, as it may have been given another
        // day since it was made.
        connect(c, &SheetCell::listRequested, this,
            [this, key, c] { m_controller.setListing(WeekViewController::listingKey(key, c->cell().date)); });
        connect(c, &SheetCell::openDayRequested, this, [this](const QString &day) { m_controller.openDay(day); });
        connect(c, &SheetCell::textEdited, this, [this](const QString &text) { m_controller.setEditText(text); });
        connect(c, &SheetCell::editEnded, this, [this](CellField::End end) { m_controller.endEdit(end); });
    }
    // Qt keeps a child hidden when it is added to a parent already on screen, until it is shown
    // itself.
    r->show();
    return r;
}

void SheetGrid::refresh(const Timesheet &sheet, quint64 revision, const QString &focusDay)
{
    const QStringList days = m_controller.days();
    const Days zone = m_model.days();
    // One reading serves both `today` and `nowMinute`, so the two belong to the same instant even
    // around midnight.
    const qint64 now = m_model.now();
    const QString today = zone.dayKey(now);
    const int nowMinute = zone.minuteOfDay(now);
    const WeekViewController::HourWindow window = m_controller.hourWindow();
    const Catalog &catalog = m_model.catalog();
    const QString currency = m_model.currency();
    const bool newSheet = revision != m_revision;

    for (int col = 0; col < SheetColumns::dayCount && col < days.size(); ++col) {
        SheetDayHeader::State state;
        state.date = days[col];
        state.look = DayHeaderLook::of(days[col], today, focusDay, zone);
        state.window = window;
        state.revision = revision;
        const bool running = std::any_of(sheet.rows.begin(), sheet.rows.end(),
            [col](const Timesheet::Row &row) { return row.cells[size_t(col)].running; });
        // Part of the header's state so that a running day repaints once the minute moves on. A
        // day at rest keeps -1 and stays equal from tick to tick.
        state.runningMinute = running ? nowMinute : -1;
        m_dayHeaders[size_t(col)]->setState(state, sheet, col);
    }

    // Rows by key: kept, updated in place, made for new keys, dropped for gone ones.
    QStringList order;
    order.reserve(qsizetype(sheet.rows.size()));
    QHash<QString, SheetRow *> kept;
    bool made = false;
    const std::optional<WeekViewController::CellEditing> &edit = m_controller.edit();
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        const Timesheet::Row &row = sheet.rows[i];
        order << row.key;
        // Taken out of m_rows, so what is left there after the loop is just the rows whose keys
        // are gone.
        SheetRow *widget = m_rows.take(row.key);
        if (!widget) {
            widget = makeRow(row.key);
            made = true;
        }
        kept.insert(row.key, widget);
        // Within one sheet only a running row's figures move.
        const bool running = std::any_of(row.cells.begin(), row.cells.end(), [](const auto &c) { return c.running; });
        // The empty key marks a row made a moment ago, which needs its first state even when the
        // sheet is not new.
        if (newSheet || running || widget->state().key.isEmpty()) {
            const WeekViewController::RowRate rate = m_controller.rowRate(row);
            widget->setState({row.key, row.projectId, RowLook::of(row, catalog, rate.rate, rate.currency, currency)});
        }
        const QString &title = widget->state().look.title;

        // Focus and selection go by the row's place, the edit by its key, so an edit stays with
        // its row when rows move. An optional without a value equals no column.
        const std::optional<int> focused = m_controller.focusedCol(int(i));
        const std::optional<int> selected = m_controller.selectedCol(int(i));
        const std::optional<int> editing = m_controller.editingCol(row.key);
        for (int col = 0; col < SheetColumns::dayCount && size_t(col) < row.cells.size(); ++col) {
            const Timesheet::Cell &cell = row.cells[size_t(col)];
            SheetCell *c = widget->cell(col);
            c->setState(
                cell, {row.projectId, title, window, cell.date == today, focused == col, selected == col}, revision);
            // Each other cell is told there is no edit, which closes a field left open where an
            // edit has ended or moved on.
            if (edit && editing == col)
                c->setEdit(SheetCell::Edit {edit->text, edit->selectAll});
            else
                c->setEdit(std::nullopt);
        }
    }
    for (SheetRow *gone : std::as_const(m_rows)) {
        // A row that goes while its field has the keyboard hands the keyboard to the grid first.
        if (gone->isAncestorOf(QApplication::focusWidget()))
            m_catcher->setFocus(Qt::OtherFocusReason);
        // Hidden at once, because deleteLater leaves the row alive until control returns to the
        // event loop. That delay also lets a handler of the row that is still running finish.
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(kept);
    m_revision = revision;
    // Compared before m_order is replaced. A row that moves or goes shows in the order.
    const bool reordered = made || order != m_order;
    m_order = std::move(order);

    const bool showEmpty = sheet.rows.empty() && m_controller.loaded();
    // Equal means a change: wanted while hidden, or unwanted while shown. It must be read before
    // setVisible. isHidden tells the notice's own state, where isVisible would also be false while
    // the grid itself is off screen.
    const bool emptyChanged = showEmpty == m_empty->isHidden();
    m_emptyTitle->setTextIfChanged(m_controller.emptyStateTitle());
    m_empty->setVisible(showEmpty);

    SheetTotals::State totals;
    for (const Timesheet::Day &day : sheet.days) {
        totals.days.push_back(DayTotalLook::of(day, currency));
        totals.today.push_back(day.date == today);
    }
    std::tie(totals.weekHours, totals.weekAmount) = weekTotalTexts(sheet, currency);
    // The constructor makes m_totals as a SheetTotals, so the cast holds.
    static_cast<SheetTotals *>(m_totals)->setState(std::move(totals));

    // New figures alone move nothing, so most of the work of a tick skips the layout. The tip is
    // placed either way, since an edit can begin, change or end without one.
    if (reordered || emptyChanged || m_rows.size() != m_order.size())
        layOut();
    placeTip();
}

int SheetGrid::contentHeight() const
{
    int h = SheetColumns::headerHeight + int(m_order.size()) * SheetColumns::rowHeight;
    if (!m_empty->isHidden())
        h += m_empty->sizeHint().height();
    h += SheetColumns::totalsHeight + footerTop;
    // The same width layOut gives the hint: for a grid 800 wide and a button 90 wide, 800 - 12 -
    // 90 - 14 - 8 = 676. The hint may wrap, so the height of the content depends on the width.
    const int hintWidth = std::max(0, width() - 2 * 6 - m_addRow->sizeHint().width() - 14 - 8);
    h += std::max(m_addRow->sizeHint().height(), m_hint->heightForWidth(hintWidth));
    return h + bottomPadding;
}

QSize SheetGrid::sizeHint() const
{
    return {SheetColumns::naturalWidth(), contentHeight()};
}

QSize SheetGrid::minimumSizeHint() const
{
    // The full content height is the minimum too: the rows have a fixed height and cannot be
    // squeezed.
    return {SheetColumns::minimumWidth(), contentHeight()};
}

void SheetGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void SheetGrid::layOut()
{
    const int w = width();
    const SheetColumns columns = SheetColumns::of(w, false);
    for (int col = 0; col < SheetColumns::dayCount; ++col)
        m_dayHeaders[size_t(col)]->setGeometry(
            columns.dayX[size_t(col)], 0, columns.dayWidth, SheetColumns::headerHeight);
    int y = SheetColumns::headerHeight;
    for (const QString &key : std::as_const(m_order)) {
        // Each key in m_order must have its row in m_rows, which is why refresh replaces both
        // before it calls this.
        m_rows.value(key)->setGeometry(0, y, w, SheetColumns::rowHeight);
        y += SheetColumns::rowHeight;
    }
    if (!m_empty->isHidden()) {
        const int h = m_empty->sizeHint().height();
        m_empty->setGeometry(0, y, w, h);
        y += h;
    }
    m_totals->setGeometry(0, y, w, SheetColumns::totalsHeight);
    y += SheetColumns::totalsHeight + footerTop;
    const QSize button = m_addRow->sizeHint();
    const int hintX = 6 + button.width() + 14 + 8;
    const int hintWidth = std::max(0, w - 6 - hintX);
    const int hintHeight = m_hint->heightForWidth(hintWidth);
    const int footer = std::max(button.height(), hintHeight);
    // The lower of the two is centred on the taller: a button 24 high beside a hint 30 high moves
    // down by 3.
    m_addRow->setGeometry(6, y + (footer - button.height()) / 2, button.width(), button.height());
    m_hint->setGeometry(hintX, y + (footer - hintHeight) / 2, hintWidth, hintHeight);

    const int wanted = contentHeight();
    // Set only when it differs: a new minimum can resize the grid, which comes back here through
    // resizeEvent, and the test ends that round.
    if (minimumHeight() != wanted || minimumWidth() != SheetColumns::minimumWidth()) {
        setMinimumSize(SheetColumns::minimumWidth(), wanted);
        updateGeometry();
    }
    placeTip();
}

void SheetGrid::placeTip()
{
    SheetCell *cell = editingCell();
    // A cell is found only while there is an edit, so reading the edit's key here is sound.
    const std::optional<CellTip> tip = cell ? m_controller.tip(m_controller.edit()->key) : std::nullopt;
    if (!tip) {
        m_tip->hide();
        return;
    }
    m_tip->setTip(*tip);
    // The cell's own position is relative to its row, so it is mapped into the grid, where the
    // bubble lives.
    m_tip->place(QRect(cell->mapTo(this, QPoint(0, 0)), cell->size()), tipDrop);
    m_tip->show();
    // Rows made after the bubble are stacked above it, so it is brought to the front each time.
    m_tip->raise();
}

void SheetGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const SheetColumns columns = SheetColumns::of(width(), false);
    const QFont font = sheetPaint::font(11);
    const QColor color = colorOf(palette::textTertiary);
    const qreal h = SheetColumns::headerHeight;
    // The headings stand on either side of the day headers, in the columns the totals use for
    // their label and the week's sum.
    m_headings[0].draw(p, QRectF(columns.labelX, 0, columns.labelWidth, h), Qt::AlignLeft | Qt::AlignVCenter, font,
        color, QStringLiteral("Project \u00b7 task"));
    m_headings[1].draw(p, QRectF(columns.totalX, 0, columns.totalWidth, h), Qt::AlignRight | Qt::AlignVCenter, font,
        color, QStringLiteral("Total"));
}
