#pragma once

// Screen-reader elements for the rows a RowListArea paints: the list's own
// interface holds one element per row of its model, scrolled into sight or
// not, each a button named by the row's texts, selected while highlighted,
// whose press does what a click on the row does; section titles are static
// text.
//
// The elements are made only when a reader asks for them (a list of ten
// thousand rows costs nothing while no reader runs) and are kept under the
// row's key, so an element a reader holds keeps meaning the same row while
// the list is filled again around it; the element of a row that left the
// list goes from the accessibility cache at once, and all go with the list.

#include "controls/AccessibleElements.h"

#include <QAccessible>
#include <QHash>
#include <QPoint>
#include <QString>

#include <map>
#include <optional>
#include <vector>

class RowListArea;

class RowListAccessibility {
public:
    explicit RowListAccessibility(RowListArea &list);
    ~RowListAccessibility();
    RowListAccessibility(const RowListAccessibility &) = delete;
    RowListAccessibility &operator=(const RowListAccessibility &) = delete;

    // Gives every row list its interface; the first call counts.
    static void install();

    int count();
    // -1 when no row has the key.
    int indexOf(const QString &key);
    // The element of row `index`, made on first use.
    QAccessibleInterface *element(int index);
    // The element under `point` of the list's viewport, or none.
    QAccessibleInterface *elementAt(const QPoint &point);

    // The rows changed: the elements of rows no longer listed go, and a
    // reader, when one runs, learns that the children changed.
    void rowsChanged();
    // Every element goes (the list is going).
    void clear();

private:
    const std::vector<QString> &keys();

    RowListArea &m_list;
    // The rows' keys in order, and each key's row; absent until asked for
    // after a change.
    std::optional<std::vector<QString>> m_keys;
    QHash<QString, int> m_indexOf;
    AccessibleElements<QString> m_elements;
};
