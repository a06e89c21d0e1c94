/*
 * Answers a screen reader's questions about a list that paints its own rows. The factory gives a
 * RowListArea an interface whose children are the row elements first and the real child widgets
 * after them. A row element stores a key and looks its row up again for each question, through an
 * index of keys that is built from the list when first needed. When the rows change, rowsChanged()
 * drops that index and prunes the elements whose keys are gone, so the list has to call it after
 * its data has changed; until then lookups use the old order.
 */
#include "controls/RowListAccessible.h"

#include "controls/RowListArea.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

namespace {

// One row. It holds only its key: what it says and where it is come from
// the list each time they are asked for.
class RowAccessible : public PaintedElement {
public:
    RowAccessible(RowListArea *list, QString key)
        : PaintedElement(list)
        , m_list(list)
        , m_key(std::move(key))
    {
    }

    RowListArea *list() const { return m_list; }
    const QString &key() const { return m_key; }

    // A reader may hold an element after its row has left the list; it then reports itself invalid
    // instead of describing another row.
    bool isValid() const override { return listed().has_value(); }

    QString text(QAccessible::Text t) const override
    {
        const auto row = listed();
        return row && t == QAccessible::Name ? row->name : QString();
    }

    QRect rect() const override
    {
        const auto row = listed();
        if (!row)
            return {};
        // The list gives the rectangle in viewport coordinates while accessibility works in screen
        // coordinates, so the corner is mapped and the size kept.
        return QRect(m_list->viewport()->mapToGlobal(row->rect.topLeft()), row->rect.size());
    }

    QAccessible::Role role() const override
    {
        const auto row = listed();
        // A row number of -1 marks a section title. An element without a row also reports Button,
        // which is why press() checks the row again.
        return row && row->row < 0 ? QAccessible::StaticText : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const auto row = listed();
        if (!row) {
            state.invalid = true;
            return state;
        }
        if (row->row >= 0) {
            state.selectable = true;
            state.selected = row->highlighted;
        }
        // A hidden list makes its rows invisible whatever the scroll position; offscreen is for
        // rows scrolled out of a list that is shown.
        if (!m_list->isVisible())
            state.invisible = true;
        else if (!m_list->viewport()->rect().intersects(row->rect))
            state.offscreen = true;
        return state;
    }

protected:
    // Section titles are read, not pressed.
    bool pressable() const override { return role() == QAccessible::Button; }
    void press() override
    {
        if (const auto row = listed(); row && row->row >= 0)
            m_list->press(row->row);
    }

private:
    std::optional<RowListArea::AccessibleRow> listed() const
    {
        if (!m_list)
            return std::nullopt;
        // Looking up by key lets the element follow its row: if a refill moves the row from index
        // 2 to index 5, the same element then answers for index 5.
        const int index = m_list->accessibility().indexOf(m_key);
        if (index < 0)
            return std::nullopt;
        return m_list->accessibleRow(index);
    }

    QPointer<RowListArea> m_list;
    QString m_key;
};

// The list: its rows first, then its child widgets (the scroll bar).
class RowListInterface : public QAccessibleWidget {
public:
    explicit RowListInterface(RowListArea *list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }

    int childCount() const override { return rowCount() + QAccessibleWidget::childCount(); }

