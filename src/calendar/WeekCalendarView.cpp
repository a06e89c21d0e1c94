/*
 * Draws one week as seven day columns over an hour grid, with a summary line and a row of
 * clickable day headers above it. Time entries come from the range loader into the grid, which
 * turns them into columns. The headers take their texts from those same columns, so the grid has
 * to be brought up to date before the texts are refreshed. The clock drives both in that order,
 * and comparison keys stop a tick from rebuilding or repainting what would look the same. Keys and
 * reveal requests change the canvas's shared state, and a call to stateChanged then passes the
 * change on.
 */
#include "calendar/WeekCalendarView.h"

#include "calendar/BlockPainter.h"
#include "calendar/CalendarCard.h"
#include "calendar/KeyedEntryRange.h"
#include "controls/ClockFollower.h"
#include "controls/Deferred.h"
#include "controls/Fonts.h"
#include "controls/PlainText.h"
#include "controls/Theme.h"
#include "model/AppModel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Quarter pixels in a minute of the grid.
constexpr double stepsPerMinute = WeekCalendar::pxPerMinute * 4;

// The label's fit is measured with the same font that later draws it. If the two differed, the
// chosen format could be wider than the gutter.
struct GridFonts {
    QFont hour = uiFont(10);
    QFont now = uiFont(9.5, QFont::DemiBold);
};

const GridFonts &gridFonts()
{
    // Built at the first call and then kept, so painting makes no new fonts. A namespace-scope
    // object would be built before the application object that QFont relies on.
    static const GridFonts fonts;
    return fonts;
}

} // namespace

// ---- the hour grid ----

WeekGridCanvas::WeekGridCanvas(AppModel &model, UndoManager *undoManager, QWidget *parent)
    : EntryCanvas(model, undoManager, BlockHost::Calendar, parent)
    // The current time's label may take the whole gutter before it drops its seconds.
    , m_nowFit(WeekCalendar::nowLabelFit(
          QLocale(), [](const QString &text) { return QFontMetricsF(gridFonts().now).horizontalAdvance(text); },
          WeekCalendar::gutter))
{
}

// Safe to call with the same week and new entries: the columns are rebuilt in either case, but the
// unconditional repaint is kept for a change of week.
void WeekGridCanvas::setWeek(const QString &weekStart, std::vector<TimeEntry> entries)
{
    // Compared before the member is overwritten, otherwise the two would be equal every time.
    const bool otherWeek = weekStart != m_weekStart;
    m_weekStart = weekStart;
    m_entries = std::move(entries);
    // This cache holds copies of the entries by date, so it has to go whenever the entries do.
    m_filed.clear();
    // New entries: every column again, repainting what changed in them.
    m_columns.clear();
    // The emptied columns already force a full rebuild. Passing false leaves out the full repaint
    // that true would bring.
    recompute(false);
    if (otherWeek)
        update();
    entriesChanged();
}

// Stops at zero when the widget is narrower than the gutter, so column widths never turn negative.
double WeekGridCanvas::columnsWidth() const
{
    return std::max(0.0, width() - WeekCalendar::gutter);
}

QSize WeekGridCanvas::sizeHint() const
{
    return {int(WeekCalendar::gutter) + 7 * 100, minimumSizeHint().height()};
}

QSize WeekGridCanvas::minimumSizeHint() const
{
    // The height is that of the whole day and does not depend on the width. The preferred size
    // differs from this one only in giving a column 100 pixels instead of 40.
    return {int(WeekCalendar::gutter) + 7 * 40, int(topMargin + WeekCalendar::gridHeight + bottomRoom)};
}

// The area touched by the current time's label, dot and line, or an empty region when today is not
// in the week. It reads m_today, so its result changes once that is reassigned.
QRegion WeekGridCanvas::nowRegion() const
{
    if (!m_today)
        return {};
    const double y = topMargin + WeekCalendar::yOfMinute(m_today->minute);
    const double columnWidth = columnsWidth() / 7;
    const double left = WeekCalendar::gutter + m_today->index * columnWidth;
    // The band is taller than the 12 pixel label. Hour labels near the current time come and go
    // with it, and those inside the band are repainted too.
    QRegion region(QRectF(0, y - 18, WeekCalendar::gutter + 4, 36).toAlignedRect());
    // Starts 4 pixels left of the column because the dot reaches 3.5 pixels over its edge.
    // toAlignedRect rounds outwards, so partly covered pixels are included.
    region += QRectF(left - 4, y - 5, columnWidth + 4, 10).toAlignedRect();
    return region;
}

