/*
 * Decides what the week grid shows and what its keys and typing do, without drawing. Static rules
 * turn keys, entries and edit plans into actions, windows and texts; the object holds the week,
 * the focused cell, the open edit, the listed cell and the question before a deletion. Entries
 * come from an EntryRange that is observed while the screen is shown, and sharedSheet builds the
 * sheet from them and keeps it until its inputs change. An edit runs from beginEdit through
 * setEditText to endEdit, which plans it, closes it and then applies it. State changes emit
 * changed.
 */
#include "timesheet/WeekViewController.h"

#include "domain/Amounts.h"
#include "domain/Days.h"
#include "domain/Durations.h"
#include "domain/ShownText.h"
#include "model/AppModel.h"
#include "model/UndoManager.h"
#include "timesheet/SheetLook.h"

#include <QLocale>
#include <QTimer>
#include <QtNumeric>

#include <algorithm>
#include <limits>

namespace {

const QString runningMessage = QStringLiteral("A timer is running on this day. Stop it to change the time here.");

// The modifiers that make a key a command: Control, Alt and Meta. Shift
// types capitals; the keypad flag says nothing.
constexpr Qt::KeyboardModifiers commandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

// ---- pure rules ----

WeekViewController::KeyAction WeekViewController::keyAction(
    int key, Qt::KeyboardModifiers modifiers, const QString &text, const KeyState &state)
{
    using Kind = KeyAction::Kind;
    // The empty action means pass: handleKey then returns false and the key stays free for others,
    // such as shortcuts.
    if (state.editing || state.rows < 1 || (modifiers & commandModifiers))
        return {};
    const int last = state.rows - 1;
    // The sheet may have lost rows since the focus was set, so the row is brought back into range
    // before use.
    const int row = std::clamp(state.focus.row, 0, last);
    const int col = state.focus.col;
    const auto day = [](int c) { return std::clamp(c, 0, dayCount - 1); };
    const auto focus = [](int r, int c) { return KeyAction {Kind::focus, {r, c}, std::nullopt}; };

    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        return {Kind::beginEdit, {row, col}, std::nullopt};
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // An edit that starts with empty text, whereas no text at all (Return, F2) starts with the
        // cell's present time.
        return {Kind::beginEdit, {row, col}, QString()};
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Shift+Tab mostly arrives as Backtab; a Tab with Shift means the same.
        const bool back = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        // GridMove gives no cell when the move leads nowhere; the key then passes on instead of
        // being held in the grid.
        const auto to = GridMove::apply(back ? GridMove::previous : GridMove::next, {row, col}, state.rows, dayCount);
        if (!to)
            return {};
        return focus(to->row, to->col);
    }
    case Qt::Key_Space:
        return {Kind::list, {row, col}, std::nullopt};
    case Qt::Key_Home:
        return focus(row, 0);
    case Qt::Key_End:
        return focus(row, dayCount - 1);
    case Qt::Key_Left:
        return focus(row, day(col - 1));
    case Qt::Key_Right:
        return focus(row, day(col + 1));
    case Qt::Key_Down:
        return focus(std::min(row + 1, last), day(col));
    case Qt::Key_Up:
        return focus(std::max(row - 1, 0), day(col));
    default:
        break;
    }
    // The size test is needed, as contains() is true for empty text. Case is ignored for the test,
    // but the character goes into the edit as typed.
    if (text.size() == 1 && QStringLiteral("0123456789.:hm").contains(text.toLower()))
        return {Kind::beginEdit, {row, col}, text};
    return {};
}

namespace {

// The window of `entries` that `keep` lets through.
template <class Keep>
WeekViewController::HourWindow windowOf(const std::vector<TimeEntry> &entries, qint64 now, const Days &days, Keep keep)
{
    // Minutes of the day: the window is 8:00 to 20:00 at least, and entries can just widen it.
    int low = 8 * 60;
    int high = 20 * 60;
    for (const TimeEntry &e : entries) {
        if (!keep(e))
            continue;
        const int start = days.minuteOfDay(e.startAt);
        const int end = days.minuteOfDay(e.endAt.value_or(now));
        low = std::min(low, start);
        // An entry that ends after midnight ends "before" it starts: it does not widen the window.
        if (end > start && end > high)
            high = end;
    }
    // Widened to whole hours: 7:25 (445) goes down to 420, which is 7:00, and 20:10 (1210) goes up
    // to 1260, which is 21:00.
    low = low / 60 * 60;
    high = (high + 59) / 60 * 60;
    return {low, std::min(high, 24 * 60)};
}

WeekViewController::HourWindow stoppedWindow(const std::vector<TimeEntry> &entries, const Days &days)
{
    // The 0 for `now` is not used: it would stand in for a missing end, and running entries are
    // filtered out.
    return windowOf(entries, 0, days, [](const TimeEntry &e) { return !e.isRunning(); });
}

} // namespace

