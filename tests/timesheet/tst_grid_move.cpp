// Grid moves at every edge: the arrows, home and end stay in the grid, next
// and previous run row by row and stop after the last and before the first
// cell, and a focus outside the grid comes back into it.
#include "timesheet/GridMove.h"

#include <QTest>

using Cell = GridMove::Cell;
using Result = std::optional<Cell>;

// Text for the failure message in apply(): a cell reads as "(row, col)", an empty result as
// "absent". r has to be tested first, because dereferencing an empty optional is undefined.
static QString describe(const Result &r)
{
    return r ? QStringLiteral("(%1, %2)").arg(r->row).arg(r->col) : QStringLiteral("absent");
}

// Lets QVariant, and with it addColumn and QFETCH, carry a Move. The macro has to stand at global
// scope, outside the class.
Q_DECLARE_METATYPE(GridMove::Move)

class GridMoveTest : public QObject {
    Q_OBJECT

private slots:
    void apply_data()
    {
        QTest::addColumn<GridMove::Move>("move");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("rows");
        QTest::addColumn<Result>("expected");

        // Returns a Result rather than a Cell, because Qt Test checks each streamed value against
        // the type of its column.
        const auto cell = [](int r, int c) { return Result(Cell {r, c}); };
        const Result absent;
        // A grid of 3 rows by 7 columns unless said otherwise.
        QTest::newRow("next within a row") << GridMove::next << 0 << 3 << 3 << cell(0, 4);
        QTest::newRow("next wraps to the next row") << GridMove::next << 0 << 6 << 3 << cell(1, 0);
        QTest::newRow("next after the last cell") << GridMove::next << 2 << 6 << 3 << absent;
        // A column left of the grid counts as just before column 0, so next lands on 0. Clamping
        // to 0 before the step would give 1.
        QTest::newRow("next from a negative column") << GridMove::next << 1 << -3 << 3 << cell(1, 0);
        // Row 5 comes back to row 2 before the step, so column 2 moves on to 3 instead of the move
        // ending as past the last cell.
        QTest::newRow("next from a row below the grid") << GridMove::next << 5 << 2 << 3 << cell(2, 3);
        // From above, next enters at the first cell. Clamping to row 0 first would step from (0,
        // 6) to (1, 0).
        QTest::newRow("next from a row above the grid") << GridMove::next << -4 << 6 << 3 << cell(0, 0);
        QTest::newRow("previous within a row") << GridMove::previous << 1 << 3 << 3 << cell(1, 2);
        QTest::newRow("previous wraps to the row above") << GridMove::previous << 1 << 0 << 3 << cell(0, 6);
        QTest::newRow("previous before the first cell") << GridMove::previous << 0 << 0 << 3 << absent;
        QTest::newRow("previous from a column past the end") << GridMove::previous << 1 << 9 << 3 << cell(1, 6);
        // The mirror case: from below, previous enters at the last cell, where clamping to row 2
        // first would give (1, 6).
        QTest::newRow("previous from a row below the grid") << GridMove::previous << 7 << 0 << 3 << cell(2, 6);
        QTest::newRow("up at the top") << GridMove::up << 0 << 3 << 3 << cell(0, 3);
        QTest::newRow("up") << GridMove::up << 2 << 3 << 3 << cell(1, 3);
        QTest::newRow("down at the bottom") << GridMove::down << 2 << 0 << 3 << cell(2, 0);
        QTest::newRow("down") << GridMove::down << 0 << 9 << 3 << cell(1, 6);
        QTest::newRow("left at the first column") << GridMove::left << 1 << 0 << 3 << cell(1, 0);
        QTest::newRow("right at the last column") << GridMove::right << 1 << 6 << 3 << cell(1, 6);
        QTest::newRow("right") << GridMove::right << 1 << 2 << 3 << cell(1, 3);
        QTest::newRow("home clamps the row") << GridMove::home << 5 << 4 << 3 << cell(2, 0);
        QTest::newRow("end") << GridMove::end << 1 << 0 << 3 << cell(1, 6);
        QTest::newRow("one row: next at its end") << GridMove::next << 0 << 6 << 1 << absent;
        for (GridMove::Move move : {GridMove::up, GridMove::down, GridMove::left, GridMove::right, GridMove::home,
                 GridMove::end, GridMove::next, GridMove::previous}) {
            QTest::addRow("no rows, move %d", int(move)) << move << 0 << 0 << 0 << absent;
        }
    }

    void apply()
    {
        QFETCH(GridMove::Move, move);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(int, rows);
        QFETCH(Result, expected);
        // The position goes in unclamped, so bringing it back into the grid is left to apply().
        // The 7 columns are fixed here, and the expected cells rely on them.
        const Result result = GridMove::apply(move, {row, col}, rows, 7);
        QVERIFY2(result == expected, qPrintable(QStringLiteral("got %1").arg(describe(result))));
    }

    // Three rows but no columns still hold no cell, so even home has to return an empty optional.
    void noColumns() { QVERIFY(!GridMove::apply(GridMove::home, {0, 0}, 3, 0)); }
};

QTEST_GUILESS_MAIN(GridMoveTest)
#include "tst_grid_move.moc"
