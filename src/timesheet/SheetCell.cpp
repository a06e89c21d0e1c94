/*
 * Keeps one cell's figures, look and edit field, and paints them. setState takes new figures and
 * drops what was derived from the old ones, the measured face and the ribbon's blocks, which the
 * next paint makes again. setEdit alone creates and removes the field; while it exists, painting
 * stops at its frame and left clicks on the cell emit nothing. Mouse, menu and accessibility
 * actions leave as signals. The tip bubble at the end is a widget of its own that sizes itself to
 * its text.
 */
#include "timesheet/SheetCell.h"

#include "controls/Fonts.h"
#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "controls/Theme.h"
#include "model/AppModel.h"
#include "timesheet/SheetLook.h"
#include "timesheet/SheetPaint.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {

constexpr qreal radius = 8;
constexpr qreal ribbonWidth = 42;
constexpr qreal ribbonHeight = 3;
constexpr qreal dotSize = 6;
constexpr qreal lockSize = 8;

const QString editHint = QStringLiteral("Double-click to enter hours");

// Measuring and painting both take the font from here, so the width kept in Face fits the text
// drawn; the weight differs between running and stopped cells, and so may the width.
QFont hoursFont(bool running)
{
    return sheetPaint::font(13.5, running ? QFont::DemiBold : QFont::Medium, true);
}

const QString editHoursAction = QStringLiteral("Edit Hours");

// A cell as a screen reader sees it: its name and hint, and the context
// menu's "Edit Hours" as an action of its own.
class SheetCellAccessible : public QAccessibleWidget {
public:
    explicit SheetCellAccessible(SheetCell *cell)
        : QAccessibleWidget(cell, QAccessible::Cell)
    {
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << editHoursAction; }

    void doAction(const QString &name) override
    {
        if (name == editHoursAction)
            emit static_cast<SheetCell *>(widget())->editRequested();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *sheetCellInterface(const QString &, QObject *object)
{
    if (auto *cell = qobject_cast<SheetCell *>(object))
        return new SheetCellAccessible(cell);
    return nullptr;
}

} // namespace

SheetCell::SheetCell(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // A static initialiser runs once, so the factory is installed with the first cell and not
    // again for each later one.
    static const bool accessible = [] {
        QAccessible::installFactory(sheetCellInterface);
        return true;
    }();
    Q_UNUSED(accessible)
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleDescription(editHint);
}

void SheetCell::setState(const Timesheet::Cell &cell, const Look &look, quint64 revision)
{
    // Under the same revision, a cell that neither runs nor ran is taken as unchanged without a
    // comparison; otherwise the figures are compared in full. The old cell counts too: one that
    // has just stopped running must still be compared.
    const bool sameCell = (revision == m_revision && !cell.running && !m_cell.running) || cell == m_cell;
    // A new sheet's cell found the same is as good as this sheet's: the
    // refreshes that follow within the sheet compare it no more.
    m_revision = revision;
    if (sameCell && look == m_look)
        return;
    // Worked out before m_cell and m_look are overwritten, since it compares the old values with
    // the new.
    const bool named = look.title != m_look.title || cell.seconds != m_cell.seconds;
    if (!sameCell) {
        m_cell = cell;
        m_face.reset();
        m_ribbon.forget();
    }
    m_look = look;
    if (named)
        setAccessibleName(cellAccessibleLabel(m_look.title, m_cell));
    update();
    refreshToolTip();
}

void SheetCell::setEdit(const std::optional<Edit> &edit)
{
    if (!edit) {
        if (m_field) {
            // The field may be in the middle of reporting its end: let it finish first.
            m_field->hide();
            m_field->deleteLater();
            // Cleared at once, so editing() is false and a new edit gets a new field while the old
            // one waits to be deleted.
            m_field = nullptr;
            update();
        }
        return;
    }
    if (!m_field) {
        m_field = new CellField(this);
        m_field->setSelectAllOnFocus(edit->selectAll);
        m_field->setText(edit->text);
        m_field->setAccessibleName(cellFieldLabel(m_look.title, m_cell.date, m_model.days()));
        connect(m_field, &QLineEdit::textEdited, this, &SheetCell::textEdited);
        connect(m_field, &CellField::ended, this, &SheetCell::editEnded);
        m_field->setGeometry(fieldFrame().adjusted(4, 0, -4, 0).toAlignedRect());
        m_field->show();
        update();
        return;
    }
    m_field->setCellText(edit->text);
}

QRectF SheetCell::fieldFrame() const
{
    // A cell 100 wide and 44 high gives a frame at (3, 7), 94 wide and 30 high; the field itself
    // sits 4 further in at the left and right.
    return QRectF(3, (height() - fieldHeight) / 2.0, width() - 6, fieldHeight);
}

void SheetCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_field)
        m_field->setGeometry(fieldFrame().adjusted(4, 0, -4, 0).toAlignedRect());
}