WeekViewController::HourWindow WeekViewController::hourWindow(
    const std::vector<TimeEntry> &entries, qint64 now, const Days &days)
{
    return windowOf(entries, now, days, [](const TimeEntry &) { return true; });
}

QString WeekViewController::deleteMessage(const TimeEntry &entry, qint64 now, const Days &days)
{
    // 0 = Sunday here, 7 = Sunday for QLocale.
    const int weekday = days.weekday(entry.localDate);
    const QString dayName = QLocale().dayName(weekday == 0 ? 7 : weekday, QLocale::LongFormat);
    return QStringLiteral("Delete the ") + formatDuration(trackedSeconds(entry, now)) + QStringLiteral(" entry on ")
        + dayName + u'?';
}

QString WeekViewController::deleteDetail(const TimeEntry &entry)
{
    if (entry.description.isEmpty())
        return QStringLiteral("Clearing the cell deletes its only entry.");
    return QStringLiteral("Clearing the cell deletes \u201C") + shownText::bounded(entry.description)
        + QStringLiteral("\u201D.");
}

QString WeekViewController::emptyStateTitle(
    const QString &weekStart, const QString &today, int firstWeekday, const Days &days)
{
    // The keys are compared as text. A week after the current one is "planned"; the current and
    // earlier ones are "tracked".
    if (currentWeekStart(today, firstWeekday, days) < weekStart)
        return QStringLiteral("Nothing planned this week yet.");
    return QStringLiteral("No time tracked this week yet.");
}

QString WeekViewController::emptyStateHint()
{
    return QStringLiteral("Add a row below, then type hours into a day, like 3h, 1.5 or 90m.");
}

// The tail of an edit's tip: 1250 cents give "adds" and the amount, -1250 give "takes off" and the
// same amount without a sign, and 0 gives nothing, so the tip then shows time alone.
QString WeekViewController::moneyDelta(qint64 cents, const QString &currency)
{
    if (cents == 0)
        return QString();
    // The most negative amount has no positive twin.
    const qint64 magnitude
        = cents == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : qAbs(cents);
    return QStringLiteral(" \u00b7 ") + (cents > 0 ? QStringLiteral("adds") : QStringLiteral("takes off")) + u' '
        + formatMoney(magnitude, currency, false);
}

CellTip WeekViewController::editTip(const CellEdit::Plan &plan, const QString &currency)
{
    using Tone = CellTip::Tone;
    // One branch per kind of plan. A new entry's money is shown in the currency passed in, while a
    // change or deletion uses the currency the entry itself carries.
    return std::visit(
        [&currency](const auto &p) -> CellTip {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, CellEdit::Invalid>) {
                return {p.message, Tone::bad};
            } else if constexpr (std::is_same_v<P, CellEdit::Refuse>) {
                return {p.message, Tone::warn};
            } else if constexpr (std::is_same_v<P, CellEdit::Create>) {
                return {
                    QStringLiteral("New entry, ") + formatDuration(p.end - p.start) + moneyDelta(p.amount, currency),
                    Tone::ok};
            } else if constexpr (std::is_same_v<P, CellEdit::Update>) {
                const qint64 magnitude = p.delta < 0 ? -p.delta : p.delta;
                return {formatDuration(p.seconds) + QStringLiteral(" (") + (p.delta < 1 ? u'\u2212' : u'+')
                        + formatDuration(magnitude) + u')' + moneyDelta(p.amount, p.entry.currency),
                    Tone::ok};
            } else if constexpr (std::is_same_v<P, CellEdit::Delete>) {
                return {QStringLiteral("Deletes the entry") + moneyDelta(p.amount, p.entry.currency), Tone::warn};
            } else {
                return {QStringLiteral("No change"), Tone::quiet};
            }
        },
        plan);
}

