/*
 * Paints a week row's label, rate and total, and places the day cells, which are child widgets,
 * between them. setState() stores the values and asks for a repaint; paintEvent() then works from
 * m_state alone, apart from colours it looks up. Painting and resizeEvent() take their columns
 * from the same SheetColumns::of() call, which keeps cells and painted texts in line. Each text
 * has a Line of its own that lasts between paints.
 */
#include "timesheet/SheetRow.h"

#include "controls/Fonts.h"
#include "controls/Theme.h"
#include "model/AppModel.h"
#include "timesheet/SheetPaint.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr qreal barWidth = 4;
constexpr qreal barHeight = 30;
constexpr qreal labelGap = 11;

} // namespace

SheetRow::SheetRow(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // The row is the cells' Qt parent and deletes them; the array only points at them.
    for (auto &cell : m_cells)
        cell = new SheetCell(model, this);
}

void SheetRow::setState(State state)
{
    // An equal state costs no repaint. The project's colour is looked up while painting, so a
    // change of that alone needs an update() from elsewhere.
    if (state == m_state)
        return;
    m_state = std::move(state);
    setAccessibleName(m_state.look.title);
    update();
}

void SheetRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const SheetColumns columns = SheetColumns::of(width(), true);
    for (int i = 0; i < SheetColumns::dayCount; ++i)
        m_cells[size_t(i)]->setGeometry(columns.dayX[size_t(i)], 0, columns.dayWidth, height());
}

void SheetRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const RowLook &look = m_state.look;
    const SheetColumns columns = SheetColumns::of(width(), true);
    const qreal h = height();

    if (look.running) {
        // The glow ends at half the width; beyond it the gradient repeats its last stop, which is
        // transparent.
        QLinearGradient glow(0, 0, width() / 2.0, 0);
        glow.setColorAt(0, withOpacity(colorOf(palette::blue), 0.09));
        glow.setColorAt(1, Qt::transparent);
        p.fillRect(rect(), glow);
    }
    p.fillRect(QRectF(0, 0, width(), 0.5), colorOf(palette::wash5));

    // Label: the colour bar, hollow when the row is not billed, then title over subtitle.
    const QColor color = m_model.projectColor(m_state.projectId, currentScheme());
    const QRectF bar(columns.labelX, (h - barHeight) / 2, barWidth, barHeight);
    if (look.notBilled)
        sheetPaint::strokeInside(p, bar, 2, color, 1);
    else
        sheetPaint::fillRounded(p, bar, 2, color);
    const QFont titleFont = sheetPaint::font(13, QFont::DemiBold);
    const QFont subtitleFont = sheetPaint::font(11.5);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal subtitleHeight = QFontMetricsF(subtitleFont).height();
    // Title, a gap of 1 and subtitle are centred as one block. The heights come from the fonts, so
    // an empty subtitle does not move the title.
    const qreal textTop = (h - (titleHeight + 1 + subtitleHeight)) / 2;
    const qreal textX = columns.labelX + barWidth + labelGap;
    // labelX cancels out: a label 200 wide leaves 200 - 15 - 4 = 181 for the text, and longer
    // texts are elided.
    const qreal textWidth = columns.labelX + columns.labelWidth - textX - 4;
    // Every text keeps its own place in m_lines; two different texts sharing a Line would discard
    // each other's layout at every paint.
    m_lines[0].draw(p, QRectF(textX, textTop, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, titleFont,
        colorOf(palette::textPrimary), look.title);
    m_lines[1].draw(p, QRectF(textX, textTop + titleHeight + 1, textWidth, subtitleHeight),
        Qt::AlignLeft | Qt::AlignVCenter, subtitleFont, colorOf(palette::textTertiary), look.subtitle);

    // Rate: the chip of a row that is not billed, else the rate when known.
    const QRectF rate(columns.rateX, 0, columns.rateWidth, h);
    if (look.notBilled) {
        const QFont chipFont = sheetPaint::font(10);
        const QString chip = QStringLiteral("non-billable");
        const QFontMetricsF metrics(chipFont);
        // Measured from the text, with 6 to spare on either side and 2 above and below, so the
        // chip's Line needs no eliding.
        const qreal chipWidth = metrics.horizontalAdvance(chip) + 12;
        const qreal chipHeight = metrics.height() + 4;
        const QRectF frame(rate.right() - chipWidth, (h - chipHeight) / 2, chipWidth, chipHeight);
        sheetPaint::strokeInside(p, frame, 6, colorOf(palette::wash7), 0.5);
        m_chip.draw(p, frame, Qt::AlignCenter, chipFont, colorOf(palette::textTertiary), chip);
    } else if (look.rate) {
        m_lines[2].draw(p, rate, Qt::AlignRight | Qt::AlignVCenter, sheetPaint::font(11),
            colorOf(palette::textTertiary), *look.rate);
    }

    // Total: the hours, and under them "not billed" or the money.
    const QFont totalFont = sheetPaint::font(14, QFont::DemiBold, true);
    const QFont detailFont = sheetPaint::font(11.5, QFont::Normal, true);
    const qreal totalHeight = QFontMetricsF(totalFont).height();
    // The 3 is the gap above the detail, and without a detail the total is centred alone. With a
    // row height of 56, a total of 18 and a detail of 14 + 3, the total starts at 10.5 and the
    // detail at 31.5, leaving 10.5 below.
    const qreal detailHeight = look.totalDetail ? QFontMetricsF(detailFont).height() + 3 : 0;
    const qreal totalTop = (h - totalHeight - detailHeight) / 2;
    const QRectF total(columns.totalX, totalTop, columns.totalWidth, totalHeight);
    m_lines[3].draw(p, total, Qt::AlignRight | Qt::AlignVCenter, totalFont, colorOf(look.totalColor), look.total);
    if (look.totalDetail) {
        m_lines[4].draw(p, QRectF(columns.totalX, total.bottom() + 3, columns.totalWidth, detailHeight - 3),
            Qt::AlignRight | Qt::AlignVCenter, detailFont, colorOf(look.totalDetailColor), *look.totalDetail);
    }
}
