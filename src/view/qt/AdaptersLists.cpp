// Adapters of the controls that show lists: combo boxes, list views, string grids and page
// controls.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/AlignGrid.h"
#include "platform/ComCtrls.h"
#include "platform/ComboBox.h"
#include "platform/Grids.h"
#include "platform/ImgList.h"
#include "platform/ListView.h"
#include "view/qt/ControlAdapter.h"
#include "view/qt/FormView.h"
#include "view/qt/ViewText.h"
#include "view/qt/Widgets.h"

namespace znp::view {

namespace {

template <class A>
void Register(const char* className) {
    // Maps the class name to a factory building adapter A over the view and the model control.
    RegisterAdapter(className, [](FormView& v, TControl& c) { return std::make_unique<A>(v, c); });
}

class ComboAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        combo_ = Adopt(new QComboBox(parent));
        combo_->setStyle(CompactComboStyle());
        // activated fires only for user choices, not for setCurrentIndex, so selections written
        // from the model don't come back here.
        QObject::connect(combo_, &QComboBox::activated, combo_, [this](int index) {
            auto& c = static_cast<TComboBox&>(control_);
            view_.UserFocus(control_);
            view_.Dispatch([&] { c.SelectItem(index); });
            // The list chose nothing the model took: show the model's choice again.
            ApplySelection();
        });
        return combo_;
    }
    QList<QWidget*> FocusWidgets() const override {
        QList<QWidget*> widgets{widget_.data()};
        // An editable combo box takes the focus in its own line edit, which exists only while it
        // is editable.
        if (combo_->lineEdit()) widgets.push_back(combo_->lineEdit());
        return widgets;
    }
    void ApplyState() override {
        auto& c = static_cast<TComboBox&>(control_);
        // Drop-down and simple styles have an edit field; the other styles are lists only.
        const bool editable = c.Style == TComboBoxStyle::csDropDown || c.Style == TComboBoxStyle::csSimple;
        if (combo_->isEditable() != editable) {
            combo_->setEditable(editable);
            if (editable) {
                // Each switch to editable makes a new line edit, so the view's event filter is
                // installed on it here and the caption written into it.
                combo_->lineEdit()->installEventFilter(&view_);
                ApplyText();
            }
        }
        // A count of 0 or less still shows one row.
        combo_->setMaxVisibleItems(std::max(1, c.DropDownCount));
    }

protected:
    void ApplyItems() override {
        auto& c = static_cast<TComboBox&>(control_);
        QStringList items;
        for (int i = 0; i < c.Items()->Count(); ++i) items << ToQt((*c.Items())[i], view_.CodePage());
        // Blocking signals keeps clear and addItems from reporting index changes while the list is
        // replaced.
        QSignalBlocker block(combo_);
        combo_->clear();
        combo_->addItems(items);
        ApplySelection();
    }
    void ApplySelection() override {
        auto& c = static_cast<TComboBox&>(control_);
        QSignalBlocker block(combo_);
        // An index of -1 clears the shown choice.
        if (combo_->currentIndex() != c.ItemIndex()) combo_->setCurrentIndex(c.ItemIndex());
        // Setting the index can change the edit text, so the caption is written after it.
        ApplyText();
    }
    void ApplyText() override {
        // A list-only combo shows the chosen item, so there is no edit text to write.
        if (!combo_->isEditable()) return;
        const QString text = Caption();
        // Writing only on a difference leaves the edit field untouched when it already holds the
        // model's text.
        if (combo_->currentText() != text) {
            QSignalBlocker block(combo_);
            combo_->setEditText(text);
        }
    }
    QComboBox* combo_ = nullptr;
};