QString WeekViewController::listingKey(const QString &rowKey, const QString &date)
{
    // WeekView::syncListing takes this apart again at the last '@', so the date has to stay last
    // and free of that sign.
    return rowKey + u'@' + date;
}

// ---- the screen ----

WeekViewController::WeekViewController(AppModel &model, QString weekStart, Window window, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_weekStart(std::move(weekStart))
    , m_window(std::move(window))
{
    resetRange();
    connect(&m_model, &AppModel::dbChanged, this, &WeekViewController::sessionChanged);
    connect(&m_model, &AppModel::nowChanged, this, &WeekViewController::tick);
    // Connected before changed: slots run in the order of connection, so the inputs are marked as
    // new before anyone redraws from them.
    connect(&m_model, &AppModel::catalogChanged, this, &WeekViewController::inputsChanged);
    connect(&m_model, &AppModel::catalogChanged, this, &WeekViewController::changed);
}

WeekViewController::~WeekViewController() = default;

void WeekViewController::tick()
{
    // Times read in minutes and money in cents: most seconds change nothing
    // in the grid, and a hidden screen catches up when it appears.
    if (!m_shown)
        return;
    // clockKey holds the shown figures that can move with the time. If it equals the last one, the
    // bar alone has moved; otherwise the whole grid is drawn again.
    FigureKey key = clockKey();
    if (key == m_clockKey) {
        emit clockMoved();
        return;
    }
    m_clockKey = std::move(key);
    emit changed();
}

FigureKey WeekViewController::clockKey() const
{
    const Days zone = m_model.days();
    const qint64 now = m_model.now();
    FigureKey key;
    key.reserve(64);
    // A sheet made from other entries is drawn anew whatever its figures.
    key.add(qint64(m_inputs));
    key.add(m_model.roundAmountsDown());
    key.add(m_model.weekStart());
    key.add(m_model.currency());
    key.add(QByteArrayView(zone.timeZone().id()));
    // Makes the key differ at midnight even if no timer runs.
    key.add(m_model.todayKey());
    const HourWindow window = hourWindow();
    key.add(window.low);
    key.add(window.high);
    const std::shared_ptr<const Timesheet> sheet = sharedSheet();
    // Without a running entry the sheet's figures do not follow the clock, and other changes to
    // them show up in m_inputs or the settings added above.
    if (!sheet->hasRunning())
        return key;
    key.add(zone.minuteOfDay(now));
    for (const Timesheet::Row &row : sheet->rows) {
        bool running = false;
        for (const Timesheet::Cell &cell : row.cells) {
            // Cells without a running entry keep their time and money, so leaving them out loses
            // nothing.
            if (!cell.running)
                continue;
            running = true;
            key.addMinutes(cell.seconds);
            key.add(cell.amount);
            // Entries are added one by one, as an entry can reach its next minute at another
            // second than the cell's total.
            for (const TimeEntry &entry : cell.entries) {
                if (entry.isRunning())
                    key.addMinutes(trackedSeconds(entry, now));
            }
        }
        if (running) {
            key.addMinutes(row.seconds);
            key.add(row.amount);
        }
    }
    for (const Timesheet::Day &day : sheet->days) {
        key.addMinutes(day.seconds);
        key.addMinutes(day.billableSeconds);
        key.add(day.amount);
    }
    key.addMinutes(sheet->seconds);
    key.addMinutes(sheet->billableSeconds);
    // The difference turns over on its own: with 90 s billable, a total going from 149 to 150 s
    // takes it from 59 to 60 s, though neither of the two reaches a full minute.
    key.addMinutes(sheet->seconds - sheet->billableSeconds);
    key.add(sheet->amount);
    return key;
}

void WeekViewController::resetRange()
{
    // The old range is destroyed here and its connections go with it, so each new one has to be
    // connected again.
    m_range = std::make_unique<EntryRange>();
    inputsChanged();
    // As in the constructor, the inputs are marked before changed is emitted; a redraw in the
    // other order would get the old cached sheet.
    connect(m_range.get(), &EntryRange::entriesChanged, this, &WeekViewController::inputsChanged);
    connect(m_range.get(), &EntryRange::entriesChanged, this, &WeekViewController::changed);
    connect(m_range.get(), &EntryRange::loadedChanged, this, &WeekViewController::changed);
}

void WeekViewController::observe()
{
    // Callers need not ask whether the screen is shown: appear() sets m_shown and comes here again
    // for the week that is set by then.
    if (!m_shown)
        return;
    if (!m_model.db()) {
        m_range->stop();
        return;
    }
    const Days days = m_model.days();
    // From the week's first day to its last, which is dayCount - 1 days later.
    m_range->observe(m_model, m_weekStart, days.addingDays(m_weekStart, dayCount - 1));
}

void WeekViewController::sessionChanged()
{
    // Nothing of the old session may be edited into the new one: its
    // entries, an open edit of them, their list and a pending deletion go.
    m_edit.reset();
    m_listing.reset();
    m_confirmDelete.reset();
    // An answer to a question that is still open now carries an old number, and answerDelete
    // ignores it.
    ++m_question;
    resetRange();
    observe();
    emit changed();
}

void WeekViewController::appear()
{
    m_shown = true;
    observe();
    const QString focusDay = m_window.focusDay ? m_window.focusDay() : QString();
    // The window's shown day if it lies in this week, else today, else the first column.
    int col = columnOf(focusDay);
    if (col < 0)
        col = columnOf(m_model.days().dayKey(m_model.now()));
    setFocus({0, std::max(col, 0)});
    // Left until the event loop runs again, when the view's show event is over. It is an offer,
    // not a take, since the person has not asked for the grid. With `this` as context it is
    // dropped if the controller goes first.
    QTimer::singleShot(0, this, [this] { focusKeys(KeyFocus::offer); });
}

void WeekViewController::disappear()
{
    m_shown = false;
    // With an empty key the first tick after showing again counts as a change and draws the grid
    // in full.
    m_clockKey.clear();
    m_range->stop();
}

void WeekViewController::setWeekStart(const QString &weekStart)
{
    if (weekStart == m_weekStart)
        return;
    // The week is changed first, since days() and columnOf() below work from it. The open edit and
    // the listed cell belong to the old week and go; a waiting deletion names its entry itself and
    // stays.
    m_weekStart = weekStart;
    inputsChanged();
    m_edit.reset();
    m_listing.reset();
    observe();
    const int col = columnOf(m_window.focusDay ? m_window.focusDay() : QString());
    // Unlike in appear(), today is not tried: without a shown day in this week the focus goes to
    // the first column.
    setFocus({0, std::max(col, 0)});
    emit changed();
}

QStringList WeekViewController::days() const
{
    const Days days = m_model.days();
    QStringList keys;
    for (int n = 0; n < dayCount; ++n)
        keys << days.addingDays(m_weekStart, n);
    return keys;
}

// -1 for a day outside this week; callers test for it or raise it to 0.
int WeekViewController::columnOf(const QString &day) const
{
    return int(days().indexOf(day));
}

Timesheet WeekViewController::sheet() const
{
    return *sharedSheet();
}

// Three cases. New inputs, rounding or time zone: the sheet is built anew. Just a later time: a
// sheet with a running entry is advanced, which saves going through the entries again. Nothing
// new: the cached sheet is returned.
std::shared_ptr<const Timesheet> WeekViewController::sharedSheet() const
{
    const bool roundDown = m_model.roundAmountsDown();
    const Days zone = m_model.days();
    const qint64 now = m_model.now();
    if (!m_sheetCache || m_sheetCache->inputs != m_inputs || m_sheetCache->roundDown != roundDown
        || !(m_sheetCache->days == zone)) {
        auto sheet
            = std::make_shared<Timesheet>(Timesheet::build(days(), m_range->entries(), m_added.value(m_weekStart), now,
                roundDown, [this](const QString &projectId, const std::optional<QString> &taskId) {
                    return rowLabel(projectId, taskId);
                }));
        // The revision rises with a new build and not when the clock advances the sheet, so equal
        // revisions mean the same entries and rows.
        m_sheetCache = SheetCache {m_inputs, roundDown, zone, now, std::move(sheet), ++m_revision};
    } else if (m_sheetCache->now != now) {
        // Without a running entry the time is noted below and the sheet left as it is.
        if (m_sheetCache->sheet->hasRunning()) {
            // A sheet handed out earlier stays as it was.
            if (m_sheetCache->sheet.use_count() > 1)
                m_sheetCache->sheet = std::make_shared<Timesheet>(*m_sheetCache->sheet);
            m_sheetCache->sheet->advance(now, roundDown);
        }
        m_sheetCache->now = now;
    }
    return m_sheetCache->sheet;
}

quint64 WeekViewController::sheetRevision() const
{
    // Called for its effect: it brings the cache up to date and makes sure that there is one to
    // read the revision from.
    sharedSheet();
    return m_sheetCache->revision;
}

const std::vector<TimeEntry> &WeekViewController::entries() const
{
    return m_range->entries();
}

bool WeekViewController::loaded() const
{
    return m_range->loaded();
}

WeekViewController::HourWindow WeekViewController::hourWindow() const
{
    // Only running entries follow the clock: the stopped ones' window is kept,
    // and the two are joined (the lower start, the higher end).
    const Days zone = m_model.days();
    // `now` is left out of the test on purpose: the cached part does not depend on it.
    if (!m_windowCache || m_windowCache->inputs != m_inputs || !(m_windowCache->days == zone)) {
        std::vector<TimeEntry> running;
        for (const TimeEntry &e : m_range->entries()) {
            if (e.isRunning())
                running.push_back(e);
        }
        m_windowCache = WindowCache {m_inputs, zone, std::move(running), stoppedWindow(m_range->entries(), zone)};
    }
    // With nothing running this is the plain 8:00 to 20:00, which does not widen the stopped
    // window, as that one covers the same hours.
    const HourWindow moving = hourWindow(m_windowCache->running, m_model.now(), zone);
    return {std::min(m_windowCache->stopped.low, moving.low), std::max(m_windowCache->stopped.high, moving.high)};
}

QString WeekViewController::rowLabel(const QString &projectId, const std::optional<QString> &taskId) const
{
    const Catalog &catalog = m_model.catalog();
    const auto project = catalog.projects.constFind(projectId);
    const auto task = taskId ? catalog.tasks.constFind(*taskId) : catalog.tasks.cend();
    // Client, project and task with a space between them. An unknown client becomes "~"; an
    // unknown project or task leaves its place empty and its space stays.
    return catalog.clientName(projectId).value_or(QStringLiteral("~")) + u' '
        + (project != catalog.projects.cend() ? project->name : QString()) + u' '
        + (task != catalog.tasks.cend() ? task->name : QString());
}

// A rate on the row itself wins over the catalog's, and its currency goes with it. Where no
// currency is known, the model's is used.
WeekViewController::RowRate WeekViewController::rowRate(const Timesheet::Row &row) const
{
    if (row.rate) {
        const QString currency = row.rateCurrency.value_or(QString());
        return {row.rate, currency.isEmpty() ? m_model.currency() : currency};
    }
    const Catalog &catalog = m_model.catalog();
    return {
        catalog.rate(m_model.memberId(), row.projectId), catalog.currency(row.projectId).value_or(m_model.currency())};
}

QString WeekViewController::emptyStateTitle() const
{
    const Days days = m_model.days();
    return emptyStateTitle(m_weekStart, days.dayKey(m_model.now()), m_model.weekStart(), days);
}

void WeekViewController::addRow(const QString &key)
{
    setAddingRow(false);
    QStringList &added = m_added[m_weekStart];
    // A key that was added before is not added twice, but its row is still focused below.
    if (!added.contains(key)) {
        added.append(key);
        inputsChanged();
        emit changed();
    }
    // Once the sheet holds the row: focus its cell of today, else of the shown day, else its first.
    QTimer::singleShot(0, this, [this, key] {
        // A copy of the rows, as focusing a cell emits changed and may lead to a new sheet.
        const std::vector<Timesheet::Row> rows = sheet().rows;
        const auto row
            = std::find_if(rows.begin(), rows.end(), [&key](const Timesheet::Row &r) { return r.key == key; });
        if (row == rows.end())
            return;
        int col = columnOf(m_model.days().dayKey(m_model.now()));
        if (col < 0)
            col = columnOf(m_window.focusDay ? m_window.focusDay() : QString());
        focusCell(int(row - rows.begin()), std::max(col, 0));
    });
}

void WeekViewController::setGridFocused(bool focused)
{
    if (focused == m_gridFocused)
        return;
    m_gridFocused = focused;
    emit changed();
}

void WeekViewController::setListing(std::optional<QString> listing)
{
    // Also what ends the circle with the view: changed closes the popover, and a close reported
    // back with the same value stops here.
    if (listing == m_listing)
        return;
    m_listing = std::move(listing);
    emit changed();
}

void WeekViewController::setAddingRow(bool adding)
{
    if (adding == m_addingRow)
        return;
    m_addingRow = adding;
    emit changed();
}

std::optional<int> WeekViewController::focusedCol(int rowIndex) const
{
    // The selected cell stays known while another widget has the keyboard; as the focused one it
    // counts just while the grid has it.
    return m_gridFocused ? selectedCol(rowIndex) : std::nullopt;
}

std::optional<int> WeekViewController::selectedCol(int rowIndex) const
{
    return m_focus.row == rowIndex ? std::optional<int>(m_focus.col) : std::nullopt;
}

std::optional<int> WeekViewController::editingCol(const QString &rowKey) const
{
    // An edit is tied to a row key and a date, not to indexes, so it stays with its cell when rows
    // are added or reordered under it.
    if (!m_edit || m_edit->key != rowKey)
        return std::nullopt;
    const int col = columnOf(m_edit->date);
    return col < 0 ? std::nullopt : std::optional<int>(col);
}

std::optional<CellTip> WeekViewController::tip(const QString &rowKey) const
{
    if (!m_edit || m_edit->key != rowKey)
        return std::nullopt;
    const std::shared_ptr<const Timesheet> sheet = sharedSheet();
    // Plans the edit in the same way as endEdit, without applying it, so the tip tells beforehand
    // what Return would do.
    return editTip(editPlan(*m_edit, sheet->rows), sheet->rows);
}

QString WeekViewController::editText() const
{
    return m_edit ? m_edit->text : QString();
}

void WeekViewController::setEditText(const QString &text)
{
    if (!m_edit || m_edit->text == text)
        return;
    m_edit->text = text;
    emit changed();
}

bool WeekViewController::editSelectAll() const
{
    return m_edit ? m_edit->selectAll : true;
}

void WeekViewController::setFocus(GridMove::Cell cell)
{
    // An unchanged cell emits nothing. The range is not checked here: keyAction and beginEdit do
    // that before they come to this point.
    if (cell == m_focus)
        return;
    m_focus = cell;
    // Before changed, so listeners get this while the grid still shows the old state; the view
    // puts off its scrolling for that reason.
    emit focusChanged();
    emit changed();
}

void WeekViewController::focusKeys(KeyFocus how) const
{
    if (m_window.focusKeys)
        m_window.focusKeys(how);
}

void WeekViewController::focusCell(int row, int col)
{
    setFocus({row, col});
    if (col >= 0 && col < dayCount && m_window.pin) {
        const QString day = days().at(col);
        // The day is pinned when the window shows another one, or cannot say which one it shows;
        // pinning again would just redraw the view.
        if (!m_window.focusDay || m_window.focusDay() != day)
            m_window.pin(day);
    }
    // Outside the checks above: the grid takes the keyboard even if the focused cell stays the
    // same, for instance after an edit in it has ended.
    focusKeys(KeyFocus::take);
}

bool WeekViewController::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // Kept whole while the key acts: the edit it begins may make a new sheet.
    const std::shared_ptr<const Timesheet> kept = sharedSheet();
    const Timesheet &sheet = *kept;
    const KeyAction action = keyAction(key, modifiers, text, {m_edit.has_value(), int(sheet.rows.size()), m_focus});
    switch (action.kind) {
    case KeyAction::Kind::pass:
        return false;
    case KeyAction::Kind::beginEdit:
        beginEdit(action.cell.row, action.cell.col, sheet.rows, action.text);
        return true;
    case KeyAction::Kind::focus:
        focusCell(action.cell.row, action.cell.col);
        return true;
    case KeyAction::Kind::list: {
        // In range, because keyAction limited the row with this same sheet's row count.
        const Timesheet::Row &row = sheet.rows.at(size_t(action.cell.row));
        if (action.cell.col >= 0 && size_t(action.cell.col) < row.cells.size()) {
            const Timesheet::Cell &cell = row.cells[size_t(action.cell.col)];
            // An empty cell has nothing to list, but the key still counts as handled.
            if (!cell.entries.empty())
                setListing(listingKey(row.key, cell.date));
        }
        return true;
    }
    }
    return false;
}

