// The undo manager on its own: steps and their names, registrations made
// while undoing becoming the redo, a new edit clearing the redo stack, and
// dropping one target's actions.
#include "model/UndoManager.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A value that an undoable "edit" changes, with its undo registering the redo.
struct Counter {
    UndoManager &undo;
    int value = 0;

    void set(const std::shared_ptr<int> &target, int to, const QString &name)
    {
        const int from = value;
        value = to;
        undo.registerUndo(target, [this, target, from, name] { set(target, from, name); });
        undo.setActionName(name);
    }
};

} // namespace

class UndoManagerTest : public QObject {
    Q_OBJECT

private slots:
    void undoRegistersTheRedoAndRedoTheUndo()
    {
        UndoManager undo;
        Counter counter {undo};
        const auto a = std::make_shared<int>();
        QVERIFY(!undo.canUndo());
        QCOMPARE(undo.undoActionName(), QString());

        counter.set(a, 1, QStringLiteral("First"));
        counter.set(a, 2, QStringLiteral("Second"));
        QCOMPARE(undo.undoActionName(), QStringLiteral("Second"));

        bool sawUndoing = false;
        const auto probe = std::make_shared<int>();
        undo.registerUndo(probe, [&] { sawUndoing = undo.isUndoing() && !undo.isRedoing(); });
        undo.setActionName(QStringLiteral("Probe"));
        undo.undo();
        QVERIFY(sawUndoing);
        QVERIFY(!undo.isUndoing());
        // The probe registered nothing: there is nothing of it to redo.
        QVERIFY(!undo.canRedo());

        undo.undo();
        QCOMPARE(counter.value, 1);
        QVERIFY(undo.canRedo());
        QCOMPARE(undo.redoActionName(), QStringLiteral("Second"));
        QCOMPARE(undo.undoActionName(), QStringLiteral("First"));

        undo.undo();
        QCOMPARE(counter.value, 0);
        QVERIFY(!undo.canUndo());
        QCOMPARE(undo.redoActionName(), QStringLiteral("First"));

        undo.redo();
        QCOMPARE(counter.value, 1);
        undo.redo();
        QCOMPARE(counter.value, 2);
        QVERIFY(!undo.canRedo());
        QCOMPARE(undo.undoActionName(), QStringLiteral("Second"));

        // Nothing to undo or redo: nothing happens.
        undo.redo();
        QCOMPARE(counter.value, 2);
    }

    void aNewEditClearsTheRedoStack()
    {
        UndoManager undo;
        Counter counter {undo};
        const auto a = std::make_shared<int>();
        counter.set(a, 1, QStringLiteral("One"));
        undo.undo();
        QVERIFY(undo.canRedo());
        counter.set(a, 5, QStringLiteral("Five"));
        QVERIFY(!undo.canRedo());
        QCOMPARE(undo.undoActionName(), QStringLiteral("Five"));
    }

    void theHistoryStopsGrowingAtItsDepthAndLetsTheOldestGo()
    {
        UndoManager undo;
        Counter counter {undo};
        const size_t edits = UndoManager::depthLimit + 50;
        std::weak_ptr<int> first;
        for (size_t i = 1; i <= edits; ++i) {
            // Each edit its own target, as the model's edits are.
            const auto target = std::make_shared<int>();
            if (i == 1)
                first = target;
            counter.set(target, int(i), QStringLiteral("Edit"));
            QCOMPARE(undo.undoDepth(), std::min(i, UndoManager::depthLimit));
        }
        // What the oldest step held is let go with it.
        QVERIFY(first.expired());

        // Every kept step still undoes, newest first, and all of them redo.
        while (undo.canUndo())
            undo.undo();
        QCOMPARE(counter.value, int(edits - UndoManager::depthLimit));
        QCOMPARE(undo.redoDepth(), UndoManager::depthLimit);
        while (undo.canRedo())
            undo.redo();
        QCOMPARE(counter.value, int(edits));
        QCOMPARE(undo.undoDepth(), UndoManager::depthLimit);
    }

    void removingATargetDropsOnlyItsActions()
    {
        UndoManager undo;
        Counter counter {undo};
        const auto a = std::make_shared<int>();
        const auto b = std::make_shared<int>();
        counter.set(a, 1, QStringLiteral("A"));
        counter.set(b, 2, QStringLiteral("B"));
        counter.set(a, 3, QStringLiteral("A again"));
        QVERIFY(undo.nextUndoHas(a.get()));
        QVERIFY(!undo.nextUndoHas(b.get()));

        QSignalSpy changed(&undo, &UndoManager::changed);
        undo.removeAllActions(a.get());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(undo.undoActionName(), QStringLiteral("B"));
        undo.undo();
        QCOMPARE(counter.value, 1);
        QVERIFY(!undo.canUndo());
        // The redo of B stays; removing it leaves nothing.
        QVERIFY(undo.canRedo());
        undo.removeAllActions(b.get());
        QVERIFY(!undo.canRedo());

        // The registration held its target; once dropped, nothing does.
        counter.set(a, 4, QStringLiteral("A"));
        undo.removeAllActions();
        QVERIFY(!undo.canUndo());
        QCOMPARE(a.use_count(), 1L);
    }

    void anUndoFromInsideAnActionIsIgnored()
    {
        UndoManager undo;
        Counter counter {undo};
        const auto a = std::make_shared<int>();
        counter.set(a, 1, QStringLiteral("One"));
        counter.set(a, 2, QStringLiteral("Two"));
        const auto t = std::make_shared<int>();
        undo.registerUndo(t, [&] { undo.undo(); });
        undo.undo();
        QCOMPARE(counter.value, 2);
        QCOMPARE(undo.undoActionName(), QStringLiteral("Two"));
    }
};

QTEST_GUILESS_MAIN(UndoManagerTest)
#include "tst_undo_manager.moc"