QString SheetCell::toolTip() const
{
    return cellToolTip(m_cell, m_model.now(), m_model.days());
}

void SheetCell::refreshToolTip()
{
    // Only a tooltip this cell has put up is refreshed: leaveEvent clears m_shownToolTip, and
    // without that test a tick could open a tooltip nobody asked for.
    if (m_shownToolTip.isEmpty() || !QToolTip::isVisible() || !underMouse())
        return;
    const QString text = toolTip();
    if (text == m_shownToolTip)
        return;
    m_shownToolTip = text;
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(QCursor::pos(), toolTipText(text), this, rect());
}

bool SheetCell::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString text = toolTip();
        m_shownToolTip = text;
        if (text.isEmpty()) {
            QToolTip::hideText();
            // An ignored tooltip event lets Qt offer it to the parent widget.
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), toolTipText(text), this, rect());
        }
        return true;
    }
    return QWidget::event(event);
}

void SheetCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_look.today)
        p.fillRect(box, colorOf(palette::wash1));

    // The frame is 4 wider than the field at the left and right, and it stands in for the hours,
    // the ribbon and the focus ring until the edit closes.
    if (m_field) {
        const QRectF frame = fieldFrame();
        sheetPaint::fillRounded(p, frame, radius, colorOf(palette::wash3));
        sheetPaint::strokeInside(p, frame, radius, withOpacity(colorOf(palette::blue), 0.8), 1.5);
        return;
    }

    if (m_hovering || (m_look.selected && !m_look.focused))
        sheetPaint::fillRounded(p, box, radius, colorOf(palette::wash4));
    if (m_look.focused)
        sheetPaint::strokeInside(p, box.adjusted(2, 2, -2, -2), radius, withOpacity(colorOf(palette::blue), 0.75), 1.5);

    const Face &face = this->face();
    const CellLook &look = face.look;
    if (look.empty)
        return;

    // The hours line over the ribbon, 6 apart, centred together.
    const QFont &font = hoursFont(look.running);
    const qreal lineHeight = QFontMetricsF(font).height();
    const qreal top = (box.height() - (lineHeight + 6 + ribbonHeight)) / 2;
    const qreal textWidth = face.hoursWidth;
    // The dot adds 6 + 4 and the lock 8 + 4, so text 30 wide with both makes a line of 52, which
    // starts at x = 24 in a cell 100 wide.
    const qreal lineWidth = textWidth + (look.running ? dotSize + 4 : 0) + (look.locked ? lockSize + 4 : 0);
    qreal x = (box.width() - lineWidth) / 2;
    const qreal middle = top + lineHeight / 2;
    if (look.running) {
        const QRectF dot(x, middle - dotSize / 2, dotSize, dotSize);
        sheetPaint::softShadow(p, dot, dotSize / 2, 3, withOpacity(colorOf(palette::blue), 0.5));
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(palette::blue));
        p.drawEllipse(dot);
        x += dotSize + 4;
    }
    if (look.locked) {
        paintGlyph(p, Glyph::lock, QRectF(x, middle - lockSize, lockSize, 2 * lockSize), colorOf(palette::textTertiary),
            lockSize);
        x += lockSize + 4;
    }
    m_hours.draw(p, QRectF(x, top, textWidth + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, font,
        colorOf(look.running ? palette::blue : palette::textPrimary), look.hours);

    const QRectF ribbon((box.width() - ribbonWidth) / 2, top + lineHeight + 6, ribbonWidth, ribbonHeight);
    const QColor color = m_model.projectColor(m_look.projectId, currentScheme());
    // blocks() has to run first, because paint() draws the blocks last made. They all take the
    // row's colour, so the callback ignores its argument.
    m_ribbon.blocks(m_cell.entries, m_look.window, ribbonWidth, m_model.now(), m_model.days());
    m_ribbon.paint(p, ribbon, [&color](const DayRibbon::Block &) { return color; });
}

