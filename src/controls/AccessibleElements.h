#pragma once

// The screen-reader elements of things a widget paints rather than makes of
// child widgets, kept under their item's key: a reader holding an element
// keeps meaning the same item while the widget is filled again around it.
// Elements are made only when a reader asks for one, live in Qt's
// accessibility cache, and are taken out of it as their items go and all
// at once when the owner goes (from the owner's destructor, while the cache
// is certainly alive).

#include <QAccessible>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>

// One painted item as a leaf element of its owner's interface, with at most
// the press action. Subclasses say what it reads, where it is and what a
// press does, asking the owner each time: the element holds only a key.
class PaintedElement : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit PaintedElement(QWidget *owner)
        : m_owner(owner)
    {
    }

    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_owner.data()); }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface && pressable())
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return pressable() ? QStringList {pressAction()} : QStringList(); }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && pressable())
            press();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    virtual bool pressable() const { return isValid(); }
    virtual void press() = 0;

private:
    QPointer<QWidget> m_owner;
};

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