    QAccessibleInterface *child(int index) const override
    {
        const int rows = rowCount();
        if (index < 0)
            return nullptr;
        if (index < rows)
            return list()->accessibility().element(index);
        // Indexes past the rows belong to the base class: with 10 rows, child 10 is the widget's
        // own child 0. indexOfChild() adds the same offset back.
        return QAccessibleWidget::child(index - rows);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // A row element of another list gets -1, even if both lists use the same key.
        if (const auto *element = dynamic_cast<const RowAccessible *>(child))
            return element->list() == list() ? list()->accessibility().indexOf(element->key()) : -1;
        const int index = QAccessibleWidget::indexOfChild(child);
        return index < 0 ? -1 : rowCount() + index;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = list()->viewport()->mapFromGlobal(QPoint(x, y));
        if (list()->viewport()->rect().contains(local)) {
            // A point in a gap between rows finds no element and falls through to the base class,
            // as does a point on the scroll bar.
            if (QAccessibleInterface *row = list()->accessibility().elementAt(local))
                return row;
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    // The cast holds because the factory makes this interface for a RowListArea and nothing else.
    RowListArea *list() const { return static_cast<RowListArea *>(widget()); }
    int rowCount() const { return list()->accessibility().count(); }
};

QAccessibleInterface *rowListInterface(const QString &, QObject *object)
{
    if (auto *list = qobject_cast<RowListArea *>(object))
        return new RowListInterface(list);
    return nullptr;
}

} // namespace

RowListAccessibility::RowListAccessibility(RowListArea &list)
    : m_list(list)
{
}

RowListAccessibility::~RowListAccessibility()
{
    clear();
}

void RowListAccessibility::install()
{
    // A static local is initialised once, so constructing more lists does not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(rowListInterface);
        return true;
    }();
    Q_UNUSED(installed)
}

const std::vector<QString> &RowListAccessibility::keys()
{
    if (!m_keys) {
        std::vector<QString> keys;
        const int count = m_list.accessibleRowCount();
        keys.reserve(size_t(count));
        m_indexOf.clear();
        m_indexOf.reserve(count);
        for (int i = 0; i < count; ++i) {
            keys.push_back(m_list.accessibleRow(i).key);
            // The index is rebuilt together with the keys so that the two agree. A key listed
            // twice would keep its later position, hence the need for unique keys.
            m_indexOf.insert(keys.back(), i);
        }
        m_keys = std::move(keys);
    }
    return *m_keys;
}

int RowListAccessibility::count()
{
    return int(keys().size());
}

int RowListAccessibility::indexOf(const QString &key)
{
    // Called for its effect: it refills m_indexOf if a change has dropped the keys.
    keys();
    return m_indexOf.value(key, -1);
}

QAccessibleInterface *RowListAccessibility::element(int index)
{
    const std::vector<QString> &all = keys();
    if (index < 0 || size_t(index) >= all.size())
        return nullptr;
    const QString &key = all[size_t(index)];
    return m_elements.element(key, [&] { return new RowAccessible(&m_list, key); });
}

QAccessibleInterface *RowListAccessibility::elementAt(const QPoint &point)
{
    const int row = m_list.rowAtPoint(point);
    if (row < 0)
        return nullptr;
    // Section titles only ever come before a row: its element is at its
    // number or after it.
    const int count = this->count();
    // For example, with titles at indexes 0 and 3, row 2 sits at index 4, so the search from index
    // 2 passes two entries before it matches.
    for (int i = row; i < count; ++i) {
        if (m_list.accessibleRow(i).row == row)
            return element(i);
    }
    return nullptr;
}

void RowListAccessibility::rowsChanged()
{
    const bool active = QAccessible::isActive();
    // Nobody asked: nothing to keep, nothing to tell.
    if (!active && m_elements.empty()) {
        m_keys.reset();
        m_indexOf.clear();
        return;
    }
    // Moving from an optional leaves it holding a value, so the reset that follows is what makes
    // keys() read the list again.
    const std::optional<std::vector<QString>> before = std::move(m_keys);
    m_keys.reset();
    const std::vector<QString> &now = keys();

    // Pruning needs the index just rebuilt by keys(); with the old one, elements of removed rows
    // would stay.
    m_elements.prune([this](const QString &key) { return m_indexOf.contains(key); });
    // A refill with the same keys in the same order is not announced. Without an earlier key list
    // there is nothing to compare, so the change is announced.
    if (active && (!before || *before != now))
        AccessibleElements<QString>::announceReorder(&m_list);
}

void RowListAccessibility::clear()
{
    m_elements.clear();
}
