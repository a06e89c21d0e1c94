#include "timesheet/GridMove.h"

#include <algorithm>

std::optional<GridMove::Cell> GridMove::apply(Move move, Cell from, int rows, int cols)
{
    if (rows < 1 || cols < 1)
        return std::nullopt;
    const auto row = [rows](int r) { return std::clamp(r, 0, rows - 1); };
    const auto col = [cols](int c) { return std::clamp(c, 0, cols - 1); };

    switch (move) {
    case up:
        return Cell {row(from.row - 1), col(from.col)};
    case down:
        return Cell {row(from.row + 1), col(from.col)};
    case left:
        return Cell {row(from.row), col(from.col - 1)};
    case right:
        return Cell {row(from.row), col(from.col + 1)};
    case home:
        return Cell {row(from.row), 0};
    case end:
        return Cell {row(from.row), cols - 1};
    case next:
        if (from.col < cols - 1)
            return Cell {row(from.row), std::max(from.col + 1, 0)};
        if (from.row + 1 >= rows)
            return std::nullopt;
        // A focus above the grid (a negative row) comes back into it.
        return Cell {row(from.row + 1), 0};
    case previous:
        if (from.col > 0)
            return Cell {row(from.row), std::min(from.col, cols) - 1};
        if (from.row <= 0)
            return std::nullopt;
        // A focus below the last row (rows went away) comes back into the grid.
        return Cell {row(from.row - 1), cols - 1};
    }
    return std::nullopt;
}
