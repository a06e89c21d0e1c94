#include "timesheet/WeekHeader.h"

#include "controls/Fonts.h"
#include "controls/PlainText.h"
#include "controls/Theme.h"
#include "domain/Durations.h"
#include "model/AppModel.h"
#include "timesheet/SheetPaint.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int titleGap = 2;
constexpr int statGap = 26;
constexpr int partsGap = 12;
constexpr qreal barRadius = 4;

QFont titleFont()
{
    return sheetPaint::font(11);
}
QFont totalFont()
{
    return sheetPaint::font(40, QFont::Light, true);
}
QFont statLabelFont()
{
    return sheetPaint::font(11);
}
QFont statValueFont()
{
    return sheetPaint::font(16, QFont::Medium, true);
}

bool sameStats(const std::vector<WeekHeaderLook::Stat> &a, const std::vector<WeekHeaderLook::Stat> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const auto &x, const auto &y) { return x.label == y.label && x.value == y.value && x.money == y.money; });
}

} // namespace

WeekHeader::WeekHeader(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WeekHeader::setWeek(const QString &weekStart, const Timesheet &sheet)
{
    State state;
    state.title = WeekHeaderLook::title(weekStart, m_model.now(), m_model.weekStart(), m_model.days());
    state.total = formatDuration(sheet.seconds);
    state.stats = WeekHeaderLook::stats(sheet, m_model.currency());
    state.shares = WeekHeaderLook::shares(sheet);
    m_barSeconds = sheet.seconds;
    const bool sameTexts
        = state.title == m_state.title && state.total == m_state.total && sameStats(state.stats, m_state.stats);
    const bool sameBar = showsBar(state.shares);
    // The figures are kept even when the picture stays: the tooltips read them.
    m_state = std::move(state);
    if (sameTexts && sameBar)
        return;
    if (!sameTexts) {
        setAccessibleName(m_state.title + QStringLiteral(", ") + m_state.total);
        // The bar costs a fill per segment: a new minute of the total leaves it be.
        update(sameBar ? textArea() : rect());
    } else {
        update(barArea());
    }
}

void WeekHeader::moveBar(const Timesheet &sheet)
{
    // Over d more seconds of a week of T, a running entry moves each edge of
    // the bar by at most its width times d / T: the shares are counted again
    // once that could reach a pixel, not every second.
    const qint64 grown = sheet.seconds - m_barSeconds;
    if (grown >= 0 && qreal(grown) * barWidth() < qreal(sheet.seconds))
        return;
    std::vector<WeekHeaderLook::Share> shares = WeekHeaderLook::shares(sheet);
    const bool same = showsBar(shares);
    m_state.shares = std::move(shares);
    m_barSeconds = sheet.seconds;
    if (!same)
        update(barArea());
}

void WeekHeader::setSheetSource(std::function<std::shared_ptr<const Timesheet>()> source)
{
    m_sheetSource = std::move(source);
}

bool WeekHeader::showsBar(const std::vector<WeekHeaderLook::Share> &shares) const
{
    // The bar is drawn again once a segment's width, to the nearest pixel,
    // changes: with many projects it costs an antialiased shape per segment,
    // and an edge a fraction of a pixel behind its share is not seen.
    if (shares.size() != m_state.shares.size())
        return false;
    for (size_t i = 0; i < shares.size(); ++i) {
        if (shares[i].id != m_state.shares[i].id || shares[i].billable != m_state.shares[i].billable)
            return false;
    }
    const qreal width = barWidth();
    const std::vector<qreal> now = WeekHeaderLook::segmentWidths(shares, width);
    const std::vector<qreal> shown = WeekHeaderLook::segmentWidths(m_state.shares, width);
    return std::equal(now.begin(), now.end(), shown.begin(), shown.end(),
        [](qreal a, qreal b) { return std::lround(a) == std::lround(b); });
}

qint64 WeekHeader::secondsNow(const WeekHeaderLook::Share &share) const
{
    // The bar's shares may be some seconds behind the clock; a tooltip reads
    // the time as it is.
    if (!m_sheetSource)
        return share.seconds;
    const std::shared_ptr<const Timesheet> sheet = m_sheetSource();
    if (!sheet)
        return share.seconds;
    for (const WeekHeaderLook::Share &now : WeekHeaderLook::shares(*sheet)) {
        if (now.id == share.id)
            return now.seconds;
    }
    return share.seconds;
}

int WeekHeader::topHeight() const
{
    const int left = QFontMetrics(titleFont()).height() + titleGap + QFontMetrics(totalFont()).height();
    const int right = QFontMetrics(statLabelFont()).height() + titleGap + QFontMetrics(statValueFont()).height();
    return std::max(left, right);
}

QSize WeekHeader::sizeHint() const
{
    return {600, topHeight() + partsGap + barHeight};
}

QSize WeekHeader::minimumSizeHint() const
{
    return {200, sizeHint().height()};
}

qreal WeekHeader::barWidth() const
{
    // Without the fonts' heights that place the bar: this is asked every second.
    return width() - 2 * padding;
}

QRectF WeekHeader::barRect() const
{
    return QRectF(padding, topHeight() + partsGap, barWidth(), barHeight);
}

std::vector<QRectF> WeekHeader::segmentRects() const
{
    const QRectF bar = barRect();
    const std::vector<qreal> widths = WeekHeaderLook::segmentWidths(m_state.shares, bar.width());
    std::vector<QRectF> out;
    qreal x = bar.left();
    for (qreal w : widths) {
        out.emplace_back(x, bar.top(), w, bar.height());
        x += w + 2;
    }
    return out;
}

bool WeekHeader::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QPoint pos = static_cast<QHelpEvent *>(event)->pos();
        const std::vector<QRectF> rects = segmentRects();
        const QRectF bar = barRect();
        for (size_t i = 0; i < rects.size(); ++i) {
            if (!rects[i].intersected(bar).contains(pos))
                continue;
            const WeekHeaderLook::Share &share = m_state.shares[i];
            const std::optional<QString> id = share.id.isEmpty() ? std::nullopt : std::optional<QString>(share.id);
            const QString text
                = m_model.catalog().projectLabel(id) + QStringLiteral(" \u00b7 ") + formatDuration(secondsNow(share));
            QToolTip::showText(
                static_cast<QHelpEvent *>(event)->globalPos(), toolTipText(text), this, rects[i].toAlignedRect());
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

QRect WeekHeader::barArea() const
{
    return barRect().toAlignedRect().adjusted(-1, -1, 1, 1);
}

QRect WeekHeader::textArea() const
{
    return QRect(0, 0, width(), barArea().top());
}

void WeekHeader::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (event->region().intersects(textArea()))
        paintTexts(p);
    if (event->region().intersects(barArea()))
        paintBar(p);
}

void WeekHeader::paintTexts(QPainter &p)
{
    const int top = topHeight();
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF totalMetrics(totalFont());
    const QFontMetricsF labelMetrics(statLabelFont());
    const QFontMetricsF valueMetrics(statValueFont());

    // The title block and the figures share the baseline of their last lines.
    const qreal baseline = top - std::max(totalMetrics.descent(), valueMetrics.descent());
    p.setFont(totalFont());
    p.setPen(colorOf(palette::textPrimary));
    p.drawText(QPointF(padding, baseline), m_state.total);
    const qreal titleBaseline = baseline - totalMetrics.ascent() - titleGap - titleMetrics.descent();
    p.setFont(titleFont());
    p.setPen(colorOf(palette::textTertiary));
    p.drawText(QPointF(padding, titleBaseline), m_state.title);

    qreal right = width() - padding;
    for (auto it = m_state.stats.rbegin(); it != m_state.stats.rend(); ++it) {
        const qreal valueWidth = valueMetrics.horizontalAdvance(it->value);
        const qreal labelWidth = labelMetrics.horizontalAdvance(it->label);
        p.setFont(statValueFont());
        p.setPen(colorOf(it->money ? palette::amber : palette::textPrimary));
        p.drawText(QPointF(right - valueWidth, baseline), it->value);
        const qreal labelBaseline = baseline - valueMetrics.ascent() - titleGap - labelMetrics.descent();
        p.setFont(statLabelFont());
        p.setPen(colorOf(palette::textTertiary));
        p.drawText(QPointF(right - labelWidth, labelBaseline), it->label);
        right -= std::max(valueWidth, labelWidth) + statGap;
    }
}

void WeekHeader::paintBar(QPainter &p)
{
    // Its background, then the segments clipped to its shape.
    const QRectF bar = barRect();
    QPainterPath shape;
    shape.addRoundedRect(bar, barRadius, barRadius);
    p.fillPath(shape, colorOf(palette::wash3));
    // Only segments reaching into the rounded ends take the shape as a clip:
    // under a path clip every fill costs many times more, and the bar is
    // drawn again every few seconds while a timer runs.
    const qreal straightLeft = bar.left() + barRadius;
    const qreal straightRight = bar.right() - barRadius;
    const std::vector<QRectF> rects = segmentRects();
    const ColorScheme scheme = currentScheme();
    for (size_t i = 0; i < rects.size(); ++i) {
        const WeekHeaderLook::Share &share = m_state.shares[i];
        const std::optional<QString> id = share.id.isEmpty() ? std::nullopt : std::optional<QString>(share.id);
        const QColor c = m_model.projectColor(id, scheme);
        const bool clipped = rects[i].left() < straightLeft || rects[i].right() > straightRight;
        if (clipped) {
            p.save();
            p.setClipPath(shape);
        }
        if (share.billable)
            sheetPaint::fillRounded(p, rects[i], 2, c);
        else
            sheetPaint::strokeInside(p, rects[i], 2, c, 1);
        if (clipped)
            p.restore();
    }
}
