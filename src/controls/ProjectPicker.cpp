/*
 * Shows a search field above a hand-painted list and turns keys, pointer and catalog changes into
 * a highlight and a pick. Data runs one way: the model's catalog becomes m_index, rebuild()
 * filters that into m_groups and m_items, and the list lays its rows out from them. The list keeps
 * no copy of the items but reads the picker's members while painting, so every replacement of
 * m_groups and m_items has to be followed by the list's own rebuild(). The highlight is an index
 * into m_items, headers not counted, and keyboard, pointer and painting share it.
 */
#include "controls/ProjectPicker.h"

#include "controls/Deferred.h"
#include "controls/Fonts.h"
#include "controls/Icons.h"
#include "controls/ProjectDot.h"
#include "controls/RowListArea.h"
#include "controls/Theme.h"
#include "domain/ShownText.h"
#include "model/AppModel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

// The search row: 36 high on a wash3 well, 10 from every side.
constexpr int outerMargin = 10;
constexpr int searchHeight = 36;
constexpr int searchInset = 12;
// The list: rows 6 in from the sides, 8 free at the bottom, 1 apart.
constexpr int listInset = 6;
constexpr int listBottom = 8;
constexpr int rowSpacing = 1;
constexpr int rowMinHeight = 30;
constexpr int rowPadding = 8;
constexpr int itemSpacing = 9;
constexpr int headerInset = 12;

QFont nameFont()
{
    return uiFont(13, QFont::Medium);
}

} // namespace

// ---- the list ----

class ProjectPickerList : public RowListArea {
public:
    explicit ProjectPickerList(ProjectPicker *picker)
        : RowListArea(picker, rowMinHeight + rowSpacing)
        , m_picker(picker)
    {
    }

    // Lays the rows out again for the picker's groups.
    void rebuild()
    {
        m_rows.clear();
        // The 10 above and 3 below the title are the same margins that paintHeader() takes off
        // again; change them together.
        const int headerHeight = 10 + QFontMetrics(uiFont(11, QFont::DemiBold)).height() + 3;
        const int twoLines = QFontMetrics(nameFont()).height() + 1 + QFontMetrics(uiFont(11)).height();
        int y = 0;
        // Counts items across all groups in the order flattened() joins them, so each row's number
        // is its index in m_items.
        int item = 0;
        // The gap goes before every row but the first, so none trails the last. Two rows 30 high
        // get tops 0 and 31, y ends at 61, and with the 8 free at the bottom the content is 69
        // high.
        const auto add = [&](Row row) {
            if (!m_rows.empty())
                y += rowSpacing;
            row.top = y;
            y += row.height;
            m_rows.push_back(std::move(row));
        };
        for (const ProjectPickerGroup &group : m_picker->m_groups) {
            if (!group.title.isEmpty())
                add({group.title, QStringLiteral("group-") + group.id, -1, 0, headerHeight});
            for (const ProjectPickerItem &i : group.items) {
                const bool clientLine = picker::showsClient(i);
                // Two lines need their own height plus 4, but with a small font the row still
                // keeps the minimum of 30.
                add({QString(), i.id, item++, 0, clientLine ? std::max(rowMinHeight, twoLines + 4) : rowMinHeight});
            }
        }
        setContentHeight(m_rows.empty() ? 0 : y + listBottom);
        accessibility().rowsChanged();
    }

    int accessibleRowCount() const override { return int(m_rows.size()); }

    AccessibleRow accessibleRow(int index) const override
    {
        const Row &row = m_rows[size_t(index)];
        // Row tops are content coordinates, fixed until the next rebuild; taking off the scroll
        // offset gives viewport coordinates.
        const QRect rect(listInset, row.top - scrolled(), viewport()->width() - 2 * listInset, row.height);
        if (row.item < 0)
            return {row.key, row.title, -1, false, rect};
        return {row.key, picker::rowName(m_picker->m_items[size_t(row.item)]), row.item,
            row.item == m_picker->m_highlight, rect};
    }

