#pragma once

// The screen-reader elements of things a widget paints rather than makes of
// child widgets, kept under their item's key: a reader holding an element
// keeps meaning the same item while the widget is filled again around it.
// Elements are made only when a reader asks for one, live in Qt's
// accessibility cache, and are taken out of it as their items go and all
// at once when the owner goes (from the owner's destructor, while the cache
// is certainly alive).

#include <QAccessible>

#include <map>

template <typename Key>
class AccessibleElements {
public:
    AccessibleElements() = default;
    ~AccessibleElements() { clear(); }
    AccessibleElements(const AccessibleElements &) = delete;
    AccessibleElements &operator=(const AccessibleElements &) = delete;

    bool empty() const { return m_ids.empty(); }

    // The element kept under `key`, made by `make()` on first use.
    template <typename Make>
    QAccessibleInterface *element(const Key &key, Make make)
    {
        if (const auto found = m_ids.find(key); found != m_ids.end())
            return QAccessible::accessibleInterface(found->second);
        QAccessibleInterface *made = make();
        m_ids.emplace(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    // Takes out the elements whose key `stays` refuses.
    template <typename Stays>
    void prune(Stays stays)
    {
        for (auto it = m_ids.begin(); it != m_ids.end();) {
            if (stays(it->first)) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it->second);
            it = m_ids.erase(it);
        }
    }

    void clear()
    {
        for (const auto &[key, id] : m_ids)
            QAccessible::deleteAccessibleInterface(id);
        m_ids.clear();
    }

    // Tells a running reader that `owner`'s children changed.
    static void announceReorder(QObject *owner)
    {
        QAccessibleEvent event(owner, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }

private:
    std::map<Key, QAccessible::Id> m_ids;
};
