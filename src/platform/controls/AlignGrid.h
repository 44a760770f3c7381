// The string grid of the grid pack the recipient dialogs use: a string grid whose columns can
// carry an editor of their own (a text with a button, or a list to choose from), with column
// widths, per-cell alignment and per-cell hints asked from the owner.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Grids.h"
#include "platform/StdCtrls.h"

namespace znp {

// The editor of a column: plain text, text with a button in the current cell, or a drop-down
// list whose items are the only values the cell takes.
ZNP_ENUM(TCellEditorKind, ceText, ceButton, cePickList);

using TShowHintCellEvent = TEvent<TObject*, int, int, std::string&, bool&>;

class TStringAlignGrid : public TStringGrid {
public:
    ZNP_DECLARE_CLASS()
    explicit TStringAlignGrid(TComponent* owner);

    // Column editors; a column without one edits plain text.
    void SetColumnEditor(int col, TCellEditorKind kind, std::vector<std::string> items = {});
    TCellEditorKind ColumnEditor(int col) const;
    const std::vector<std::string>& PickList(int col) const;

    // Column widths (DefaultColWidth until set).
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);

    // Alignment of one cell (left until set).
    TAlignment CellAlignment(int col, int row) const;
    void SetCellAlignment(int col, int row, TAlignment alignment);

    // The user presses the button of the current cell: OnEditButtonClick when its column has a
    // button and the cell is not fixed. True when the event was raised.
    bool ClickEditButton();
    // The user chooses an item of the current cell's drop-down list (an index into PickList):
    // the cell takes its text. False when the column has no list or the index is outside it.
    bool ChooseListItem(int index);
    // The hint the grid shows over a cell: the control's Hint, unless OnShowHintCell changes it
    // or says it is not to be shown (then "").
    std::string CellHint(int col, int row);

    // Appends an empty row at the end.
    void AppendRow();
    // Removes a data row; the rows after it move up. The last data row is emptied instead, so
    // the grid keeps one row below its header.
    void DeleteRow(int row);

    // Typing into a column with a drop-down list is refused: its cells take listed values only.
    void KeyPress(char& key) override;

    TNotifyEvent OnEditButtonClick;
    TShowHintCellEvent OnShowHintCell;

private:
    struct Editor {
        TCellEditorKind Kind = TCellEditorKind::ceText;
        std::vector<std::string> Items;
    };
    std::map<int, Editor> editors_;
    std::map<int, int> colWidths_;
    std::map<std::pair<int, int>, TAlignment> alignments_;
};

}  // namespace znp
