/*
 * Presents the blocks and gaps painted on an EntryCanvas to assistive technology as buttons,
 * although they are not widgets. Qt asks the installed factory for a CanvasAccessible, which gets
 * its painted children from the canvas's CanvasAccessibility. That object keeps the list of items
 * read from the grid and the elements made for them, both matched by key. An element looks its
 * item up again for each question, so it follows the grid without being updated. After the grid
 * changes, gridChanged must run, or the list stays as it was.
 */
#include "calendar/CanvasAccessible.h"

#include "calendar/EntryCanvas.h"
#include "model/AppModel.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <set>

namespace {

// One block or gap. It holds only its key: what it says and where it is come
// from the canvas each time they are asked for.
class ItemAccessible : public PaintedElement {
public:
    ItemAccessible(EntryCanvas *canvas, CanvasItems::Key key)
        : PaintedElement(canvas)
        , m_canvas(canvas)
        , m_key(std::move(key))
    {
    }

    EntryCanvas *canvas() const { return m_canvas; }
    const CanvasItems::Key &key() const { return m_key; }

    // An element outlives its item when a client still holds it; once the key has left the grid it
    // reports itself invalid and answers with empty values.
    bool isValid() const override { return drawn() != nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const CanvasItems::Item *item = drawn();
        if (!item)
            return {};
        if (t == QAccessible::Name) {
            if (const CalendarMath::Segment *segment = item->block()) {
                const AppModel &model = m_canvas->model();
                return BlockLook::accessibilityLabel(
                    segment->entry, model.catalog(), model.now(), model.days(), m_canvas->host());
            }
            return BlockLook::gapUntracked(*item->gap());
        }
        if (t == QAccessible::Description && item->gap() && m_canvas->host() == BlockHost::Timeline)
            return QStringLiteral("Fills it with an entry");
        return {};
    }