// Brings columns, today's line and drag grid up to date from the stored entries. With everything
// set, or without seven columns in place, all are rebuilt and the columns' dates with them;
// otherwise a column that does not follow the clock keeps its layout.
void WeekGridCanvas::recompute(bool everything)
{
    if (m_weekStart.isEmpty())
        return;
    const AppModel &m = model();
    const Days days = m.days();
    const qint64 now = m.now();
    // The old position, region and text are saved before they are replaced. Without the old region
    // the previous line would stay on screen after the new one is drawn.
    const std::optional<WeekCalendar::Today> before = m_today;
    const QRegion beforeNow = nowRegion();
    const QString beforeText = m_nowText;

    if (everything || m_columns.size() != 7) {
        m_dates = WeekCalendar::dates(m_weekStart, days);
        m_columns = WeekCalendar::columns(m_weekStart, m_entries, now, days, m.roundAmountsDown());
    } else {
        // The clock's tick: only the columns that follow it.
        const QString todayKey = days.dayKey(now);
        for (WeekCalendar::Column &column : m_columns) {
            if (WeekCalendar::followsClock(column, m_entries, todayKey))
                column = WeekCalendar::column(column.date, m_entries, now, days, m.roundAmountsDown());
        }
    }
    // Read from the columns, so it comes after they are rebuilt. The rounding below also lets two
    // ticks within the same quarter pixel compare equal, and then the line asks for no repaint.
    m_today = WeekCalendar::today(m_columns, now, days);
    // The line moves with its label, by less than a pixel a minute: it is
    // drawn at the nearest quarter of a pixel.
    if (m_today)
        m_today->minute = std::round(m_today->minute * stepsPerMinute) / stepsPerMinute;
    m_nowText = m_today ? WeekCalendar::nowLabelText(now, days, m_nowFit.format) : QString();

    // Old and new places are joined: one is erased, the other drawn. It stays empty when neither
    // the line nor its text changed.
    QRegion extra;
    if (m_today != before || m_nowText != beforeText)
        extra = beforeNow + nowRegion();
    // Today's tint moved to another column (midnight).
    const bool moved = (m_today ? m_today->index : -1) != (before ? before->index : -1);
    // The line's region alone would not cover a change of tinted column. When today goes from
    // index 2 to 3, or from none (counted as -1) to 0, the full update that follows repaints both
    // columns.
    setGrid(WeekCalendar::dragGrid(m_columns, columnsWidth(), days), extra);
    if (everything || moved)
        update();
}

// Does as little as the moment allows: nothing for a week that stands still, a recompute when
// something drawn would change, and otherwise just new figures in the columns that follow the
// clock.
void WeekGridCanvas::tick()
{
    if (m_weekStart.isEmpty())
        return;
    const AppModel &m = model();
    const Days days = m.days();
    const qint64 now = m.now();
    const QString todayKey = m.todayKey();
    // A week without today and without a running entry stands still.
    const bool running
        = std::any_of(m_entries.begin(), m_entries.end(), [](const TimeEntry &e) { return e.isRunning(); });
    // m_today is tested as well as the dates. After midnight on the week's last day the dates no
    // longer contain today, but the old line is still set and one more recompute has to remove it.
    if (!running && !m_today && !m_dates.contains(todayKey))
        return;
    FigureKey key = clockKey(now, todayKey, days);
    // The size test covers columns that are not built yet, when an equal key must not hold back
    // the recompute.
    if (key != m_clockKey || m_columns.size() != 7) {
        m_clockKey = std::move(key);
        recompute(false);
        return;
    }
    // Nothing drawn moved: only the figures the headers read follow the clock.
    for (WeekCalendar::Column &column : m_columns) {
        if (!WeekCalendar::followsClock(column, m_entries, todayKey))
            continue;
        // Updates the column in place without laying its blocks out again. The view reads these
        // figures right after the tick.
        WeekCalendar::tallyFigures(column, filedUnder(column.date), now, m.roundAmountsDown());
    }
}

// Filters the entries by local date on the first request and keeps the result, including an empty
// one, so later ticks don't scan the whole week again. The reference points into the cache and
// must not be held across setWeek, which clears it.
const std::vector<TimeEntry> &WeekGridCanvas::filedUnder(const QString &date) const
{
    auto found = m_filed.find(date);
    if (found == m_filed.end()) {
        std::vector<TimeEntry> filed;
        std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(filed),
            [&date](const TimeEntry &e) { return e.localDate == date; });
        found = m_filed.emplace(date, std::move(filed)).first;
    }
    return found->second;
}

