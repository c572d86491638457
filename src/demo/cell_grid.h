#pragma once

// One value per grid cell, column after column in one block of memory, so
// that grid[c][r] reads like a two-dimensional array whose size is chosen at
// run time. Its memory changes only when its size does.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace demo {

template <typename T>
class CellGrid {
public:
    int columns() const { return columns_; }
    int rows() const { return rows_; }

    // The rows of one column; [r] then picks the cell.
    T* operator[](int column) { return cells_.data() + offset(column); }
    const T* operator[](int column) const { return cells_.data() + offset(column); }

    void fill(const T& value) { std::fill(cells_.begin(), cells_.end(), value); }

    // Cells that still fit keep their values and their places; new cells
    // start at T{}.
    void resize(int columns, int rows) {
        if (rows == rows_) {
            // Whole columns come and go at the end of the block.
            cells_.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), T{});
        } else {
            std::vector<T> resized(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), T{});
            const int keptRows = std::min(rows, rows_);
            const int keptColumns = std::min(columns, columns_);
            for (int c = 0; c < keptColumns; ++c) {
                const T* from = (*this)[c];
                std::copy(from, from + keptRows, resized.begin() + static_cast<std::ptrdiff_t>(c) * rows);
            }
            cells_.swap(resized);
        }
        columns_ = columns;
        rows_ = rows;
    }

private:
    std::size_t offset(int column) const { return static_cast<std::size_t>(column) * static_cast<std::size_t>(rows_); }

    std::vector<T> cells_;
    int columns_ = 0;
    int rows_ = 0;
};

}  // namespace demo
