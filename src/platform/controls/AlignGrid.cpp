/*
 * Extends the string grid with per-column editors, column widths and per-cell alignments, each
 * kept in its own map and used in place of a default when a key is missing. Unknown columns and
 * cells read as plain text, DefaultColWidth and left alignment. The user actions (button click,
 * list choice, key press, hint) look up the current column's editor to decide what happens.
 * DeleteRow shifts both the cell texts and the alignment map, so alignments stay with their rows.
 */
#include "platform/AlignGrid.h"

namespace znp {

const ClassInfo& TStringAlignGrid::StaticClass() {
    // Built once on first call and returned by reference; names the parent class, the factory and
    // the two events.
    static const ClassInfo info = [] {
        ClassInfo c("TStringAlignGrid", &TStringGrid::StaticClass());
        c.Creatable<TStringAlignGrid>();
        c.Event("OnEditButtonClick", &TStringAlignGrid::OnEditButtonClick);
        c.Event("OnShowHintCell", &TStringAlignGrid::OnShowHintCell);
        return c;
    }();
    return info;
}

TStringAlignGrid::TStringAlignGrid(TComponent* owner) : TStringGrid(owner) {}

void TStringAlignGrid::SetColumnEditor(int col, TCellEditorKind kind, std::vector<std::string> items) {
    // Only setting checks the range; the readers accept any column and fall back to the default.
    if (col < 0 || col >= ColCount()) throw Exception("Grid index out of range");
    // Plain text is the default, so it is stored as the absence of an entry.
    if (kind == TCellEditorKind::ceText) {
        editors_.erase(col);
        return;
    }
    // Items are kept only for a pick list; for a button editor they are dropped.
    editors_[col] = Editor{kind, kind == TCellEditorKind::cePickList ? std::move(items) : std::vector<std::string>()};
}

TCellEditorKind TStringAlignGrid::ColumnEditor(int col) const {
    auto it = editors_.find(col);
    return it == editors_.end() ? TCellEditorKind::ceText : it->second.Kind;
}

const std::vector<std::string>& TStringAlignGrid::PickList(int col) const {
    // A static empty list, so the returned reference stays valid when the column has no entry.
    static const std::vector<std::string> none;
    auto it = editors_.find(col);
    return it == editors_.end() ? none : it->second.Items;
}

int TStringAlignGrid::ColWidth(int col) const {
    auto it = colWidths_.find(col);
    return it == colWidths_.end() ? DefaultColWidth : it->second;
}

void TStringAlignGrid::SetColWidth(int col, int width) {
    if (col < 0 || col >= ColCount()) throw Exception("Grid index out of range");
    // A negative width is stored as 0.
    colWidths_[col] = width < 0 ? 0 : width;
}

TAlignment TStringAlignGrid::CellAlignment(int col, int row) const {
    auto it = alignments_.find({col, row});
    return it == alignments_.end() ? TAlignment::taLeftJustify : it->second;
}

void TStringAlignGrid::SetCellAlignment(int col, int row, TAlignment alignment) {
    Cells(col, row);  // raises outside the grid
    alignments_[{col, row}] = alignment;
}

bool TStringAlignGrid::ClickEditButton() {
    // The button acts only in a non-fixed cell of a ceButton column.
    if (ColumnEditor(Col()) != TCellEditorKind::ceButton || Row() < FixedRows() || Col() < FixedCols()) return false;
    OnEditButtonClick(this);
    return true;
}

bool TStringAlignGrid::ChooseListItem(int index) {
    // Refused unless the grid's options include goEditing and the column has a pick list.
    if (!(Options & goEditing) || ColumnEditor(Col()) != TCellEditorKind::cePickList) return false;
    const std::vector<std::string>& items = PickList(Col());
    if (index < 0 || index >= static_cast<int>(items.size())) return false;
    SetCells(Col(), Row(), items[static_cast<size_t>(index)]);
    // The handler gets the text read back from the cell, not the item passed in.
    OnSetEditText(this, Col(), Row(), Cells(Col(), Row()));
    return true;
}

std::string TStringAlignGrid::CellHint(int col, int row) {
    Cells(col, row);  // raises outside the grid
    std::string hint = Hint;
    bool canShow = true;
    // The handler starts from the control's Hint and showing allowed, and may change either.
    OnShowHintCell(this, col, row, hint, canShow);
    return canShow ? hint : std::string();
}

void TStringAlignGrid::AppendRow() { SetRowCount(RowCount() + 1); }

void TStringAlignGrid::DeleteRow(int row) {
    if (row < FixedRows() || row >= RowCount()) throw Exception("Grid index out of range");
    // Example: with one fixed row and RowCount 2, only one data row is left, so its cells are
    // cleared and the row stays.
    if (RowCount() - FixedRows() <= 1) {
        for (int col = 0; col < ColCount(); ++col) SetCells(col, row, "");
        return;
    }
    // Each row from the deleted one down takes the texts of the row below; the last row, now a
    // copy, is dropped at the end.
    for (int r = row; r + 1 < RowCount(); ++r)
        for (int col = 0; col < ColCount(); ++col) SetCells(col, r, Cells(col, r + 1));
    // Alignments follow their rows.
    std::map<std::pair<int, int>, TAlignment> moved;
    for (const auto& [cell, alignment] : alignments_) {
        if (cell.second == row) continue;
        // Example: deleting row 2 drops alignments at row 2 and moves one at (0,3) to (0,2).
        moved[{cell.first, cell.second > row ? cell.second - 1 : cell.second}] = alignment;
    }
    alignments_ = std::move(moved);
    SetRowCount(RowCount() - 1);
}

void TStringAlignGrid::KeyPress(char& key) {
    // Printable characters in a pick-list column go to the TWinControl handler, skipping
    // TStringGrid's, and the key is then cleared so no character reaches the cell.
    if (key && static_cast<unsigned char>(key) >= 0x20 && ColumnEditor(Col()) == TCellEditorKind::cePickList) {
        TWinControl::KeyPress(key);
        key = 0;
        return;
    }
    TStringGrid::KeyPress(key);
}

}  // namespace znp