    // The row of item `index`, in viewport coordinates.
    QRect itemRect(int index) const
    {
        const auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &r) { return r.item == index; });
        if (row == m_rows.end())
            return {};
        return QRect(listInset, row->top - scrolled(), viewport()->width() - 2 * listInset, row->height);
    }

    // The least scrolling that shows item `index` whole.
    void reveal(int index)
    {
        const auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &r) { return r.item == index; });
        if (row != m_rows.end())
            ensureVisible(row->top, row->top + row->height);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        if (m_rows.empty()) {
            p.setFont(uiFont(13));
            p.setPen(colorOf(palette::textTertiary));
            p.drawText(viewport()->rect().adjusted(16, 16, -16, -16), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                picker::noMatchText(m_picker->m_search->text()));
            return;
        }
        const int scroll = scrolled();
        const int height = viewport()->height();
        // Finds the first row whose bottom lies below the scroll offset, by binary search, which
        // works because bottoms only grow. With rows at 0 to 30 and 31 to 61 and a scroll of 30,
        // the first is skipped and painting starts at the second. The loop then stops at the first
        // row below the viewport, so a long list costs only its visible rows.
        auto row = std::upper_bound(
            m_rows.begin(), m_rows.end(), scroll, [](int y, const Row &r) { return y < r.top + r.height; });
        for (; row != m_rows.end() && row->top - scroll < height; ++row) {
            const QRect rect(listInset, row->top - scroll, viewport()->width() - 2 * listInset, row->height);
            if (row->item < 0)
                paintHeader(p, rect, row->title);
            else
                paintItem(p, rect, m_picker->m_items[size_t(row->item)], row->item == m_picker->m_highlight);
        }
    }

    // Both take the number as an index into the picker's m_items, the kind that rowAt() returns,
    // not as a position in m_rows.
    void rowEntered(int row) override { m_picker->setHighlight(row); }
    void rowClicked(int row) override { m_picker->pick(row); }

    int rowAt(const QPoint &point) const override
    {
        const int y = point.y() + scrolled();
        // The search gives the first row ending below the point, which may still start below it.
        // With rows at 0 to 30 and 31 to 61, y = 30 finds the second row, and the test against its
        // top turns the gap into -1. Headers and the side insets give -1 too, so they neither
        // highlight nor pick.
        const auto row = std::upper_bound(
            m_rows.begin(), m_rows.end(), y, [](int at, const Row &r) { return at < r.top + r.height; });
        if (row == m_rows.end() || row->item < 0 || y < row->top || point.x() < listInset
            || point.x() >= viewport()->width() - listInset)
            return -1;
        return row->item;
    }

