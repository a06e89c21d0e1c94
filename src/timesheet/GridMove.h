#pragma once

// The keyboard moves of the timesheet's cell focus, and where each leads in
// a grid of rows by day columns.

#include <optional>

struct GridMove {
    enum Move { up, down, left, right, home, end, next, previous };

    struct Cell {
        int row = 0;
        int col = 0;

        friend bool operator==(const Cell &, const Cell &) = default;
    };

    // The arrows, home and end never leave the grid; next and previous run
    // through the cells row by row and give nothing after the last cell and
    // before the first. Nothing in a grid without rows or columns.
    static std::optional<Cell> apply(Move move, Cell from, int rows, int cols);
};
