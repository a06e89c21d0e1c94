/*
 * Draws one day as hour lines with entry blocks, gaps and the current time over them, in a scroll
 * area below an optional header. The view passes the host's day, entries and selection to the
 * canvas and decides when to scroll. A new day, new entries, a resize or a clock tick leads the
 * canvas to relayout, which stores the hours and the now line and hands a fresh grid to setGrid;
 * painting then uses those stored values. Grid positions start at the first hour shown, while
 * hourY and nowLineY add topMargin.
 */
#include "calendar/DayTimelineView.h"

#include "calendar/BlockPainter.h"
#include "calendar/CalendarCard.h"
#include "calendar/WeekCalendar.h"
#include "controls/ClockFollower.h"
#include "controls/Deferred.h"
#include "controls/Fonts.h"
#include "controls/Theme.h"
#include "domain/ClockTexts.h"
#include "model/AppModel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The now line is drawn at the nearest quarter of a pixel, closer than the
// eye sees on an antialiased edge. It moves when its label does, and the
// blocks that reach now are laid out again with it.
constexpr double stepsPerPixel = 4;

constexpr double hourLabelWidth = 40;
// Hour lines start between the labels, which end at 40, and the blocks, which begin at 52.
constexpr double hourLineX = 46;
// The current time's label may grow up to the blocks' edge before it drops
// its seconds.
constexpr double widestNowLabel = DayTimelineLayout::canvasInset;

const QFont &hourFont()
{
    static const QFont font = uiFont(10);
    return font;
}

// The constructor measures the label with this font and paintEvent draws with it; using another in
// either place would make m_nowFit.width wrong.
const QFont &nowFont()
{
    static const QFont font = uiFont(9.5, QFont::DemiBold);
    return font;
}

} // namespace

// ---- the canvas ----

DayTimelineCanvas::DayTimelineCanvas(AppModel &model, UndoManager *undoManager, double hourHeight, QWidget *parent)
    : EntryCanvas(model, undoManager, BlockHost::Timeline, parent)
    , m_hourHeight(hourHeight)
    , m_nowFit(WeekCalendar::nowLabelFit(
          QLocale(), [](const QString &text) { return QFontMetricsF(nowFont()).horizontalAdvance(text); },
          widestNowLabel))
{
}

void DayTimelineCanvas::setDay(const QString &day)
{
    if (day == m_day)
        return;
    // On the first day there is no earlier editor or drag to drop, so the state is left alone.
    const bool first = m_day.isEmpty();
    m_day = day;
    if (!first) {
        // Nothing of the day before stays open or half dragged.
        state().dayChanged();
        stateChanged();
    }
    // m_entries still holds what the last setEntries gave, so the host has to supply the new day's
    // entries as well.
    relayout();
    update();
}

void DayTimelineCanvas::setEntries(std::vector<TimeEntry> entries)
{
    m_entries = std::move(entries);
    relayout();
    entriesChanged();
}

double DayTimelineCanvas::blocksWidth() const
{
    // A canvas 300 wide leaves 238 for blocks; one narrower than both margins gives 0, not a
    // negative width.
    return std::max(0.0, width() - DayTimelineLayout::canvasInset - trailingMargin);
}

bool DayTimelineCanvas::isToday() const
{
    return !m_day.isEmpty() && model().todayKey() == m_day;
}

qint64 DayTimelineCanvas::dayStart() const
{
    // Asked every second: looked up once per day and zone.
    const Days days = model().days();
    // The cache is mutable because const methods such as gapRect reach it. Comparing the whole
    // Days value also drops it when the time zone changes.
    if (!m_dayStart || m_dayStart->day != m_day || !(m_dayStart->days == days))
        m_dayStart = DayStart {m_day, days, days.startOfDay(m_day)};
    return m_dayStart->at;
}

double DayTimelineCanvas::hourY(int hour) const
{
    // With hours from 8 and 54 per hour, the line of 10 is at 8 + 108 = 116.
    return topMargin + (hour - m_hours.startHour) * m_hourHeight;
}

double DayTimelineCanvas::nowLineY() const
{
    return topMargin + m_nowY;
}

QSize DayTimelineCanvas::sizeHint() const
{
    return {280, minimumSizeHint().height()};
}

QSize DayTimelineCanvas::minimumSizeHint() const
{
    // The default 8 to 18 at 54 per hour needs 8 + 540 + 12 = 560. The height depends on the hour
    // range, so relayout calls updateGeometry when that changes.
    const int height = int(std::ceil(topMargin + (m_hours.endHour - m_hours.startHour) * m_hourHeight + bottomRoom));
    return {int(DayTimelineLayout::canvasInset + trailingMargin + 40), height};
}