// List views: the report style as a table with its columns, the icon, small-icon and list styles
// as an icon view (large or small pictures, in rows or in columns); the style is the model's.
class ListViewAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        // Both views stay in the stack; ApplyState picks the one shown.
        stack_ = Adopt(new QStackedWidget(parent));
        tree_ = new QTreeWidget(stack_);
        tree_->setRootIsDecorated(false);
        tree_->setUniformRowHeights(true);
        icons_ = new QListWidget(stack_);
        icons_->setMovement(QListView::Static);
        icons_->setResizeMode(QListView::Adjust);
        icons_->setWordWrap(true);
        stack_->addWidget(tree_);
        stack_->addWidget(icons_);
        // Until the first ApplyState, focus given to the stack goes to the table view.
        stack_->setFocusProxy(tree_);
        QObject::connect(tree_, &QTreeWidget::itemPressed, tree_,
                         [this](QTreeWidgetItem* item, int) { Pressed(tree_->indexOfTopLevelItem(item)); });
        QObject::connect(icons_, &QListWidget::itemPressed, icons_,
                         [this](QListWidgetItem* item) { Pressed(icons_->row(item)); });
        QObject::connect(tree_, &QTreeWidget::itemDoubleClicked, tree_, [this](QTreeWidgetItem*, int) {
            view_.Dispatch([&] { control_.DblClick(); });
        });
        QObject::connect(icons_, &QListWidget::itemDoubleClicked, icons_, [this](QListWidgetItem*) {
            view_.Dispatch([&] { control_.DblClick(); });
        });
        return stack_;
    }
    QList<QWidget*> FocusWidgets() const override {
        // Both views and their viewports count as the control's focus widgets, whichever is shown.
        return {tree_, tree_->viewport(), icons_, icons_->viewport()};
    }
    void ApplyState() override {
        auto& lv = static_cast<TListView&>(control_);
        const bool report = lv.ViewStyle == TViewStyle::vsReport;
        // style_ starts at -1, so the first call always sets the views up.
        if (style_ != static_cast<int>(lv.ViewStyle)) {
            // Switching pages hides the focused view, so focus is noted here and handed to the new
            // view at the end.
            const bool hadFocus = stack_->currentWidget() && stack_->currentWidget()->hasFocus();
            style_ = static_cast<int>(lv.ViewStyle);
            stack_->setCurrentWidget(report ? static_cast<QWidget*>(tree_) : icons_);
            stack_->setFocusProxy(stack_->currentWidget());
            const bool large = lv.ViewStyle == TViewStyle::vsIcon;
            icons_->setViewMode(large ? QListView::IconMode : QListView::ListMode);
            // Icon and small-icon styles flow in rows, the list style in columns; the report style
            // shows the table instead.
            icons_->setFlow(lv.ViewStyle == TViewStyle::vsSmallIcon || large ? QListView::LeftToRight : QListView::TopToBottom);
            icons_->setWrapping(true);
            // The picture side comes from the style's image list, or is 32 or 16 when there is
            // none.
            const int side = large ? (lv.LargeImages ? lv.LargeImages->Width() : 32) : (lv.SmallImages ? lv.SmallImages->Width() : 16);
            icons_->setIconSize(QSize(side, side));
            // Only large icons get a fixed cell: three sides wide but at least 64, and the picture
            // plus two text lines plus 8 high. For example, a 32-pixel list with a 13-pixel font
            // gives 96 by 66.
            icons_->setGridSize(large ? QSize(std::max(64, side * 3), side + 2 * control_.Font()->PixelHeight() + 8) : QSize());
            // Items are rebuilt because the icon view's pictures come from a list chosen by the
            // style.
            ApplyItems();
            if (hadFocus) stack_->currentWidget()->setFocus(Qt::OtherFocusReason);
        }
        tree_->setHeaderHidden(!report || !lv.ShowColumnHeaders);
        const auto mode = lv.MultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
        tree_->setSelectionMode(mode);
        icons_->setSelectionMode(mode);
        tree_->setSelectionBehavior(lv.RowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        // Columns have no notification of their own: they are compared with what is shown.
        QStringList headers;
        std::vector<int> widths;
        for (int i = 0; i < lv.ColumnCount(); ++i) {
            headers << ToQt(lv.Columns(i)->Caption, view_.CodePage());
            widths.push_back(lv.Columns(i)->Width);
        }
        // A list view without columns still gets one column, so the item captions in column 0
        // show.
        if (headers.isEmpty()) headers << QString();
        // Columns are reapplied only on a difference from the last model values, so widths changed
        // in the header stay until the model changes a column.
        if (headers != headers_ || widths != widths_) {
            headers_ = headers;
            widths_ = widths;
            tree_->setColumnCount(static_cast<int>(headers.size()));
            tree_->setHeaderLabels(headers);
            for (size_t i = 0; i < widths.size(); ++i) tree_->setColumnWidth(static_cast<int>(i), widths[i]);
        }
    }
    // Which of the two views shows the list (tests look at it).
    QAbstractItemView* Shown() const { return qobject_cast<QAbstractItemView*>(stack_->currentWidget()); }

protected:
    void Pressed(int index) {
        auto& lv = static_cast<TListView&>(control_);
        view_.UserFocus(control_);
        view_.Dispatch([&] {
            // The index is checked inside the dispatched call against the model's count at that
            // moment.
            if (index >= 0 && index < lv.ItemCount()) lv.SetSelected(lv.Items(index));
        });
    }
    void ApplyItems() override {
        auto& lv = static_cast<TListView&>(control_);
        QSignalBlocker block(tree_);
        QSignalBlocker blockIcons(icons_);
        tree_->clear();
        icons_->clear();
        QList<QTreeWidgetItem*> rows;
        // The icon view takes large pictures only in the icon style; the table rows below always
        // take small ones.
        TImageList* images = lv.ViewStyle == TViewStyle::vsIcon ? lv.LargeImages : lv.SmallImages;
        for (int i = 0; i < lv.ItemCount(); ++i) {
            const TListItem* item = lv.Items(i);
            // Each model item yields one table row and one icon-view entry at the same position,
            // which Pressed and ApplySelection rely on.
            auto* row = new QTreeWidgetItem;
            const QString caption = ToQt(item->Caption(), view_.CodePage());
            row->setText(0, caption);
            for (int s = 0; s < item->SubItems()->Count(); ++s)
                row->setText(s + 1, ToQt((*item->SubItems())[s], view_.CodePage()));
            auto* icon = new QListWidgetItem(caption, icons_);
            TBitmap image;
            if (images && item->ImageIndex >= 0 && images->GetBitmap(item->ImageIndex, image)) {
                image.Transparent = true;
                icon->setIcon(QIcon(ToQPixmap(image)));
            }
            TBitmap small;
            if (lv.SmallImages && item->ImageIndex >= 0 && lv.SmallImages->GetBitmap(item->ImageIndex, small)) {
                small.Transparent = true;
                row->setIcon(0, QIcon(ToQPixmap(small)));
            }
            rows.push_back(row);
        }
        // The rows are added as one batch after all are built.
        tree_->addTopLevelItems(rows);
        ApplySelection();
    }
    void ApplySelection() override {
        auto& lv = static_cast<TListView&>(control_);
        QSignalBlocker block(tree_);
        QSignalBlocker blockIcons(icons_);
        // Both loops are bounded by the model's count and the view's count, so neither reads past
        // the shorter one.
        for (int i = 0; i < lv.ItemCount() && i < tree_->topLevelItemCount(); ++i)
            tree_->topLevelItem(i)->setSelected(lv.Items(i)->Selected());
        for (int i = 0; i < lv.ItemCount() && i < icons_->count(); ++i) icons_->item(i)->setSelected(lv.Items(i)->Selected());
        const int index = lv.ItemIndex();
        // NoUpdate moves the current item without changing the selection just copied from the
        // model.
        if (index >= 0 && index < tree_->topLevelItemCount()) tree_->setCurrentItem(tree_->topLevelItem(index), 0, QItemSelectionModel::NoUpdate);
        if (index >= 0 && index < icons_->count()) icons_->setCurrentRow(index, QItemSelectionModel::NoUpdate);
    }
    QStackedWidget* stack_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QListWidget* icons_ = nullptr;
    // The view style last set up, as an int; -1 before the first ApplyState.
    int style_ = -1;
    // Column captions and widths last given to the table, compared in ApplyState.
    QStringList headers_;
    std::vector<int> widths_;
};