void WeekViewController::openDay(const QString &day) const
{
    if (m_window.openDay)
        m_window.openDay(day);
}

// ---- the editing flow ----

void WeekViewController::beginEdit(
    int row, int col, const std::vector<Timesheet::Row> &rows, const std::optional<QString> &text)
{
    // A cell that is not there starts nothing, not even a move of the focus.
    if (row < 0 || size_t(row) >= rows.size() || col < 0 || col >= dayCount
        || size_t(col) >= rows[size_t(row)].cells.size())
        return;
    const Timesheet::Row &sheetRow = rows[size_t(row)];
    const Timesheet::Cell &cell = sheetRow.cells[size_t(col)];
    // The focus moves even if the edit is refused below, so the notice concerns the cell the
    // person sees selected. This emits changed, and `cell` is read afterwards: the caller must
    // keep `rows` alive, as handleKey does with its shared sheet.
    focusCell(row, col);
    if (cell.running) {
        m_model.showNotice(runningMessage);
        return;
    }
    if (std::any_of(cell.entries.begin(), cell.entries.end(), [](const TimeEntry &e) { return e.isLocked(); })) {
        m_model.showNotice(CellEdit::lockedMessage());
        return;
    }
    // Typing "3" starts with "3" and nothing selected, so the next character follows it. Return
    // starts with the cell's time, or nothing below one second, and selects it all, so typing
    // replaces it.
    const QString first = text ? *text : (cell.seconds >= 1 ? formatDuration(cell.seconds) : QString());
    m_edit = CellEditing {sheetRow.key, cell.date, first, !text.has_value()};
    emit changed();
}