QRect DayTimelineCanvas::nowStrip(double y) const
{
    if (y == DayTimelineLayout::offCanvas)
        return {};
    // The label, the hour label it may hide, the dot and the line.
    const double at = topMargin + y;
    // An hour label hidden by the now label can be 11 away and reaches 6 past its own line, 17 in
    // all, so 18 to each side covers its reappearing too.
    return QRectF(0, at - 18, width(), 36).toAlignedRect();
}

// Recomputes what depends on the day, entries, width or clock, and collects in dirty the areas to
// repaint beyond what the new grid itself changes. Does nothing until a day is set.
void DayTimelineCanvas::relayout(const QRegion &extra)
{
    if (m_day.isEmpty())
        return;
    const Days days = model().days();
    const qint64 now = model().now();
    const qint64 start = dayStart();
    const bool today = isToday();
    const DayTimelineLayout::HourRange hours = DayTimelineLayout::hourRange(m_entries, start, now, today);
    // Compared before m_hours is overwritten, as the old range is needed to see the change.
    const bool rescaled = hours != m_hours;
    m_hours = hours;

    QRegion dirty = extra;
    const double exactY = DayTimelineLayout::nowY(now, start, m_hours.startHour, m_hourHeight, today);
    // An exact position of 100.3 becomes 401 / 4 = 100.25, so tiny movements compare equal below
    // and repaint nothing.
    const double nowY
        = exactY == DayTimelineLayout::offCanvas ? exactY : std::round(exactY * stepsPerPixel) / stepsPerPixel;
    const QString nowText = today ? WeekCalendar::nowLabelText(now, days, m_nowFit.format) : QString();
    if (nowY != m_nowY || nowText != m_nowText) {
        // The old strip is repainted to erase the line and the new one to draw it. When the day
        // stops being today, the second is empty.
        dirty += nowStrip(m_nowY);
        dirty += nowStrip(nowY);
        m_nowY = nowY;
        m_nowText = nowText;
    }
    setGrid(
        DayTimelineLayout::grid(m_day, m_entries, now, days, blocksWidth(), m_hourHeight, m_hours.startHour), dirty);
    // Another first hour shifts each line and block, and another count of hours changes the
    // height, so strips are not enough here.
    if (rescaled) {
        updateGeometry();
        update();
    }
}

void DayTimelineCanvas::tick()
{
    // The now line moves by about a pixel a minute and block texts read in
    // minutes: most seconds change nothing drawn, and lay nothing out.
    FigureKey key = clockKey();
    if (key == m_clockKey)
        return;
    // Other callers of relayout leave this key as it was, so the first tick after a resize or a
    // change of day lays out once more.
    m_clockKey = std::move(key);
    relayout();
}

// Anything the clock can change in relayout must be part of this key, or tick would return early
// and leave it stale on screen. An empty day gives an empty key, equal to the initial m_clockKey.
FigureKey DayTimelineCanvas::clockKey() const
{
    FigureKey key;
    if (m_day.isEmpty())
        return key;
    const Days days = model().days();
    const qint64 now = model().now();
    key.add(m_day);
    key.add(QByteArrayView(days.timeZone().id()));
    // At midnight this changes even if nothing else does, so the now line leaves the old day.
    key.add(model().todayKey());
    key.add(width());
    const bool today = isToday();
    // Other days draw no current time, so its step is left out and passing time alone does not
    // relay them out.
    if (today) {
        key.add(WeekCalendar::nowLabelStep(now, days, m_nowFit.format));
    }
    // A running entry's block reaches now on whichever day is shown, so its growth is keyed
    // outside the today check.
    for (const TimeEntry &entry : m_entries) {
        if (entry.isRunning())
            key.addMinutes(now - entry.startAt);
    }
    for (const DayTimeline::Gap &gap : DayTimeline::gaps(m_entries, now, today)) {
        key.add(gap.start);
        key.addMinutes(gap.end - gap.start);
    }
    return key;
}

void DayTimelineCanvas::resizeEvent(QResizeEvent *event)
{
    EntryCanvas::resizeEvent(event);
    // The grid's column width comes from the widget's width, so it has to be rebuilt at the new
    // size.
    relayout();
}

// Returned in grid coordinates, without topMargin or canvasInset, which origin() supplies. The
// column is ignored because there is just one. A gap from 10:00 to 10:30, with hours from 8 at 54
// each, has its top at 108 and a height of 27.
QRectF DayTimelineCanvas::gapRect(int, const DayTimeline::Gap &gap) const
{
    const qint64 start = dayStart();
    const double top = DayTimelineLayout::yOf(gap.start, start, m_hours.startHour, m_hourHeight);
    const double bottom = DayTimelineLayout::yOf(gap.end, start, m_hours.startHour, m_hourHeight);
    return QRectF(0, top, blocksWidth(), bottom - top);
}