// Two equal keys mean that the grid would look the same, so anything drawn that starts to depend
// on the clock has to be added here or it will lag behind.
FigureKey WeekGridCanvas::clockKey(qint64 now, const QString &todayKey, const Days &days) const
{
    // What the grid draws moves with the clock only as far as the current
    // time's label and its line, the minutes that running blocks show and
    // the gaps of today.
    FigureKey key;
    key.add(QByteArrayView(days.timeZone().id()));
    key.add(todayKey);
    // A week without today has no current time line, so neither the label step nor the gaps are
    // added and they cannot cause a recompute.
    if (m_dates.contains(todayKey)) {
        key.add(WeekCalendar::nowLabelStep(now, days, m_nowFit.format));
        for (const DayTimeline::Gap &gap : DayTimeline::gaps(filedUnder(todayKey), now, true)) {
            key.add(gap.start);
            // The length goes in by minutes, so a gap that grows with the clock does not change
            // the key on every second.
            key.addMinutes(gap.end - gap.start);
        }
    }
    // Goes through the whole week rather than today's entries, since an entry filed under an
    // earlier day may still be running. The start is added too, which tells two runs of equal
    // length apart.
    for (const TimeEntry &entry : m_entries) {
        if (entry.isRunning()) {
            key.add(entry.startAt);
            key.addMinutes(now - entry.startAt);
        }
    }
    return key;
}

void WeekGridCanvas::resizeEvent(QResizeEvent *event)
{
    EntryCanvas::resizeEvent(event);
    // The drag grid is built from the column width, so a new size needs everything again,
    // including a full repaint.
    recompute(true);
}

QRectF WeekGridCanvas::gapRect(int col, const DayTimeline::Gap &gap) const
{
    // A column outside the grid gets a day start of 0 instead of an invalid read. A col of -1
    // becomes a huge size_t and fails the same test.
    const qint64 dayStart = size_t(col) < grid().days.size() ? grid().days[size_t(col)].start : 0;
    return WeekCalendar::gapRect(gap, dayStart, col, 7, columnsWidth());
}

// The unnamed flag is not used, so a gap looks the same whichever value is passed.
void WeekGridCanvas::paintGap(QPainter &painter, const QRectF &rect, const DayTimeline::Gap &gap, bool) const
{
    BlockPainter::paintCalendarGap(painter, rect, gap);
}

QString WeekGridCanvas::gapTooltip(const QRectF &, const DayTimeline::Gap &, const QPointF &) const
{
    return BlockLook::calendarGapTooltip();
}