// Works out what the text would do and changes nothing. Both the tip and endEdit use it; applyPlan
// carries the result out.
CellEdit::Plan WeekViewController::editPlan(const CellEditing &edit, const std::vector<Timesheet::Row> &rows) const
{
    const auto row
        = std::find_if(rows.begin(), rows.end(), [&edit](const Timesheet::Row &r) { return r.key == edit.key; });
    const int col = columnOf(edit.date);
    // The row or the day is gone from the sheet, after a sync for example: the edit then comes to
    // nothing.
    if (row == rows.end() || col < 0 || size_t(col) >= row->cells.size())
        return CellEdit::None {};

    const Catalog &catalog = m_model.catalog();
    const auto project = row->projectId ? catalog.projects.constFind(*row->projectId) : catalog.projects.cend();
    // An unknown project, or none, counts as not billable.
    const bool billable = project != catalog.projects.cend() && project->billable;
    // The whole day's entries, from other rows too, and not just those of the edited cell; deleted
    // ones are left out.
    std::vector<TimeEntry> dayEntries;
    std::copy_if(m_range->entries().begin(), m_range->entries().end(), std::back_inserter(dayEntries),
        [&edit](const TimeEntry &e) { return e.localDate == edit.date && !e.isDeleted(); });
    const RowRate rate = rowRate(*row);
    return CellEdit::plan(edit.text, row->cells[size_t(col)].entries, dayEntries, edit.date, m_model.days(),
        m_model.now(), billable, rate.rate, m_model.roundAmountsDown());
}