void DayTimelineCanvas::paintGap(QPainter &painter, const QRectF &rect, const DayTimeline::Gap &gap, bool hovered) const
{
    BlockPainter::paintTimelineGap(painter, rect, gap, hovered);
}

QString DayTimelineCanvas::gapTooltip(const QRectF &rect, const DayTimeline::Gap &gap, const QPointF &point) const
{
    // The button counts only where the gap's height makes it the chosen content; elsewhere the
    // pointer gets the gap's own tooltip.
    if (BlockLook::timelineGapContent(rect.height()) == BlockLook::TimelineGapContent::FillButton
        && BlockPainter::fillButtonRect(rect).contains(point))
        return BlockPainter::fillButtonTooltip();
    return BlockLook::timelineGapTooltip(gap);
}

// Painted back to front: hour lines, then blocks and gaps, then the current time, which must stay
// visible across a block.
void DayTimelineCanvas::paintEvent(QPaintEvent *event)
{
    if (m_day.isEmpty())
        return;
    QPainter p(this);
    const QRegion &exposed = event->region();
    const double right = width() - trailingMargin;

    p.setFont(hourFont());
    const QColor labelColor = colorOf(palette::textTertiary);
    const QColor lineColor = colorOf(palette::wash5);
    // The end hour is included, so a range of 8 to 18 draws 11 lines, the last one closing the
    // scale.
    for (int h = m_hours.startHour; h <= m_hours.endHour; ++h) {
        const double y = hourY(h);
        if (!exposed.intersects(QRectF(0, y - 7, width(), 14).toAlignedRect()))
            continue;
        if (!DayTimelineLayout::hourLabelHidden(h, m_hours.startHour, m_hourHeight, m_nowY)) {
            p.setPen(labelColor);
            p.drawText(QRectF(0, y - 6, hourLabelWidth, 12), Qt::AlignRight | Qt::AlignVCenter, hourLabel(h));
        }
        p.fillRect(QRectF(hourLineX, y - 0.25, right - hourLineX, 0.5), lineColor);
    }

    p.save();
    // Starting topMargin above the grid lets the clip reach the canvas's top edge, while its width
    // keeps blocks off the hour labels and the right margin.
    p.setClipRect(fromGrid(QRectF(0, -topMargin, blocksWidth(), height())));
    paintColumn(p, 0, exposed);
    // Lifts the clip, since the current time's label and dot begin to the left of the blocks.
    p.restore();

    if (m_nowY != DayTimelineLayout::offCanvas) {
        const double y = nowLineY();
        const QColor red = colorOf(palette::red);
        p.setFont(nowFont());
        p.setPen(red);
        p.drawText(QRectF(0, y - 5, m_nowFit.width, 10), Qt::AlignRight | Qt::AlignVCenter, m_nowText);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        // Based on the fitted width and not on the present text, so the dot stays still as the
        // digits change. With a width of 40 the dot spans 43 to 50 and the line starts at 50.
        const double dotLeft = m_nowFit.width + 3;
        p.drawEllipse(QRectF(dotLeft, y - 3.5, 7, 7));
        p.fillRect(QRectF(dotLeft + 7, y - 0.5, std::max(0.0, right - dotLeft - 7), 1), red);
    }
}

// ---- the view ----

class DayTimelineView::Header : public QWidget {
public:
    explicit Header(AppModel &model, QWidget *parent)
        : QWidget(parent)
        , m_model(model)
    {
    }

    // An empty title hides the header, and its day is still stored for when a title comes.
    void present(const QString &title, const QString &day)
    {
        m_title = title;
        m_day = day;
        setVisible(!title.isEmpty());
        update();
    }
    const QString &title() const { return m_title; }

