/*
 * Implements the string grid. Cell texts live in a vector of rows, each as wide as the column
 * count, and Resize keeps that shape and pulls the current cell back inside whenever a count
 * changes. The count setters shrink the fixed part to fit, while the fixed-count setters raise on
 * bad values. Keyboard moves compute a target cell and pass it to MoveTo, where OnSelectCell can
 * veto it. Typing edits the current cell directly and reports each change through OnSetEditText.
 */
#include "platform/Grids.h"

#include <algorithm>

#include "platform/StdCtrls.h"

namespace znp {

const ClassInfo& TStringGrid::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TStringGrid", &TWinControl::StaticClass());
        c.Creatable<TStringGrid>();
        c.Prop("ColCount", &TStringGrid::ColCount, &TStringGrid::SetColCount);
        c.Prop("RowCount", &TStringGrid::RowCount, &TStringGrid::SetRowCount);
        c.Prop("FixedCols", &TStringGrid::FixedCols, &TStringGrid::SetFixedCols);
        c.Prop("FixedRows", &TStringGrid::FixedRows, &TStringGrid::SetFixedRows);
        c.Prop("Col", &TStringGrid::Col, &TStringGrid::SetCol);
        c.Prop("Row", &TStringGrid::Row, &TStringGrid::SetRow);
        c.SetField("Options", &TStringGrid::Options, kGridOptionNames);
        c.Field("DefaultColWidth", &TStringGrid::DefaultColWidth);
        c.Field("DefaultRowHeight", &TStringGrid::DefaultRowHeight);
        c.Event("OnSelectCell", &TStringGrid::OnSelectCell);
        c.Event("OnSetEditText", &TStringGrid::OnSetEditText);
        return c;
    }();
    return info;
}

TStringGrid::TStringGrid(TComponent* owner) : TWinControl(owner) {
    TabStop = true;
    SetColor(clWindow);
    SetBounds(0, 0, 320, 120);
    Resize(5, 5);
}

void TStringGrid::Resize(int cols, int rows) {
    colCount_ = cols;
    rowCount_ = rows;
    cells_.resize(rows);
    for (auto& row : cells_) row.resize(cols);
    // The lower bound is the first non-fixed column, unless the grid has no free one. With 3
    // columns and 1 fixed, col 4 becomes 2 and col 0 becomes 1.
    col_ = std::clamp(col_, std::min(fixedCols_, cols - 1), std::max(cols - 1, 0));
    row_ = std::clamp(row_, std::min(fixedRows_, rows - 1), std::max(rows - 1, 0));
}

void TStringGrid::SetColCount(int value) {
    if (value < 1) value = 1;
    // Keeps one free column: shrinking to 1 column drops FixedCols to 0.
    if (value <= fixedCols_) fixedCols_ = value - 1;
    Resize(value, rowCount_);
}

void TStringGrid::SetRowCount(int value) {
    if (value < 1) value = 1;
    if (value <= fixedRows_) fixedRows_ = value - 1;
    Resize(colCount_, value);
}

void TStringGrid::SetFixedCols(int value) {
    if (value < 0 || value >= colCount_) throw Exception("Fixed column count must be less than column count");
    fixedCols_ = value;
    col_ = std::max(col_, value);
}

void TStringGrid::SetFixedRows(int value) {
    if (value < 0 || value >= rowCount_) throw Exception("Fixed row count must be less than row count");
    fixedRows_ = value;
    row_ = std::max(row_, value);
}

const std::string& TStringGrid::Cells(int col, int row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) throw Exception("Grid index out of range");
    return cells_[row][col];
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) throw Exception("Grid index out of range");
    if (cells_[row][col] == text) return;
    cells_[row][col] = text;
    NotifyView(TViewAspect::Items);
}

std::vector<std::string> TStringGrid::Rows(int row) const {
    if (row < 0 || row >= rowCount_) throw Exception("Grid index out of range");
    return cells_[row];
}

std::vector<std::string> TStringGrid::Cols(int col) const {
    if (col < 0 || col >= colCount_) throw Exception("Grid index out of range");
    std::vector<std::string> result;
    for (const auto& row : cells_) result.push_back(row[col]);
    return result;
}

bool TStringGrid::SelectCell(int col, int row) {
    bool canSelect = true;
    // canSelect starts true, so a handler that leaves it alone allows the move.
    OnSelectCell(this, col, row, canSelect);
    return canSelect;
}

bool TStringGrid::MoveTo(int col, int row) {
    // Fixed cells raise here, so callers must pass a non-fixed cell inside the grid.
    if (col < fixedCols_ || row < fixedRows_ || col >= colCount_ || row >= rowCount_)
        throw Exception("Grid index out of range");
    if (col == col_ && row == row_) return true;
    if (!SelectCell(col, row)) return false;
    col_ = col;
    row_ = row;
    EditorMode = false;
    return true;
}

void TStringGrid::KeyDown(std::uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    int col = col_, row = row_;
    switch (key) {
        // Each target is clamped to the non-fixed area. MoveTo's refusal result is ignored, so a
        // vetoed key simply leaves the current cell where it was.
        case VK_LEFT: col = std::max(col - 1, fixedCols_); break;
        case VK_RIGHT: col = std::min(col + 1, colCount_ - 1); break;
        case VK_UP: row = std::max(row - 1, fixedRows_); break;
        case VK_DOWN: row = std::min(row + 1, rowCount_ - 1); break;
        case VK_HOME: col = fixedCols_; break;
        case VK_END: col = colCount_ - 1; break;
        case VK_F2:
            if (Options & goEditing) EditorMode = true;
            return;
        case VK_TAB:
            if (!(Options & goTabs)) return;
            if (shift & ssShift) {
                // Shift+Tab before the first free column wraps to the last column of the row
                // above. In the top free row it wraps within that same row.
                if (--col < fixedCols_) col = colCount_ - 1, row = std::max(row - 1, fixedRows_);
            } else if (++col >= colCount_) {
                // Tab past the last column wraps to the first free column of the next row. In the
                // last row it wraps within that same row.
                col = fixedCols_;
                row = std::min(row + 1, rowCount_ - 1);
            }
            // Only Tab is marked as handled; arrow and Home/End keys keep their code for other
            // handlers.
            key = 0;
            break;
        default: return;
    }
    MoveTo(col, row);
}

void TStringGrid::KeyPress(char& key) {
    TWinControl::KeyPress(key);
    if (!key || !(Options & goEditing) || (Options & goRowSelect)) return;
    const unsigned char c = static_cast<unsigned char>(key);
    std::string& cell = cells_[row_][col_];
    if (c == VK_RETURN) {
        // Enter toggles the editor without changing the text, so no OnSetEditText follows.
        EditorMode = !EditorMode;
        return;
    }
    if (c == VK_BACK) {
        if (!EditorMode) return;
        // Backspace works only while editing, and erases from the start of the last character to
        // the end of the text.
        cell.erase(textedit::PrevCharStart(cell, cell.size()));
    } else if (c >= 0x20) {
        // Typing into a cell that is not being edited replaces its text.
        if (!EditorMode) cell.clear();
        EditorMode = true;
        cell += key;
    } else {
        return;
    }
    // Reports the cell's new text after each backspace or typed character. Other control keys
    // return above and report nothing.
    OnSetEditText(this, col_, row_, cell);
}

}  // namespace znp