CellTip WeekViewController::editTip(const CellEdit::Plan &plan, const std::vector<Timesheet::Row> &rows) const
{
    QString currency = m_model.currency();
    // The currency of the edited row; without an open edit, or once its row is gone, the model's.
    if (m_edit) {
        const auto row
            = std::find_if(rows.begin(), rows.end(), [this](const Timesheet::Row &r) { return r.key == m_edit->key; });
        if (row != rows.end())
            currency = rowRate(*row).currency;
    }
    return editTip(plan, currency);
}

void WeekViewController::endEdit(CellField::End end)
{
    // A field reports its blur also after Return or Tab closed the edit.
    if (!m_edit)
        return;
    if (end == CellField::End::escape) {
        m_edit.reset();
        emit changed();
        focusKeys(KeyFocus::take);
        return;
    }

    const CellEdit::Plan plan = editPlan(*m_edit, sheet().rows);
    // Text that cannot be read keeps the field open with a beep, so the person can correct it.
    // After a blur they have moved on: the edit is dropped, the cell keeps its time and a notice
    // says why.
    if (const auto *invalid = std::get_if<CellEdit::Invalid>(&plan)) {
        if (end == CellField::End::blur) {
            m_edit.reset();
            emit changed();
            m_model.showNotice(invalid->message);
        } else if (m_window.beep) {
            m_window.beep();
        }
        return;
    }

    // The edit is closed before its plan is applied. The changed signal may take the field away,
    // whose blur comes back to endEdit and must find no edit, or the plan would be applied twice.
    // The key is copied because the edit that holds it goes.
    const QString key = m_edit->key;
    m_edit.reset();
    emit changed();
    applyPlan(plan, sheet().rows, key);
    // The person has put the keyboard elsewhere, so it is not pulled back to the grid.
    if (end == CellField::End::blur)
        return;

    const GridMove::Move move = end == CellField::End::enter ? GridMove::down
        : end == CellField::End::tab                         ? GridMove::next
                                                             : GridMove::previous;
    // Counts the rows after the plan was applied, since the sheet may have changed with it.
    const auto to = GridMove::apply(move, m_focus, int(sheet().rows.size()), dayCount);
    if (to)
        focusCell(to->row, to->col);
    else
        focusKeys(KeyFocus::take);
}