private:
    struct Row {
        QString title; // a header's
        QString key; // the item's id, or "group-" and the group's id
        int item = -1; // an item's index, -1 for a header
        // In content coordinates, ascending through m_rows; the binary searches depend on that
        // order.
        int top = 0;
        int height = 0;
    };

    void paintHeader(QPainter &p, const QRect &rect, const QString &title) const
    {
        const QFont font = uiFont(11, QFont::DemiBold);
        p.setFont(font);
        p.setPen(colorOf(palette::textTertiary));
        const QRect text = rect.adjusted(headerInset, 10, -headerInset, -3);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(font).elidedText(shownText::bounded(title), Qt::ElideRight, text.width()));
    }

    void paintItem(QPainter &p, const QRect &rect, const ProjectPickerItem &item, bool highlighted) const
    {
        if (highlighted)
            paintHighlight(p, rect, 8);
        const QRectF row(rect);
        qreal x = row.left() + rowPadding;
        // The right bound of the room still free. The check mark, then the word "archived", each
        // move it left, and the name is elided to what remains, so they have to be painted before
        // the name.
        qreal right = row.right() + 1 - rowPadding;
        if (picker::isCurrent(item, m_picker->m_selected)) {
            paintGlyph(p, Glyph::check, QRectF(right - 12, row.top(), 12, row.height()), colorOf(palette::blue), 11,
                QFont::DemiBold);
            right -= 12 + 4;
        }

        // Returns before anything below reads item.project, which is empty for this row.
        if (!item.project) {
            paintGlyph(
                p, Glyph::dashedCircle, QRectF(x, row.top(), 9, row.height()), colorOf(palette::textTertiary), 10);
            x += 9 + itemSpacing;
            p.setFont(uiFont(13));
            p.setPen(colorOf(palette::textSecondary));
            p.drawText(QRectF(x, row.top(), right - x, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("No project"));
            return;
        }

        const Project &project = *item.project;
        // A billable project gets a filled disc, any other a ring.
        paintProjectDot(p, QRectF(x, row.top(), 9, row.height()), colorOf(projectColor(project.color, currentScheme())),
            project.billable, 9);
        x += 9 + itemSpacing;
        if (project.archivedAt) {
            const QFont small = uiFont(10);
            const QString archived = QStringLiteral("archived");
            const qreal w = QFontMetricsF(small).horizontalAdvance(archived);
            p.setFont(small);
            p.setPen(colorOf(palette::textTertiary));
            // Right after the name, or at the right edge of the room when the name fills it.
            const qreal nameWidth = QFontMetricsF(nameFont()).horizontalAdvance(project.name);
            // With x = 40, a name 100 wide, right = 300 and w = 40, the word goes to min(149, 260)
            // = 149, and the name's bound becomes 140, exactly its own width. A name 400 wide puts
            // the word at 260 and is elided at 251.
            const qreal at = std::min(x + nameWidth + itemSpacing, right - w);
            p.drawText(QRectF(at, row.top(), w + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, archived);
            right = at - itemSpacing;
        }
        const bool clientLine = picker::showsClient(item);
        const QFontMetricsF nameMetrics(nameFont());
        // In a very narrow list the right bound can fall left of x; the width then stays at 0
        // instead of going negative.
        const qreal width = std::max<qreal>(0, right - x);
        if (!clientLine) {
            p.setFont(nameFont());
            p.setPen(colorOf(palette::textPrimary));
            p.drawText(QRectF(x, row.top(), width, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                nameMetrics.elidedText(shownText::bounded(project.name), Qt::ElideRight, width));
            return;
        }
        const QFont clientFont = uiFont(11);
        const QFontMetricsF clientMetrics(clientFont);
        // The name, a gap of 1 and the client line are centred as one block, so the spare height
        // of the row is split evenly above and below.
        const qreal block = nameMetrics.height() + 1 + clientMetrics.height();
        const qreal top = row.top() + (row.height() - block) / 2;
        p.setFont(nameFont());
        p.setPen(colorOf(palette::textPrimary));
        p.drawText(QRectF(x, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            nameMetrics.elidedText(shownText::bounded(project.name), Qt::ElideRight, width));
        p.setFont(clientFont);
        p.setPen(colorOf(palette::textTertiary));
        p.drawText(QRectF(x, top + nameMetrics.height() + 1, width, clientMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            clientMetrics.elidedText(shownText::bounded(*item.client), Qt::ElideRight, width));
    }

    ProjectPicker *m_picker;
    std::vector<Row> m_rows;
};

// ---- the picker ----

ProjectPicker::ProjectPicker(AppModel *model, std::optional<QString> selected, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_selected(std::move(selected))
{
    m_search = new QLineEdit(this);
    // A pasted text is searched for whole, not cut at QLineEdit's default maximum.
    m_search->setMaxLength(std::numeric_limits<int>::max());
    m_search->setFrame(false);
    m_search->setFont(uiFont(13));
    m_search->setPlaceholderText(QStringLiteral("Find a project or client"));
    m_search->setAccessibleName(QStringLiteral("Search projects"));
    QPalette clear = m_search->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(clear);
    // The filter sees the arrows and Escape before the line edit does.
    m_search->installEventFilter(this);
    setFocusProxy(m_search);

    m_list = new ProjectPickerList(this);

    // The highlight returns to the first match before the rows are rebuilt, because the old index
    // would point at an unrelated item. Revealing comes last, since it looks the item up in the
    // new rows.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_highlight = 0;
        rebuild();
        m_list->reveal(m_highlight);
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // The highlight can lie past the end after a catalog change, and the list can be empty;
        // Return does nothing then.
        if (m_highlight >= 0 && size_t(m_highlight) < m_items.size())
            pick(m_highlight);
    });
    // Without a model the index stays empty, and an empty search shows just "No project".
    if (model) {
        connect(model, &AppModel::catalogChanged, this, &ProjectPicker::catalogChanged);
        // The index holds nothing of the recent entries, so a change of those needs only new
        // groups, not a new index.
        connect(model, &AppModel::recentsChanged, this, &ProjectPicker::rebuild);
    }
    // Fills the list for the first time; it reads m_search and m_list, so both have to exist by
    // now.
    catalogChanged();
    // The search takes the keyboard once the popover has settled.
    defer(std::chrono::milliseconds(120), this, [this] { m_search->setFocus(Qt::OtherFocusReason); });
}

// The sorting and name normalizing happen here, once per catalog change; typing only filters the
// finished index.
void ProjectPicker::catalogChanged()
{
    // m_model is a QPointer and becomes null when the model is destroyed, which leaves an empty
    // index rather than a dangling read.
    m_index = m_model ? ProjectPickerIndex(m_model->catalog()) : ProjectPickerIndex();
    rebuild();
}

void ProjectPicker::rebuild()
{
    const QStringList recent = m_model ? recentProjectIds(m_model->recents()) : QStringList();
    m_groups = m_index.groups(recent, m_selected, m_search->text());
    // Groups and items are replaced together, before the list is told: its rows carry indexes into
    // m_items, and rows from an older set could point past the end.
    m_items = flattened(m_groups);
    // A catalog change leaves the highlight (and the scrolling) where it
    // was; an index past the end does nothing until an arrow key brings it back.
    m_list->rebuild();
}

void ProjectPicker::setHighlight(int highlight)
{
    m_highlight = highlight;
    m_list->reveal(highlight);
    m_list->viewport()->update();
}

void ProjectPicker::pick(int index)
{
    // The outer optional tells whether the index named an item at all; the inner one is the
    // project id, empty for "No project", which is a valid pick and is emitted.
    if (const auto projectId = picker::pick(m_items, index))
        emit picked(*projectId);
}

QRect ProjectPicker::itemRect(int index) const
{
    // A row partly scrolled out gives only its visible part; one wholly outside gives an empty
    // intersection.
    const QRect local = m_list->itemRect(index).intersected(m_list->viewport()->rect());
    if (local.isEmpty())
        return {};
    return QRect(m_list->viewport()->mapToGlobal(local.topLeft()), local.size());
}

bool ProjectPicker::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends ShortcutOverride ahead of the KeyPress for the same key. Accepting it keeps a
    // window shortcut from taking the key, while acting only on the KeyPress keeps one press from
    // moving the highlight twice.
    if (watched == m_search && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool arrow = key->key() == Qt::Key_Down || key->key() == Qt::Key_Up;
        if (arrow || key->key() == Qt::Key_Escape) {
            // Always taken, even with nothing to move to: they go no further.
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                if (key->key() == Qt::Key_Escape)
                    emit cancelled();
                else if (!m_items.empty())
                    setHighlight(
                        picker::afterArrow(m_highlight, int(m_items.size()), key->key() == Qt::Key_Down ? 1 : -1));
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProjectPicker::resizeEvent(QResizeEvent *)
{
    // At 320 × 380 the field starts at 10 + 12 + 14 + 8 = 44, past the magnifier and its gap, and
    // is 310 - 12 - 44 = 254 wide; the list starts at 56 and is 324 high. QRect's right() and
    // bottom() name the last pixel inside, hence the + 1.
    const QRect well(outerMargin, outerMargin, width() - 2 * outerMargin, searchHeight);
    const int fieldLeft = well.left() + searchInset + 14 + 8;
    m_search->setGeometry(fieldLeft, well.top(), well.right() + 1 - searchInset - fieldLeft, well.height());
    const int listTop = well.bottom() + 1 + outerMargin;
    m_list->setGeometry(0, listTop, width(), height() - listTop);
}

void ProjectPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The same rectangle as in resizeEvent(); the two have to agree, or the field and the
    // magnifier leave the painted well.
    const QRectF well(outerMargin, outerMargin, width() - 2 * outerMargin, searchHeight);
    QPainterPath shape;
    shape.addRoundedRect(well, 10, 10);
    p.fillPath(shape, colorOf(palette::wash3));
    paintGlyph(p, Glyph::magnifier, QRectF(well.left() + searchInset, well.top(), 14, well.height()),
        colorOf(palette::textTertiary), 13);
}