// String grids: the model keeps the cells and edits them (typed keys go to it); the window
// shows them with the column widths of an align grid, the current cell drawn as the in-place
// editor, and in that cell the column's editor: a button at the right edge for a lookup column,
// a drop-down list for a column with a pick list.
// A table whose double click goes to the model for the cell under the mouse (Qt's own signal
// also wants the press before it on the same index, which the model's move may have changed).
class ModelTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // Called for a double click on a cell; GridAdapter sets it to forward DblClick to the model.
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // The base handler is not called, so Qt's own double-click signal is not emitted, and a
        // double click off the cells does nothing.
        if (indexAt(event->position().toPoint()).isValid() && onDoubleClick) onDoubleClick();
    }
};

class GridAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        auto* table = new ModelTable(parent);
        table->onDoubleClick = [this] { view_.Dispatch([&] { control_.DblClick(); }); };
        table_ = Adopt(table);
        // Fixed rows and columns are ordinary cells here, so the table's own headers are hidden.
        table_->horizontalHeader()->hide();
        table_->verticalHeader()->hide();
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);  // the model edits its cells
        table_->setSelectionMode(QAbstractItemView::SingleSelection);
        // Tab is left to the form instead of moving between cells.
        table_->setTabKeyNavigation(false);
        // The press asks the model to move, column first; ApplySelection then shows the model's
        // current cell, which differs when the model refused the move.
        QObject::connect(table_, &QTableWidget::cellPressed, table_, [this](int row, int col) {
            auto& g = static_cast<TStringGrid&>(control_);
            view_.UserFocus(control_);
            view_.Dispatch([&] { g.MoveTo(col, row); });
            ApplySelection();
        });
        return table_;
    }
    QList<QWidget*> FocusWidgets() const override { return {widget_.data(), table_->viewport()}; }
    void ApplyState() override {
        auto& g = static_cast<TStringGrid&>(control_);
        // Grid lines show when either vertical or horizontal lines are on.
        table_->setShowGrid((g.Options & (goVertLine | goHorzLine)) != 0);
        table_->setSelectionBehavior((g.Options & goRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        // Cells typed into have no notification: the texts are compared with what is shown.
        bool same = table_->rowCount() == g.RowCount() && table_->columnCount() == g.ColCount();
        for (int r = 0; same && r < g.RowCount(); ++r)
            for (int c = 0; same && c < g.ColCount(); ++c)
                same = table_->item(r, c) && table_->item(r, c)->text() == ToQt(g.Cells(c, r), view_.CodePage());
        if (!same) ApplyItems();
        else ApplySelection();
    }
    // The editor widget of the current cell (null when the column has none).
    QWidget* CellEditor() const { return editor_; }

protected:
    // Null for a plain string grid; hints and cell editors exist only for align grids.
    TStringAlignGrid* AlignGrid() const { return dynamic_cast<TStringAlignGrid*>(&control_); }
    bool Editing() const {
        auto& g = static_cast<TStringGrid&>(control_);
        // Row selection turns off the cell editors even with editing on.
        return (g.Options & goEditing) && !(g.Options & goRowSelect);
    }
    void ApplyItems() override {
        auto& g = static_cast<TStringGrid&>(control_);
        TStringAlignGrid* align = AlignGrid();
        QSignalBlocker block(table_);
        table_->setRowCount(g.RowCount());
        table_->setColumnCount(g.ColCount());
        const QColor fixed = ToQColor(clBtnFace);
        for (int r = 0; r < g.RowCount(); ++r) {
            table_->setRowHeight(r, g.DefaultRowHeight);
            for (int c = 0; c < g.ColCount(); ++c) {
                auto* item = new QTableWidgetItem(ToQt(g.Cells(c, r), view_.CodePage()));
                // Cells in fixed rows or columns get the button face colour and can't be selected.
                const bool isFixed = r < g.FixedRows() || c < g.FixedCols();
                if (isFixed) {
                    item->setBackground(fixed);
                    item->setFlags(Qt::ItemIsEnabled);
                } else if (align) {
                    const std::string hint = align->CellHint(c, r);
                    // Only the part before the first '|' becomes the tooltip. For example,
                    // "Name|Full name" shows "Name", while a hint without '|' shows whole.
                    if (!hint.empty()) item->setToolTip(ToQt(hint.substr(0, hint.find('|')), view_.CodePage()));
                }
                table_->setItem(r, c, item);
            }
        }
        for (int c = 0; c < g.ColCount(); ++c) table_->setColumnWidth(c, align ? align->ColWidth(c) : g.DefaultColWidth);
        // The table was just rebuilt, so the remembered cell is forgotten and PlaceEditor builds
        // the editor afresh.
        editorAt_ = {-1, -1};
        ApplySelection();
    }
    void ApplySelection() override {
        auto& g = static_cast<TStringGrid&>(control_);
        QSignalBlocker block(table_);
        // A current cell beyond the shown rows or columns is not set.
        if (g.Row() < table_->rowCount() && g.Col() < table_->columnCount()) table_->setCurrentCell(g.Row(), g.Col());
        PlaceEditor();
    }
    // The column's editor in the current cell.
    void PlaceEditor() {
        auto& g = static_cast<TStringGrid&>(control_);
        TStringAlignGrid* align = AlignGrid();
        const std::pair<int, int> at{g.Col(), g.Row()};
        // Still on the same cell with its editor alive, only the pick list's text is synced with
        // the cell, which the model may have changed.
        if (at == editorAt_ && editor_) {
            if (auto* combo = qobject_cast<QComboBox*>(editor_.data())) {
                QSignalBlocker block(combo);
                combo->setCurrentText(ToQt(g.Cells(at.first, at.second), view_.CodePage()));
            }
            return;
        }
        // The previous cell's editor is taken off the table, if that cell still lies within it.
        if (editorAt_.first >= 0 && editorAt_.second < table_->rowCount() && editorAt_.first < table_->columnCount())
            table_->removeCellWidget(editorAt_.second, editorAt_.first);
        editor_ = nullptr;
        editorAt_ = at;
        // No editor is placed for plain grids, when editing is off or rows are selected, or in
        // fixed cells.
        if (!align || !Editing() || at.second < g.FixedRows() || at.first < g.FixedCols()) return;
        if (at.second >= table_->rowCount() || at.first >= table_->columnCount()) return;
        const TCellEditorKind kind = align->ColumnEditor(at.first);
        if (kind == TCellEditorKind::cePickList) {
            auto* combo = new QComboBox;
            combo->setObjectName(QStringLiteral("cellList"));
            for (const std::string& item : align->PickList(at.first)) combo->addItem(ToQt(item, view_.CodePage()));
            // A cell text not found in the list gives index -1, an empty choice.
            combo->setCurrentIndex(combo->findText(ToQt(g.Cells(at.first, at.second), view_.CodePage())));
            QObject::connect(combo, &QComboBox::activated, combo, [this](int index) {
                // The align grid is looked up at click time, and the model takes the index into
                // the pick list.
                if (auto* a = AlignGrid()) view_.Dispatch([&] { a->ChooseListItem(index); });
            });
            editor_ = combo;
        } else if (kind == TCellEditorKind::ceButton) {
            // The text stays visible: the holder is transparent but for the button at its right.
            auto* holder = new QWidget;
            holder->setAttribute(Qt::WA_TranslucentBackground);
            auto* button = new QToolButton(holder);
            button->setObjectName(QStringLiteral("cellButton"));
            button->setText(QStringLiteral("..."));
            button->setFocusPolicy(Qt::NoFocus);
            // The button is square, two pixels less than the row height, and 1 pixel in from the
            // column's right edge. For example, a 20-pixel row in an 80-pixel column gives an
            // 18-pixel button at x 61.
            const int side = g.DefaultRowHeight - 2;
            button->setGeometry(table_->columnWidth(at.first) - side - 1, 0, side, side);
            QObject::connect(button, &QToolButton::clicked, button, [this] {
                if (auto* a = AlignGrid()) view_.Dispatch([&] { a->ClickEditButton(); });
            });
            editor_ = holder;
        }
        // editor_ is a QPointer, so it reads null once the widget the table holds is destroyed.
        if (editor_) table_->setCellWidget(at.second, at.first, editor_);
    }
    QTableWidget* table_ = nullptr;
    QPointer<QWidget> editor_;
    // Column and row of the cell the editor was placed for; -1, -1 when none.
    std::pair<int, int> editorAt_{-1, -1};
};

// Page controls: the sheets are the tabs; a tab the user picks asks the model, which may refuse.
class PageControlAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        tabs_ = Adopt(new QTabWidget(parent));
        // currentChanged also fires for insertTab and setCurrentIndex called by this adapter, and
        // applying_ makes those calls return here at once.
        QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [this](int index) {
            if (applying_) return;
            auto& pc = static_cast<TPageControl&>(control_);
            TTabSheet* sheet = SheetAt(index);
            // Only a different sheet is asked for. The model may refuse, and ApplySelection then
            // brings its active page back.
            if (sheet && sheet != pc.ActivePage()) view_.Dispatch([&] { pc.ChangePageByUser(sheet); });
            ApplySelection();
        });
        return tabs_;
    }
    QList<QWidget*> FocusWidgets() const override { return {widget_.data(), tabs_->tabBar()}; }
    void ChildBuilt(ControlAdapter& child) override {
        auto* sheet = dynamic_cast<TTabSheet*>(&child.Control());
        if (!sheet) return;
        applying_ = true;
        // The tab goes at the sheet's page index, clamped to the tabs present so far. For example,
        // page index 3 with one tab present inserts at 1.
        tabs_->insertTab(std::min(sheet->PageIndex(), tabs_->count()), child.Widget(), ToQt(StripAccelerator(sheet->Caption()), view_.CodePage()));
        applying_ = false;
    }
    void ApplyState() override {
        auto& pc = static_cast<TPageControl&>(control_);
        // Tab changes made here must not reach the model as user choices.
        applying_ = true;
        for (int i = 0; i < pc.PageCount(); ++i) {
            TTabSheet* sheet = pc.Pages(i);
            const int index = tabs_->indexOf(view_.WidgetOf(sheet));
            // Sheets whose widget isn't a tab yet are skipped.
            if (index < 0) continue;
            const QString caption = ToQt(StripAccelerator(sheet->Caption()), view_.CodePage());
            // Each tab property is written only when it differs from what is shown.
            if (tabs_->tabText(index) != caption) tabs_->setTabText(index, caption);
            if (tabs_->isTabVisible(index) != sheet->TabVisible()) tabs_->setTabVisible(index, sheet->TabVisible());
            if (tabs_->isTabEnabled(index) != sheet->Enabled()) tabs_->setTabEnabled(index, sheet->Enabled());
        }
        applying_ = false;
        ApplySelection();
    }