// Plans of the kinds Invalid and None match no branch here and change nothing. `key` names the
// edited row, whose project and task a new entry takes over.
void WeekViewController::applyPlan(
    const CellEdit::Plan &plan, const std::vector<Timesheet::Row> &rows, const QString &key)
{
    if (const auto *refuse = std::get_if<CellEdit::Refuse>(&plan)) {
        m_model.showNotice(refuse->message);
    } else if (const auto *create = std::get_if<CellEdit::Create>(&plan)) {
        const auto row
            = std::find_if(rows.begin(), rows.end(), [&key](const Timesheet::Row &r) { return r.key == key; });
        if (row == rows.end())
            return;
        EntryDraft draft;
        draft.projectId = row->projectId;
        draft.taskId = row->taskId;
        // No billable flag: the project's default applies.
        m_model.addEntry(draft, create->start, create->end);
    } else if (const auto *update = std::get_if<CellEdit::Update>(&plan)) {
        // The typed length goes onto the entry as stored now: the sheet's
        // copy may lag a change made elsewhere a moment ago (a new
        // description, a move), which writing the copy whole would undo. An
        // entry gone meanwhile stays gone.
        std::optional<TimeEntry> entry = m_model.fetchEntry(update->entry.id);
        if (!entry || entry->isDeleted())
            return;
        qint64 endAt = 0;
        // The length is carried over, not the end: planned from 1000 to 4600, an entry since moved
        // to start at 2000 ends at 5600. If the sum overflows, nothing is saved.
        if (qAddOverflow(entry->startAt, update->endAt - update->entry.startAt, &endAt))
            return;
        entry->endAt = endAt;
        m_model.saveEntry(*entry);
    } else if (const auto *remove = std::get_if<CellEdit::Delete>(&plan)) {
        // Nothing is deleted yet: the entry waits in m_confirmDelete for the answer.
        askDelete(remove->entry);
    }
}

