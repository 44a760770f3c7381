// The grid of the recipient dialogs: column editors (button, drop-down list), cell hints and
// removing rows.
#include <gtest/gtest.h>

#include "StdCtrlsTestForm.h"
#include "platform/AlignGrid.h"

using namespace znp;
using namespace znp::testing;

namespace {

// GridForm builds a shown form with a grid of four columns and three rows. It has no fixed column,
// editing is switched on, column 0 gets a button editor and column 2 a pick list of "Y" and "N".
// The click handler captures this GridForm, so it counts into this object's buttonClicks.
struct GridForm {
    ShownForm f;
    TStringAlignGrid* grid = f.Add<TStringAlignGrid>("grid");
    int buttonClicks = 0;
    GridForm() {
        grid->SetColCount(4);
        grid->SetRowCount(3);
        // With no fixed column, column 0 is an ordinary cell column that MoveTo can reach and that
        // can carry the button editor.
        grid->SetFixedCols(0);
        grid->Options |= goEditing;
        grid->SetColumnEditor(0, TCellEditorKind::ceButton);
        grid->SetColumnEditor(2, TCellEditorKind::cePickList, {"Y", "N"});
        grid->OnEditButtonClick = TNotifyEvent(this, "click", [this](TObject*) { ++buttonClicks; });
    }
};

TEST(AlignGrid, OnlyAButtonColumnRaisesTheButtonClick) {
    GridForm g;
    g.grid->MoveTo(1, 1);
    // MoveTo takes the column first, so (1,1) is in column 1, a text column, and no click is
    // raised.
    EXPECT_FALSE(g.grid->ClickEditButton());
    g.grid->MoveTo(0, 2);
    EXPECT_TRUE(g.grid->ClickEditButton());
    EXPECT_EQ(g.buttonClicks, 1);
    // A four-column grid has columns 0 to 3, so column 4 is refused.
    EXPECT_THROW(g.grid->SetColumnEditor(4, TCellEditorKind::ceButton), Exception);
    // Set back to text, the column loses its button.
    g.grid->SetColumnEditor(0, TCellEditorKind::ceText);
    EXPECT_FALSE(g.grid->ClickEditButton());
    EXPECT_EQ(g.buttonClicks, 1);
}

TEST(AlignGrid, ADropDownColumnTakesListedValuesOnly) {
    GridForm g;
    g.grid->MoveTo(2, 1);
    // Index 1 of the list {"Y","N"} writes "N" into the cell; index 2 and -1 fall outside the two
    // items and change nothing.
    EXPECT_TRUE(g.grid->ChooseListItem(1));
    EXPECT_EQ(g.grid->Cells(2, 1), "N");
    EXPECT_FALSE(g.grid->ChooseListItem(2));
    EXPECT_FALSE(g.grid->ChooseListItem(-1));
    char typed = 'x';
    g.grid->KeyPress(typed);
    EXPECT_EQ(g.grid->Cells(2, 1), "N");
    // In a pick-list column KeyPress swallows the key by clearing the character to 0, and the cell
    // keeps its listed value.
    EXPECT_EQ(typed, 0);
    // A text column takes what is typed; a text column has no list to choose from.
    g.grid->MoveTo(1, 1);
    typed = 'x';
    g.grid->KeyPress(typed);
    EXPECT_EQ(g.grid->Cells(1, 1), "x");
    EXPECT_FALSE(g.grid->ChooseListItem(0));
    // Without editing nothing is chosen.
    g.grid->MoveTo(2, 2);
    g.grid->Options &= ~goEditing;
    EXPECT_FALSE(g.grid->ChooseListItem(0));
    EXPECT_EQ(g.grid->Cells(2, 2), "");
}

TEST(AlignGrid, TheOwnerDecidesEachCellsHint) {
    GridForm g;
    g.grid->Hint = "grid hint";
    EXPECT_EQ(g.grid->CellHint(1, 1), "grid hint");
    g.grid->OnShowHintCell = TShowHintCellEvent(nullptr, "hint", [](TObject*, int col, int, std::string& hint, bool& show) {
        if (col == 0) hint = "[F2]";
        else show = false;
    });
    EXPECT_EQ(g.grid->CellHint(0, 1), "[F2]");
    EXPECT_EQ(g.grid->CellHint(1, 1), "");
    // Column 9 lies outside the grid, so the hint is not asked for and the call throws.
    EXPECT_THROW(g.grid->CellHint(9, 1), Exception);
}

TEST(AlignGrid, DeletingARowMovesTheRestUpAndKeepsOneDataRow) {
    GridForm g;
    g.grid->AppendRow();
    // After AppendRow, rows 1 to 3 of column 0 hold "1", "2" and "3", and row 0 stays empty.
    for (int row = 1; row < 4; ++row) g.grid->SetCells(0, row, std::to_string(row));
    g.grid->SetCellAlignment(1, 3, TAlignment::taRightJustify);
    // Row 3 moves up into row 2 with its alignment, so the right alignment set on (1,3) is read at
    // (1,2), while (1,1) keeps the default left alignment.
    g.grid->DeleteRow(2);
    EXPECT_EQ(g.grid->Cols(0), (std::vector<std::string>{"", "1", "3"}));
    EXPECT_EQ(g.grid->CellAlignment(1, 2), TAlignment::taRightJustify);
    EXPECT_EQ(g.grid->CellAlignment(1, 1), TAlignment::taLeftJustify);
    // Deleting row 0 throws.
    EXPECT_THROW(g.grid->DeleteRow(0), Exception);
    g.grid->DeleteRow(1);
    // After these two deletions only one data row would be left; the row count stops at 2 and that
    // row is emptied instead.
    g.grid->DeleteRow(1);
    EXPECT_EQ(g.grid->RowCount(), 2);
    EXPECT_EQ(g.grid->Cells(0, 1), "");
}

TEST(AlignGrid, ColumnWidthsDefaultToTheGrids) {
    GridForm g;
    g.grid->DefaultColWidth = 70;
    g.grid->SetColWidth(1, 154);
    // Column 0 has no width of its own, so it reports the grid's DefaultColWidth.
    EXPECT_EQ(g.grid->ColWidth(0), 70);
    EXPECT_EQ(g.grid->ColWidth(1), 154);
}

}  // namespace