    QRect rect() const override
    {
        const CanvasItems::Item *item = drawn();
        if (!item)
            return {};
        // Rounds outwards to whole pixels, so 10.4 to 20.2 becomes 10 to 21 and no painted edge is
        // left out.
        const QRect local = m_canvas->itemRect(*item).toAlignedRect();
        return QRect(m_canvas->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override { return QAccessible::Button; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const CanvasItems::Item *item = drawn();
        if (!item) {
            state.invalid = true;
            return state;
        }
        if (item->block()) {
            state.selectable = true;
            state.selected = m_canvas->state().selectedId == m_key.entryId;
        }
        // A hidden canvas makes its items invisible; on a shown one, an item scrolled out of the
        // visible region is merely offscreen.
        if (!m_canvas->isVisible())
            state.invisible = true;
        else if (!m_canvas->visibleRegion().intersects(m_canvas->itemRect(*item).toAlignedRect()))
            state.offscreen = true;
        return state;
    }

protected:
    void press() override
    {
        // A copy: the click may rebuild the grid this element reads from.
        if (const CanvasItems::Item *item = drawn())
            m_canvas->activate(CanvasItems::Item(*item));
    }

private:
    // The pointer turns null when the canvas is destroyed. A null item thus also covers a lost
    // canvas, which is why the methods above check the item before they use m_canvas.
    const CanvasItems::Item *drawn() const { return m_canvas ? m_canvas->accessibility().item(m_key) : nullptr; }

    QPointer<EntryCanvas> m_canvas;
    CanvasItems::Key m_key;
};

// The canvas: its items first, then any child widgets it has.
class CanvasAccessible : public QAccessibleWidget {
public:
    explicit CanvasAccessible(EntryCanvas *canvas)
        : QAccessibleWidget(canvas, QAccessible::Client)
    {
    }

    int childCount() const override { return itemCount() + QAccessibleWidget::childCount(); }

    // Painted items take the first indices and child widgets follow: with five items, index 5 is
    // the first widget. childCount and indexOfChild must keep to the same order.
    QAccessibleInterface *child(int index) const override
    {
        const int items = itemCount();
        if (index < 0)
            return nullptr;
        if (index < items)
            return canvas()->accessibility().element(index);
        return QAccessibleWidget::child(index - items);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // An element of another canvas is no child of this one, even if the same key exists here.
        // One whose key has left the grid also gets -1, from the lookup.
        if (const auto *element = dynamic_cast<const ItemAccessible *>(child))
            return element->canvas() == canvas() ? canvas()->accessibility().indexOf(element->key()) : -1;
        const int index = QAccessibleWidget::indexOfChild(child);
        return index < 0 ? -1 : itemCount() + index;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        EntryCanvas *c = canvas();
        // Qt asks in screen coordinates, while the item rectangles are in the canvas's own.
        const QPointF local = c->mapFromGlobal(QPoint(x, y));
        const std::vector<CanvasItems::Item> &items = c->accessibility().items();
        // Blocks are drawn over gaps: they answer first.
        for (const CanvasItems::Key::Kind kind : {CanvasItems::Key::Kind::Block, CanvasItems::Key::Kind::Gap}) {
            for (size_t i = 0; i < items.size(); ++i) {
                if (items[i].key.kind == kind && c->itemRect(items[i]).contains(local))
                    return c->accessibility().element(int(i));
            }
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    // The cast holds because canvasInterface makes this class for an EntryCanvas only.
    EntryCanvas *canvas() const { return static_cast<EntryCanvas *>(widget()); }
    int itemCount() const { return int(canvas()->accessibility().items().size()); }
};

QAccessibleInterface *canvasInterface(const QString &, QObject *object)
{
    if (auto *canvas = qobject_cast<EntryCanvas *>(object))
        return new CanvasAccessible(canvas);
    // Null tells Qt that this factory does not handle the object, so others can be asked.
    return nullptr;
}

} // namespace

CanvasAccessibility::CanvasAccessibility(EntryCanvas &canvas)
    : m_canvas(canvas)
{
}

CanvasAccessibility::~CanvasAccessibility()
{
    clear();
}

void CanvasAccessibility::install()
{
    // A local static is initialized once, so the factory is installed a single time however many
    // canvases call this.
    static const bool installed = [] {
        QAccessible::installFactory(canvasInterface);
        return true;
    }();
    Q_UNUSED(installed)
}

const std::vector<CanvasItems::Item> &CanvasAccessibility::items()
{
    // Built on the first request, so a canvas nobody inspects never pays for the list. References
    // into it, and pointers from item(), hold only until the next gridChanged.
    if (!m_items)
        m_items = CanvasItems::items(m_canvas.grid());
    return *m_items;
}

const CanvasItems::Item *CanvasAccessibility::item(const CanvasItems::Key &key)
{
    const int index = indexOf(key);
    return index < 0 ? nullptr : &items()[size_t(index)];
}

int CanvasAccessibility::indexOf(const CanvasItems::Key &key)
{
    const std::vector<CanvasItems::Item> &all = items();
    const auto found
        = std::find_if(all.begin(), all.end(), [&](const CanvasItems::Item &item) { return item.key == key; });
    return found == all.end() ? -1 : int(found - all.begin());
}

QAccessibleInterface *CanvasAccessibility::element(int index)
{
    const std::vector<CanvasItems::Item> &all = items();
    if (index < 0 || size_t(index) >= all.size())
        return nullptr;
    const CanvasItems::Key &key = all[size_t(index)].key;
    // `key` refers into the cached list, which the next grid change replaces; the element is given
    // its own copy and so can outlast it.
    return m_elements.element(key, [&] { return new ItemAccessible(&m_canvas, key); });
}

void CanvasAccessibility::gridChanged()
{
    const bool active = QAccessible::isActive();
    // Nobody asked: nothing to keep, nothing to tell.
    if (!active && m_elements.empty()) {
        m_items.reset();
        return;
    }
    // The old list is set aside for the comparison below. It is empty if nobody had asked for
    // items yet, and that counts as a change.
    const std::optional<std::vector<CanvasItems::Item>> before = std::move(m_items);
    // The new list has to be in place, and stale elements pruned, before anything is announced: a
    // client may answer the announcement by asking for the children at once.
    m_items = CanvasItems::items(m_canvas.grid());

    std::set<CanvasItems::Key> drawn;
    for (const CanvasItems::Item &item : *m_items)
        drawn.insert(item.key);
    m_elements.prune([&drawn](const CanvasItems::Key &key) { return drawn.count(key) > 0; });

    // Elements can remain after accessibility is switched off. They are still pruned, but nobody
    // is told.
    if (!active)
        return;
    const auto sameKeys = [&] {
        return before
            && std::equal(before->begin(), before->end(), m_items->begin(), m_items->end(),
                [](const CanvasItems::Item &a, const CanvasItems::Item &b) { return a.key == b.key; });
    };
    // Keys are compared in order, so an item added, removed or moved within the list is announced.
    // A change that leaves every key in place is not, since elements read their text and position
    // afresh.
    if (!sameKeys())
        AccessibleElements<CanvasItems::Key>::announceReorder(&m_canvas);
}

void CanvasAccessibility::clear()
{
    m_elements.clear();
}