    QSize sizeHint() const override
    {
        const QFontMetricsF title(titleFont());
        return {200, int(std::ceil(14 + title.height() + 8))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QFontMetricsF titleMetrics(titleFont());
        const QFontMetricsF dateMetrics(dateFont());
        const double baseline = 14 + titleMetrics.ascent();
        const double right = width() - 14;
        // The title takes its room first and the date gets the rest, or is left out if none
        // remains. At a width of 280, a title 60 wide puts the date at 82 with 184 left.
        const QString title = titleMetrics.elidedText(m_title, Qt::ElideRight, std::max(0.0, right - 14));
        p.setFont(titleFont());
        p.setPen(colorOf(palette::textPrimary));
        p.drawText(QPointF(14, baseline), title);
        const double x = 14 + titleMetrics.horizontalAdvance(title) + 8;
        if (x < right) {
            p.setFont(dateFont());
            p.setPen(colorOf(palette::textTertiary));
            p.drawText(QPointF(x, baseline),
                dateMetrics.elidedText(
                    DayTimelineLayout::headerDate(m_day, m_title, m_model.days()), Qt::ElideRight, right - x));
        }
    }

private:
    static QFont titleFont() { return uiFont(14, QFont::DemiBold); }
    static QFont dateFont() { return uiFont(12.5); }

    AppModel &m_model;
    QString m_title;
    QString m_day;
};

DayTimelineView::DayTimelineView(AppModel &model, UndoManager *undoManager, double hourHeight, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new Header(model, this);
    // Hidden until setTitle gives a title that is not empty.
    m_header->hide();
    column->addWidget(m_header);

    m_canvas = new DayTimelineCanvas(model, undoManager, hourHeight);
    m_scroll = canvasScrollArea(m_canvas, this, 18);
    column->addWidget(m_scroll, 1);

    connect(m_canvas, &EntryCanvas::selectionChanged, this, &DayTimelineView::selectionChanged);
    followClock(model, m_canvas, [canvas = m_canvas] { canvas->tick(); });
    // The grid is built from entries, time and size, so a catalog change asks for a repaint
    // without a new layout.
    connect(&model, &AppModel::catalogChanged, m_canvas, qOverload<>(&QWidget::update));
    connect(&Theme::instance(), &Theme::schemeChanged, this, qOverload<>(&QWidget::update));
}

void DayTimelineView::setDay(const QString &day)
{
    if (day == m_canvas->day())
        return;
    // The canvas must have the new day before scheduleScroll, which reads the day and hours from
    // it.
    m_canvas->setDay(day);
    m_header->present(m_header->title(), day);
    scheduleScroll();
}

void DayTimelineView::setEntries(std::vector<TimeEntry> entries)
{
    // Read before the vector is moved into the canvas, after which it can no longer be relied on.
    const std::optional<QString> first = entries.empty() ? std::nullopt : std::optional(entries.front().localDate);
    m_canvas->setEntries(std::move(entries));
    // Scrolls again only when the first entry's date changes or entries appear or run out, so an
    // edit within the day leaves the scroll position alone.
    if (first != m_firstLocalDate) {
        m_firstLocalDate = first;
        scheduleScroll();
    }
}

void DayTimelineView::setTitle(std::optional<QString> title)
{
    m_header->present(title.value_or(QString()), m_canvas->day());
    // isHidden reports the explicit hide; isVisible would also be false for a titled header whose
    // window is not shown yet.
    clipToCard(m_scroll, 18, 0, m_header->isHidden());
}

void DayTimelineView::setSelection(const std::optional<QString> &id)
{
    // Ends the round trip when the host answers selectionChanged by handing the same selection
    // back.
    if (m_canvas->state().selectedId == id)
        return;
    m_canvas->state().selectedId = id;
    m_canvas->stateChanged();
}

void DayTimelineView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again each time the view reappears; scrolling on the first alone keeps the
    // user's position afterwards.
    if (!m_shown) {
        m_shown = true;
        scheduleScroll();
    }
}

void DayTimelineView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scroll area has its new size already (the layout runs first).
    clipToCard(m_scroll, 18, 0, m_header->isHidden());
}

void DayTimelineView::scheduleScroll()
{
    // Requests made before the first show are dropped, as showEvent makes one itself.
    if (m_canvas->day().isEmpty() || !m_shown)
        return;
    const Days days = m_model.days();
    const qint64 now = m_model.now();
    const bool today = days.dayKey(now) == m_canvas->day();
    const std::optional<DayTimelineLayout::ScrollTarget> target = DayTimelineLayout::scrollTarget(
        m_canvas->entries(), days.startOfDay(m_canvas->day()), m_canvas->hours().startHour, now, today);
    if (!target)
        return;
    // Taken as things are now; carried out a moment later, once laid out.
    const double y = m_canvas->hourY(target->hour);
    const bool centre = target->centre;
    const double hourHeight = m_canvas->hourHeight();
    defer(std::chrono::milliseconds(150), this, [this, y, centre, hourHeight] {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        // Bar and viewport are read at this point because their sizes may have changed during the
        // delay. For hour 14 with hours from 8 at 54 each, y is 332; centred in a viewport 400
        // high, that gives 332 + 27 - 200 = 159.
        const double value = centre ? y + hourHeight / 2 - m_scroll->viewport()->height() / 2.0 : y;
        // The scroll bar holds the value to its own range, so an hour near either end just scrolls
        // as far as it can.
        bar->setValue(int(std::lround(value)));
    });
}

void DayTimelineView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintCalendarCard(p, QRectF(rect()), 18, palette::wash2, 1, event->rect());
}
