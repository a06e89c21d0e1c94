/*
 * Shows data text literally, in labels, menus, buttons and tooltips. Without a line limit the
 * label leaves sizing and painting to QLabel; with one it does both itself. Height requests, the
 * cut test and painting then go through layOut, which returns kept lines or has breakLines make
 * them, so the measured height and the painted lines agree. The kept lines must be dropped
 * whenever something outside their key of text, font and width changes them.
 */
#include "controls/PlainText.h"

#include "controls/TextFit.h"
#include "domain/ShownText.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

PlainLabel::PlainLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void PlainLabel::setText(const QString &text)
{
    QLabel::setText(shownText::bounded(text));
}

void PlainLabel::setMaximumLines(int lines)
{
    // A negative limit counts as none.
    m_maximumLines = qMax(0, lines);
    // The limit is not part of the key that layOut compares, so lines broken under the old one
    // must go.
    m_laidOut = {};
    setWordWrap(m_maximumLines > 0);
    updateGeometry();
    update();
}

PlainLabel::Lines PlainLabel::layOut(int width) const
{
    const QString shown = text();
    const QFont current = font();
    for (const LaidOut &kept : m_laidOut) {
        if (kept.width == width && kept.text == shown && kept.font == current)
            return kept.lines;
    }
    LaidOut &slot = m_laidOut[m_nextLaidOut];
    // The slots are reused in turn: a fourth width replaces the oldest of the three entries,
    // whether or not it was asked for recently.
    m_nextLaidOut = (m_nextLaidOut + 1) % m_laidOut.size();
    slot = LaidOut {shown, current, width, breakLines(width)};
    return slot.lines;
}

PlainLabel::Lines PlainLabel::breakLines(int width) const
{
    Lines out;
    const QFontMetricsF metrics(font());
    const qreal lineHeight = metrics.lineSpacing();
    QTextLayout layout(text(), font());
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // True when the line just created is the last allowed: with a limit of 2, once one text is
        // stored. With a limit of 0 it is never true, and the text is broken to its end.
        if (out.texts.size() + 1 == m_maximumLines) {
            // The last line allowed takes the rest of the text, cut with "…" when it does not fit.
            const QString rest = text().mid(line.textStart()).simplified();
            const QString shown
                = textFit::elided(rest, width, [&metrics](const QString &t) { return metrics.horizontalAdvance(t); });
            out.cut = shown != rest;
            out.texts.append(shown);
            break;
        }
        out.texts.append(text().mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // An empty label still takes up the height of one line.
    if (out.texts.isEmpty())
        out.texts.append(QString());
    out.height = int(std::ceil(lineHeight * out.texts.size()));
    return out;
}

bool PlainLabel::isCut() const
{
    return m_maximumLines > 0 && layOut(contentsRect().width()).cut;
}

bool PlainLabel::event(QEvent *event)
{
    // The same font may measure otherwise on another screen or style, or
    // once the fonts installed change.
    switch (event->type()) {
    case QEvent::ScreenChangeInternal:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
        // The event still goes on to QLabel below; only the kept lines are dropped here.
        m_laidOut = {};
        break;
    default:
        break;
    }
    // A cut text shows whole in its tooltip, unless the label has one of its own.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isCut()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), toolTipText(text()), this);
        return true;
    }
    return QLabel::event(event);
}

bool PlainLabel::hasHeightForWidth() const
{
    return m_maximumLines > 0 || QLabel::hasHeightForWidth();
}

int PlainLabel::heightForWidth(int width) const
{
    if (m_maximumLines == 0)
        return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins();
    // The text is broken in the width inside the margins, and the margins' height is added back.
    return layOut(width - m.left() - m.right()).height + m.top() + m.bottom();
}

QSize PlainLabel::sizeHint() const
{
    if (m_maximumLines == 0)
        return QLabel::sizeHint();
    // As wide as the text on one line; a layout narrows it and asks heightForWidth.
    const QMargins m = contentsMargins();
    // Rounded up with a pixel to spare, so that the text does not wrap or get cut at its own
    // preferred width: 80.3 becomes 82.
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1;
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

QSize PlainLabel::minimumSizeHint() const
{
    if (m_maximumLines == 0)
        return QLabel::minimumSizeHint();
    const QMargins m = contentsMargins();
    const int oneLine = int(std::ceil(QFontMetricsF(font()).lineSpacing()));
    // Room for the "…" on one line is enough, so a layout may squeeze the label far below its
    // preferred width.
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(),
        oneLine + m.top() + m.bottom()};
}

void PlainLabel::paintEvent(QPaintEvent *event)
{
    if (m_maximumLines == 0) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect area = contentsRect();
    const Lines lines = layOut(area.width());
    const qreal lineHeight = QFontMetricsF(font()).lineSpacing();
    // The block of lines is placed as a whole: 35 pixels of lines in an area of 60, centred, start
    // 12.5 below its top. Without a centre or bottom flag they start at the top.
    qreal y = area.top();
    if (alignment() & Qt::AlignVCenter)
        y += (area.height() - lines.height) / 2.0;
    else if (alignment() & Qt::AlignBottom)
        y += area.height() - lines.height;
    p.setFont(font());
    // An enabled label keeps the active colour even when its window is inactive.
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    // Swaps left and right for a right-to-left layout, since the painter is given a plain side.
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    for (const QString &line : lines.texts) {
        // Each line was already fitted to this width, so it is drawn without asking for wrapping.
        p.drawText(QRectF(area.left(), y, area.width(), lineHeight), int(horizontal | Qt::AlignVCenter), line);
        y += lineHeight;
    }
}

QString menuText(const QString &text)
{
    QString out = text;
    out.replace(u'&', QStringLiteral("&&"));
    return out;
}

void setButtonText(QAbstractButton *button, const QString &text)
{
    button->setText(text);
    // setText() grabbed the mnemonic as the button's shortcut; let it go.
    button->setShortcut(QKeySequence());
}

QString toolTipText(const QString &text)
{
    // WhiteSpaceNormal lets long text wrap inside the tooltip, where the function's default mode
    // would preserve the spacing and keep lines unbroken.
    return Qt::convertFromPlainText(shownText::bounded(text), Qt::WhiteSpaceNormal);
}