// Paints from back to front: hour lines and labels, the current time's label, the day columns with
// their blocks, and last the red line over them. Parts outside the exposed region are skipped
// where they are costly or repeated.
void WeekGridCanvas::paintEvent(QPaintEvent *event)
{
    if (m_weekStart.isEmpty())
        return;
    QPainter p(this);
    const QRegion &exposed = event->region();
    const GridFonts &fonts = gridFonts();
    // Hour labels are checked against this minute, so one that would clash with the current time's
    // label can be left out. Its hour line is still drawn.
    const std::optional<double> nowMinute = m_today ? std::optional(m_today->minute) : std::nullopt;

    p.setFont(fonts.hour);
    const QColor labelColor = colorOf(palette::textTertiary);
    const QColor lineColor = colorOf(palette::wash5);
    // Runs to 24 inclusive, which gives 25 lines: the day is closed by a line at its bottom edge
    // as well.
    for (int hour = 0; hour <= 24; ++hour) {
        const double y = topMargin + hour * WeekCalendar::hourHeight;
        // The 14 pixel band around y holds both the label, 6 pixels to either side, and the half
        // pixel line.
        if (!exposed.intersects(QRectF(0, y - 7, width(), 14).toAlignedRect()))
            continue;
        const QString label = WeekCalendar::hourLabelText(hour);
        if (!label.isEmpty() && !WeekCalendar::hourLabelHidden(hour, nowMinute)) {
            p.setPen(labelColor);
            p.drawText(QRectF(0, y - 6, WeekCalendar::hourLabelWidth, 12), Qt::AlignRight | Qt::AlignVCenter, label);
        }
        p.fillRect(QRectF(WeekCalendar::hourLineX, y - 0.25, width() - WeekCalendar::hourLineX, 0.5), lineColor);
    }
    const QColor red = colorOf(palette::red);
    if (nowMinute) {
        p.setFont(fonts.now);
        p.setPen(red);
        p.drawText(QRectF(0, topMargin + WeekCalendar::nowLabelY(*nowMinute), m_nowFit.width, 12),
            Qt::AlignRight | Qt::AlignVCenter, m_nowText);
    }

    const double columnWidth = columnsWidth() / 7;
    const QColor tint = colorOf(palette::wash1);
    for (int col = 0; col < int(m_columns.size()); ++col) {
        const QRectF column = fromGrid(WeekCalendar::columnRect(col, 7, columnsWidth()));
        if (!exposed.intersects(column.toAlignedRect()))
            continue;
        p.save();
        // Each day's blocks stay in its column, however many lanes they need.
        p.setClipRect(column);
        // The fills are limited to the exposed bounds, since a column is as tall as the whole day
        // while a repaint may cover a few pixels of it.
        const QRectF shown = column & QRectF(exposed.boundingRect());
        if (m_today && m_today->index == col)
            fillTall(p, shown, tint);
        // The edge goes over the tint and under the blocks that follow.
        fillTall(p, QRectF(column.left(), shown.top(), 0.5, shown.height()), lineColor);
        paintColumn(p, col, exposed);
        p.restore();
    }

    // Drawn after the columns and outside their clip, because the dot is centred on the column's
    // edge and would be cut in half. With columns of 100 pixels and index 2, the dot spans 196.5
    // to 203.5 past the gutter and the line runs from 203.5 to 300.
    if (m_today) {
        const double y = topMargin + WeekCalendar::yOfMinute(m_today->minute);
        const double left = WeekCalendar::gutter + m_today->index * columnWidth;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawEllipse(QRectF(left - 3.5, y - 3.5, 7, 7));
        p.fillRect(QRectF(left + 3.5, y - 0.5, columnWidth - 3.5, 1), red);
    }
}

// ---- the header ----

class WeekCalendarView::Header : public QWidget {
public:
    explicit Header(QWidget *parent)
        : QWidget(parent)
    {
    }

    // Everything the header shows, comparable as a whole so that setTexts can skip the repaint.
    // Without an amount nothing is drawn for it and no width is set aside.
    struct Texts {
        QString title;
        QString total;
        std::optional<QString> amount;
        friend bool operator==(const Texts &, const Texts &) = default;
    };

    void setTexts(const Texts &texts)
    {
        if (texts == m_texts)
            return;
        m_texts = texts;
        update();
    }

    QSize sizeHint() const override
    {
        // The same sum that painting uses: the title's height, 1 pixel, then the total's height.
        // Change both together or the lower line is cut off.
        return {600, int(std::ceil(QFontMetricsF(titleFont()).height() + 1 + QFontMetricsF(totalFont()).height()))};
    }

protected:
    // The left side is drawn and measured first, because the hint on the right may use just the
    // width that remains.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF title(titleFont());
        const QFontMetricsF total(totalFont());
        const QFontMetricsF amount(amountFont());
        const QFontMetricsF small(smallFont());
        const double left = 4;
        const double right = width() - 4;

        p.setFont(titleFont());
        p.setPen(colorOf(palette::textTertiary));
        p.drawText(QPointF(left, title.ascent()), m_texts.title);
        const double baseline = title.height() + 1 + total.ascent();
        p.setFont(totalFont());
        p.setPen(colorOf(palette::textPrimary));
        p.drawText(QPointF(left, baseline), m_texts.total);
        // The wider of the two lines counts, and an amount beside the total can widen it further.
        double leftWidth = std::max(title.horizontalAdvance(m_texts.title), total.horizontalAdvance(m_texts.total));
        if (m_texts.amount) {
            const double x = left + total.horizontalAdvance(m_texts.total) + 10;
            p.setFont(amountFont());
            p.setPen(colorOf(palette::amber));
            p.drawText(QPointF(x, baseline), *m_texts.amount);
            leftWidth = std::max(leftWidth, x - left + amount.horizontalAdvance(*m_texts.amount));
        }