const SheetCell::Face &SheetCell::face()
{
    // Measured once per set of figures: setState resets it when they change.
    if (!m_face) {
        const CellLook look = CellLook::of(m_cell);
        m_face = Face {look, QFontMetricsF(hoursFont(look.running)).horizontalAdvance(look.hours)};
    }
    return *m_face;
}

void SheetCell::mousePressEvent(QMouseEvent *event)
{
    // The first click of a double-click selects; the second arrives as a double-click.
    if (event->button() == Qt::LeftButton && !m_field)
        emit selectRequested();
    QWidget::mousePressEvent(event);
}

void SheetCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_field) {
        emit editRequested();
        // The base class would treat the double-click as a press and so emit selectRequested once
        // more.
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void SheetCell::contextMenuEvent(QContextMenuEvent *event)
{
    // Not exec(): the clock goes on and may take this cell away while the menu is open.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(editHoursAction), &QAction::triggered, this, &SheetCell::editRequested);
    QAction *show = menu->addAction(QStringLiteral("Show Entries"));
    show->setEnabled(!m_cell.entries.empty());
    connect(show, &QAction::triggered, this, &SheetCell::listRequested);
    // Copied now, since setState may give the cell another day while the menu is open.
    const QString day = m_cell.date;
    connect(menu->addAction(QStringLiteral("Open Day")), &QAction::triggered, this,
        [this, day] { emit openDayRequested(day); });
    menu->popup(event->globalPos());
}

void SheetCell::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovering = true;
    update();
}

void SheetCell::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    m_shownToolTip.clear();
    update();
}

// ---- tip bubble ----

namespace {

constexpr int maxTextWidth = 260;
constexpr int padH = 9;
constexpr int padV = 6;
constexpr qreal bubbleRadius = 9;

QFont tipFont()
{
    return sheetPaint::font(11.5);
}

} // namespace

TipBubble::TipBubble(QWidget *parent)
    : QWidget(parent)
{
    // Clicks go through to the cells that the bubble covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TipBubble::setTip(const CellTip &tip)
{
    if (tip == m_tip)
        return;
    m_tip = tip;
    resize(sizeHint());
    update();
}

QRect TipBubble::textRect(int width) const
{
    const QFontMetrics metrics(tipFont());
    // The height is only a generous bound, so the text is limited by its width alone.
    return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::AlignHCenter | Qt::TextWordWrap, m_tip.text);
}

QSize TipBubble::sizeHint() const
{
    const QFontMetrics metrics(tipFont());
    // Short text gets its own one-line width, plus one against rounding so that it does not wrap;
    // longer text wraps at maxTextWidth. A text 100 wide is laid out in 101, one 400 wide in 260.
    const int ideal = metrics.horizontalAdvance(m_tip.text) + 1;
    const QRect text = textRect(std::min(ideal, maxTextWidth));
    return {text.width() + 2 * padH + 2 * shadowMargin, text.height() + 2 * padV + 2 * shadowMargin};
}

void TipBubble::place(const QRect &cell, int drop)
{
    const QSize size = sizeHint();
    resize(size);
    // center() of a cell 100 wide at 0 is 49, so adding 1 gives the middle, 50. Taking off
    // shadowMargin puts the visible bubble, not the widget, at `drop`: a cell top of 72 and a drop
    // of 40 place the widget at 100 and the bubble at 112.
    move(cell.center().x() + 1 - size.width() / 2, cell.top() + drop - shadowMargin);
}

void TipBubble::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shadow falls in the margin left here, as a widget clips its painting to its own
    // rectangle.
    const QRectF bubble = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    sheetPaint::softShadow(p, bubble.translated(0, 3), bubbleRadius, 8, QColor(0, 0, 0, 64));
    sheetPaint::fillRounded(p, bubble, bubbleRadius, colorOf(palette::surface));
    sheetPaint::strokeInside(p, bubble, bubbleRadius, colorOf(palette::wash7), 0.5);
    p.setFont(tipFont());
    p.setPen(colorOf(tipColor(m_tip.tone)));
    p.drawText(
        bubble.adjusted(padH, padV, -padH, -padV), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, m_tip.text);
}