// ---- the delete confirmation ----

void WeekViewController::askDelete(const TimeEntry &entry)
{
    m_confirmDelete = entry;
    // The number ties an answer to its question. A newer question or a new session raises
    // m_question, and answers with an older number are then dropped.
    const quint64 question = ++m_question;
    emit changed();
    if (!m_window.askDelete)
        return;
    const DeleteQuestion asked {entry, deleteMessage(entry, m_model.now(), m_model.days()), deleteDetail(entry)};
    // The answer comes later, perhaps after this controller is gone; the QPointer is null by then
    // and the answer is let go.
    m_window.askDelete(asked, [self = QPointer<WeekViewController>(this), question](DeleteAnswer answer) {
        if (self)
            self->answerDelete(question, answer);
    });
}

void WeekViewController::answerDelete(quint64 question, DeleteAnswer answer)
{
    // Only the question still waiting: not a second answer, nor one from before a new session.
    if (question != m_question || !m_confirmDelete)
        return;
    // Copied and cleared before acting, so a second answer to the same question finds nothing
    // waiting.
    const TimeEntry entry = *m_confirmDelete;
    m_confirmDelete.reset();
    emit changed();
    if (answer == DeleteAnswer::deleteEntry)
        m_model.deleteEntry(entry, m_window.undoManager);
    // Delete and Cancel are answers given in the box, so the grid takes the keyboard back. A
    // dismissed box leaves the focus alone.
    if (answer != DeleteAnswer::dismiss)
        focusKeys(KeyFocus::take);
}