        // Right: the legend over the hint, the hint on the total's baseline.
        const double available = right - (left + leftWidth + 12);
        // At a width of 600 with 180 used on the left, 596 - (4 + 180 + 12) leaves 400 pixels.
        // With nothing left, both the hint and the legend are dropped.
        if (available <= 0)
            return;
        p.setFont(smallFont());
        p.setPen(colorOf(palette::textTertiary));
        // Shortened at its start, so the end of the hint stays readable and keeps to the right
        // edge.
        const QString hint = small.elidedText(WeekCalendar::hint(), Qt::ElideLeft, available);
        p.drawText(QPointF(right - small.horizontalAdvance(hint), baseline), hint);

        const double legendBottom = baseline - small.ascent() - 4;
        const double rowHeight = std::max(10.0, small.height());
        const double rowTop = legendBottom - rowHeight;
        double x = right;
        // Listed from right to left, as x moves left from the right edge. With x at 596 and a
        // label 50 wide, the label starts at 546, its swatch covers 527 to 541, and the next label
        // ends at 515.
        const struct {
            const char *label;
            int kind;
        } items[] {{"Untracked", 2}, {"Not billed", 1}, {"Billable", 0}};
        for (const auto &item : items) {
            const QString label = QString::fromLatin1(item.label);
            x -= small.horizontalAdvance(label);
            p.setPen(colorOf(palette::textTertiary));
            p.drawText(QPointF(x, rowTop + (rowHeight - small.height()) / 2 + small.ascent()), label);
            x -= 5 + 14;
            paintSwatch(p, QRectF(x, rowTop + (rowHeight - 10) / 2, 14, 10), item.kind);
            x -= 12;
        }
    }

