#pragma once

// Screen-reader elements for what an entry canvas paints: the canvas's own
// interface lists one element per drawn block and gap, each a button named
// as the block or gap reads, whose press does what a click on it does.
//
// The elements are made only when a reader asks for them and are kept under
// their item's key, so a reader holding one keeps the same block while the
// grid is rebuilt; an element whose item is no longer drawn goes from the
// accessibility cache at once, and all of them go with their canvas.

#include "calendar/CanvasItems.h"
#include "controls/AccessibleElements.h"

#include <QAccessible>

#include <map>
#include <optional>
#include <vector>

class EntryCanvas;

class CanvasAccessibility {
public:
    explicit CanvasAccessibility(EntryCanvas &canvas);
    ~CanvasAccessibility();
    CanvasAccessibility(const CanvasAccessibility &) = delete;
    CanvasAccessibility &operator=(const CanvasAccessibility &) = delete;

    // Gives every entry canvas its interface; the first call counts.
    static void install();

    // The canvas's items as drawn now.
    const std::vector<CanvasItems::Item> &items();
    const CanvasItems::Item *item(const CanvasItems::Key &key);
    // -1 when the item is not drawn.
    int indexOf(const CanvasItems::Key &key);
    // The element of items()[index], made on first use.
    QAccessibleInterface *element(int index);

    // The canvas drew a new grid: the elements of items no longer drawn go,
    // and a reader, when one runs, learns that the children changed.
    void gridChanged();
    // Every element goes (the canvas is going).
    void clear();

private:
    EntryCanvas &m_canvas;
    // Absent until asked for after a change of the grid.
    std::optional<std::vector<CanvasItems::Item>> m_items;
    AccessibleElements<CanvasItems::Key> m_elements;
};