protected:
    TTabSheet* SheetAt(int index) const {
        auto& pc = static_cast<TPageControl&>(control_);
        QWidget* page = tabs_->widget(index);
        // The tab's page widget is matched against each sheet's widget; no match gives null.
        for (int i = 0; i < pc.PageCount(); ++i)
            if (view_.WidgetOf(pc.Pages(i)) == page) return pc.Pages(i);
        return nullptr;
    }
    void ApplySelection() override {
        auto& pc = static_cast<TPageControl&>(control_);
        QWidget* page = view_.WidgetOf(pc.ActivePage());
        // With no active page, or one without a tab, the current tab stays as it is.
        const int index = page ? tabs_->indexOf(page) : -1;
        if (index >= 0 && tabs_->currentIndex() != index) {
            applying_ = true;
            tabs_->setCurrentIndex(index);
            applying_ = false;
        }
    }
    QTabWidget* tabs_ = nullptr;
    // True while this adapter changes the tabs itself.
    bool applying_ = false;
};

}  // namespace

void RegisterListAdapters() {
    // Four list controls, each with its own adapter.
    Register<ComboAdapter>("TComboBox");
    Register<ListViewAdapter>("TListView");
    Register<GridAdapter>("TStringGrid");
    Register<PageControlAdapter>("TPageControl");
}

}  // namespace znp::view