private:
    // Kind 2 is a dashed outline without a bar, 0 a pale fill with a blue bar, and any other value
    // a blue outline with that bar.
    static void paintSwatch(QPainter &p, const QRectF &r, int kind)
    {
        QPainterPath shape;
        shape.addRoundedRect(r, 3, 3);
        const QColor blue = colorOf(palette::blue);
        p.save();
        if (kind == 2) {
            QPen pen(colorOf(palette::textTertiary), 1);
            pen.setDashPattern({3, 2});
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // Inset by half the pen's width so that the stroke stays inside the rectangle. The
            // corner radius shrinks from 3 to 2.5 to match.
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
            p.restore();
            return;
        }
        // The clip rounds the left corners of the square bar drawn at the end.
        p.setClipPath(shape);
        if (kind == 0) {
            p.fillPath(shape, withOpacity(blue, 0.25));
        } else {
            p.setPen(QPen(withOpacity(blue, 0.7), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
        }
        p.fillRect(QRectF(r.left(), r.top(), 2, r.height()), blue);
        p.restore();
    }

    static QFont titleFont() { return uiFont(11); }
    static QFont totalFont() { return uiFont(26, QFont::Light, true); }
    static QFont amountFont() { return uiFont(14, QFont::Medium, true); }
    static QFont smallFont() { return uiFont(11); }

    Texts m_texts;
};

// ---- a day's header ----

class WeekCalendarView::DayHeader : public QAbstractButton {
public:
    explicit DayHeader(QWidget *parent)
        : QAbstractButton(parent)
    {
        // A click on a day must not take the keyboard away from the calendar's keys.
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    const QString &date() const { return m_date; }

    // Called whenever the texts are refreshed, so equal content returns early. The button has no
    // text of its own, and the help doubles as its name for screen readers.
    void setHeader(const QString &date, const WeekCalendar::DayHeader &header)
    {
        if (date == m_date && header == m_header)
            return;
        m_date = date;
        m_header = header;
        setToolTip(toolTipText(header.help));
        setAccessibleName(header.help);
        update();
    }

    QSize sizeHint() const override
    {
        // Weekday and number share a baseline though their fonts differ, so the line needs the
        // larger ascent plus the larger descent, which may come from different fonts.
        const double first = std::max(QFontMetricsF(weekdayFont()).ascent(), QFontMetricsF(numberFont()).ascent())
            + std::max(QFontMetricsF(weekdayFont()).descent(), QFontMetricsF(numberFont()).descent());
        return {60, int(std::ceil(9 + first + 2 + QFontMetricsF(lineFont()).height() + 9))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const WeekCalendar::DayHeader &h = m_header;
        const QRectF r = rect();
        if (h.isToday) {
            // The same tint as today's column in the grid, so the two read as one strip.
            p.fillRect(r, colorOf(palette::wash1));
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(colorOf(palette::red));
            p.drawRoundedRect(QRectF(r.center().x() - 9, r.bottom() - 2, 18, 2), 1, 1);
        }
        const QFontMetricsF weekday(weekdayFont());
        const QFontMetricsF number(numberFont());
        const QFontMetricsF line(lineFont());
        const double baseline = 9 + std::max(weekday.ascent(), number.ascent());
        // Both parts are centred as one run. Widths of 30 and 20 make 55 with the gap, so around a
        // centre of 50 the weekday starts at 22.5 and the number at 57.5.
        const double firstWidth = weekday.horizontalAdvance(h.weekday) + 5 + number.horizontalAdvance(h.dayNumber);
        double x = r.center().x() - firstWidth / 2;
        p.setFont(weekdayFont());
        p.setPen(colorOf(h.isToday ? palette::textPrimary : palette::textTertiary));
        p.drawText(QPointF(x, baseline), h.weekday);
        x += weekday.horizontalAdvance(h.weekday) + 5;
        p.setFont(numberFont());
        p.setPen(colorOf(h.isFuture ? palette::textTertiary : palette::textPrimary));
        p.drawText(QPointF(x, baseline), h.dayNumber);

        const double second = baseline + std::max(weekday.descent(), number.descent()) + 2 + line.ascent();
        double secondWidth = line.horizontalAdvance(h.time);
        // The amount counts towards the width before the line is centred, which keeps the time
        // alone in the middle when there is none.
        if (h.amount)
            secondWidth += 6 + line.horizontalAdvance(*h.amount);
        x = r.center().x() - secondWidth / 2;
        p.setFont(lineFont());
        p.setPen(colorOf(h.timeTracked ? palette::textSecondary : palette::separator));
        p.drawText(QPointF(x, second), h.time);
        if (h.amount) {
            p.setPen(colorOf(palette::amber));
            p.drawText(QPointF(x + line.horizontalAdvance(h.time) + 6, second), *h.amount);
        }
    }

private:
    static QFont weekdayFont()
    {
        QFont font = uiFont(10.5, QFont::Medium);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
        return font;
    }
    static QFont numberFont() { return uiFont(17, QFont::Medium); }
    static QFont lineFont() { return uiFont(11, QFont::Normal, true); }

    QString m_date;
    WeekCalendar::DayHeader m_header;
};

// ---- the card ----

class WeekCalendarView::Card : public QWidget {
public:
    static constexpr double radius = 16;

    explicit Card(QWidget *parent)
        : QWidget(parent)
    {
    }

    // Stores plain pointers and takes no ownership. Until it is called both are null, and the card
    // then paints no separator and clips nothing.
    void hold(QWidget *row, QScrollArea *scroll)
    {
        m_row = row;
        m_scroll = scroll;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        paintCalendarCard(p, QRectF(rect()), radius, palette::surface, 0.55, event->rect());
        // QRect's bottom() is the last row inside, hence the + 1. For a row 60 pixels high at the
        // top, bottom() is 59 and the line covers 59.5 to 60.
        if (m_row)
            p.fillRect(QRectF(0, m_row->geometry().bottom() + 1 - 0.5, width(), 0.5), colorOf(palette::wash7));
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The clip is tied to the card's size, so it is applied again after a resize.
        if (m_scroll)
            clipToCard(m_scroll, radius, 0, false);
    }

private:
    QWidget *m_row = nullptr;
    QScrollArea *m_scroll = nullptr;
};

// ---- the view ----

WeekCalendarView::WeekCalendarView(AppModel &model, UndoManager *undoManager, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_undoManager(undoManager)
    , m_range(new KeyedEntryRange(model, this))
{
    // Behind everything: the keys of the calendar.
    auto *catcher = new KeyCatcher(m_keys, this);
    catcher->setOnKey([this](QKeyEvent *event) { return handleKey(event); });
    // Whoever gives the calendar the keyboard gives it to its keys.
    setFocusProxy(catcher);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 0);
    column->setSpacing(12);
    m_header = new Header(this);
    column->addWidget(m_header);

    m_card = new Card(this);
    auto *cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    auto *row = new QWidget(m_card);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    // An empty stretch as wide as the grid's gutter, so the first header stands over the first
    // column.
    rowLayout->addSpacing(int(WeekCalendar::gutter));
    for (int i = 0; i < 7; ++i) {
        auto *header = new DayHeader(row);
        // The date is read at the time of the click, because the seven buttons are reused from
        // week to week. It is empty until the first week is set, and such a click does nothing.
        connect(header, &QAbstractButton::clicked, this, [this, header] {
            if (m_openDay && !header->date().isEmpty())
                m_openDay(header->date());
        });
        m_dayHeaders.push_back(header);
        rowLayout->addWidget(header, 1);
    }
    // Takes up the scroll bar's width at the right of the row. Without it the headers would share
    // more width than the columns and drift away from them.
    m_scrollbarRoom = new QWidget(row);
    rowLayout->addWidget(m_scrollbarRoom);
    cardColumn->addWidget(row);

    m_grid = new WeekGridCanvas(model, undoManager);
    m_scroll = canvasScrollArea(m_grid, m_card, Card::radius);
    // Always there, so the day headers above keep to their columns.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scrollbarRoom->setFixedWidth(m_scroll->verticalScrollBar()->sizeHint().width());
    cardColumn->addWidget(m_scroll, 1);
    m_card->hold(row, m_scroll);
    column->addWidget(m_card, 1);

    connect(m_range, &KeyedEntryRange::entriesChanged, this, &WeekCalendarView::entriesArrived);
    // The working hour is scrolled to first; a requested entry then overrides it with its own
    // later scroll.
    connect(m_range, &KeyedEntryRange::loadedChanged, this, [this] {
        scrollToWorkingHour();
        revealIfRequested();
    });
    // The texts are read from the grid's columns, so the tick has to come first or they would show
    // the previous tick's figures.
    followClock(model, this, [this] {
        m_grid->tick();
        refreshTexts();
    });
    // A repaint is enough here: the columns are not rebuilt. The overload without arguments has to
    // be named because update has several.
    connect(&model, &AppModel::catalogChanged, m_grid, qOverload<>(&QWidget::update));
    connect(&model, &AppModel::calendarRevealChanged, this, &WeekCalendarView::revealIfRequested);
    // The popover of a block's editor has the keyboard while it is open;
    // Delete there, with no field of it typing, deletes the selected block
    // as it does with the editor closed.
    connect(m_grid, &EntryCanvas::editorKey, this, [this](QKeyEvent *event) {
        // The event is accepted once the calendar has used the key; otherwise it is left as it
        // was. Other keys, such as Return, are not taken from the editor.
        if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && handleKey(event))
            event->accept();
    });
    connect(m_grid, &EntryCanvas::keysWanted, this, [this] {
        // A click on a block or on empty time gives the calendar the keyboard.
        if (QWidget *view = m_keys.view(); view && view->window() && !view->hasFocus())
            view->setFocus(Qt::MouseFocusReason);
    });
}

WeekCalendarView::~WeekCalendarView() = default;

const std::vector<TimeEntry> &WeekCalendarView::entries() const
{
    return m_range->entries();
}

bool WeekCalendarView::loaded() const
{
    return m_range->loaded();
}

// The week is stored before the range changes, since entriesArrived hands m_weekStart to the grid
// and may be called as soon as entries come in. Setting the same week again changes nothing, not
// even the scroll position.
void WeekCalendarView::setWeekStart(const QString &weekStart)
{
    if (weekStart == m_weekStart)
        return;
    m_weekStart = weekStart;
    m_grid->state().weekChanged();
    const auto [from, to] = WeekCalendar::loadRange(weekStart, m_model.days());
    // The old week's entries stay on screen until the new week's arrive.
    m_range->setRange(from, to);
    // Uses whatever entries the range holds at this point. If others arrive later, entriesArrived
    // passes them on in the same way.
    m_grid->setWeek(weekStart, m_range->entries());
    m_grid->stateChanged();
    refreshTexts();
    scrollToWorkingHour();
    revealIfRequested();
}

void WeekCalendarView::entriesArrived()
{
    m_grid->setWeek(m_weekStart, m_range->entries());
    refreshTexts();
    QStringList ids;
    for (const TimeEntry &entry : m_range->entries())
        ids << entry.id;
    // A reveal is tried again when the list of ids, including its order, differs. An edit that
    // keeps the ids cannot bring in the entry being waited for.
    if (ids != m_loadedIds) {
        m_loadedIds = ids;
        revealIfRequested();
    }
}

// Builds a key from what the texts depend on and stops when it matches the last one. An input
// added to a text has to join the key, or its change will not show.
void WeekCalendarView::refreshTexts()
{
    if (m_weekStart.isEmpty())
        return;
    const Days days = m_model.days();
    const qint64 now = m_model.now();
    const QString currency = m_model.currency();
    const std::vector<WeekCalendar::Column> &columns = m_grid->columns();
    // Most seconds move no text: times read in minutes, money in cents.
    FigureKey key;
    key.add(m_weekStart);
    key.add(m_model.weekStart());
    key.add(currency);
    key.add(QByteArrayView(days.timeZone().id()));
    // Midnight changes which header is today and which are in the future, even when no figure
    // moves.
    key.add(m_model.todayKey());
    for (const WeekCalendar::Column &column : columns) {
        key.add(column.date);
        key.addMinutes(column.seconds);
        key.add(column.amount);
    }
    if (key == m_textsKey)
        return;
    m_textsKey = std::move(key);
    // The totals are summed from the same columns that the day headers show, so both come from one
    // set of figures.
    const WeekCalendar::Totals totals = WeekCalendar::totals(columns);
    m_header->setTexts({WeekCalendar::weekTitle(m_weekStart, now, m_model.weekStart(), days),
        WeekCalendar::totalText(totals), WeekCalendar::amountText(totals, currency)});
    for (size_t i = 0; i < m_dayHeaders.size() && i < columns.size(); ++i)
        m_dayHeaders[i]->setHeader(columns[i].date, WeekCalendar::dayHeader(columns[i], now, days, currency));
}

// Returns true when the key was used. The decision is made on the shared state and comes back as a
// result; the deletion and the week changes are carried out here.
bool WeekCalendarView::handleKey(QKeyEvent *event)
{
    // Delete deletes and Return opens the editor once per press; the arrows
    // and T may repeat, they only move through weeks.
    if (event->isAutoRepeat()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            // Swallowed rather than passed on, so holding Delete does not remove one entry after
            // another.
            return true;
        default:
            break;
        }
    }
    const WeekCalendar::KeyResult result = WeekCalendar::handleKey(
        m_grid->state(), {event->key(), event->modifiers(), event->text()}, m_range->entries());
    if (!result.handled)
        return false;
    if (result.deleteEntry)
        m_model.deleteEntry(*result.deleteEntry, m_undoManager);
    m_grid->stateChanged();
    // A step of 0 means no change of week. The callbacks come after stateChanged, so the canvas
    // has taken in the key's effect before they can switch to another week.
    if (result.weekStep && m_onStep)
        m_onStep(result.weekStep);
    if (result.today && m_onToday)
        m_onToday();
    return true;
}

void WeekCalendarView::scrollToHour(int hour)
{
    // The scroll bar limits the value to its range, so a late hour simply stops at the bottom.
    m_scroll->verticalScrollBar()->setValue(int(std::lround(WeekGridCanvas::topMargin + WeekCalendar::anchorY(hour))));
}

// Does nothing before the first show, which calls it again. The hour is worked out now and
// captured by value, so columns that change before the deferred scroll do not affect it.
void WeekCalendarView::scrollToWorkingHour()
{
    if (!m_shown)
        return;
    const int hour = WeekCalendar::scrollHour(m_grid->columns());
    defer(this, [this, hour] { scrollToHour(hour); });
}

// Called whenever something a reveal may wait for has changed: the week, the entries, the loaded
// flag, the request or the first show. Until a target is found it leaves the state unpublished and
// schedules nothing.
void WeekCalendarView::revealIfRequested()
{
    if (!m_shown)
        return;
    const std::optional<WeekCalendar::Reveal> found
        = WeekCalendar::consumeReveal(m_model, m_grid->state(), m_range->loaded(), m_weekStart, m_range->entries());
    if (!found)
        return;
    m_grid->stateChanged();
    const QString id = found->entryId;
    const int hour = found->hour;
    // The wait lets the scroll to the working hour, deferred without a delay just before in
    // several callers, go first; in the other order it would move the block out of view. The
    // editor follows 300 ms later, about 350 ms after the request was met.
    defer(std::chrono::milliseconds(50), this, [this, id, hour] {
        scrollToHour(hour);
        // The editor opens once its block is on screen.
        defer(std::chrono::milliseconds(300), this, [this, id] {
            m_grid->state().editingId = id;
            m_grid->stateChanged();
        });
    });
}

void WeekCalendarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on the first show only. The flag is set before the calls because both return early
    // while it is false, and later shows keep the scroll position the user left.
    if (!m_shown) {
        m_shown = true;
        scrollToWorkingHour();
        revealIfRequested();
    }
    // Done on every show, so coming back to the calendar gives its keys the keyboard again.
    defer(this, [this] { m_keys.focus(); });
}
