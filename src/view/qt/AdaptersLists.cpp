// Adapters of the controls that show lists: combo boxes, list views, string grids and page
// controls.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "platform/ComCtrls.h"
#include "platform/ComboBox.h"
#include "platform/Grids.h"
#include "platform/ImgList.h"
#include "platform/ListView.h"
#include "view/qt/ControlAdapter.h"
#include "view/qt/FormView.h"
#include "view/qt/ViewText.h"

namespace znp::view {

namespace {

template <class A>
void Register(const char* className) {
    RegisterAdapter(className, [](FormView& v, TControl& c) { return std::make_unique<A>(v, c); });
}

class ComboAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        combo_ = Adopt(new QComboBox(parent));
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
        if (combo_->lineEdit()) widgets.push_back(combo_->lineEdit());
        return widgets;
    }
    void ApplyState() override {
        auto& c = static_cast<TComboBox&>(control_);
        const bool editable = c.Style == TComboBoxStyle::csDropDown || c.Style == TComboBoxStyle::csSimple;
        if (combo_->isEditable() != editable) {
            combo_->setEditable(editable);
            if (editable) {
                combo_->lineEdit()->installEventFilter(&view_);
                ApplyText();
            }
        }
        combo_->setMaxVisibleItems(std::max(1, c.DropDownCount));
    }

protected:
    void ApplyItems() override {
        auto& c = static_cast<TComboBox&>(control_);
        QStringList items;
        for (int i = 0; i < c.Items()->Count(); ++i) items << ToQt((*c.Items())[i], view_.CodePage());
        QSignalBlocker block(combo_);
        combo_->clear();
        combo_->addItems(items);
        ApplySelection();
    }
    void ApplySelection() override {
        auto& c = static_cast<TComboBox&>(control_);
        QSignalBlocker block(combo_);
        if (combo_->currentIndex() != c.ItemIndex()) combo_->setCurrentIndex(c.ItemIndex());
        ApplyText();
    }
    void ApplyText() override {
        if (!combo_->isEditable()) return;
        const QString text = Caption();
        if (combo_->currentText() != text) {
            QSignalBlocker block(combo_);
            combo_->setEditText(text);
        }
    }
    QComboBox* combo_ = nullptr;
};

class ListViewAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        tree_ = Adopt(new QTreeWidget(parent));
        tree_->setRootIsDecorated(false);
        tree_->setUniformRowHeights(true);
        QObject::connect(tree_, &QTreeWidget::itemPressed, tree_, [this](QTreeWidgetItem* item, int) {
            const int index = tree_->indexOfTopLevelItem(item);
            auto& lv = static_cast<TListView&>(control_);
            view_.UserFocus(control_);
            view_.Dispatch([&] {
                if (index >= 0 && index < lv.ItemCount()) lv.SetSelected(lv.Items(index));
            });
        });
        QObject::connect(tree_, &QTreeWidget::itemDoubleClicked, tree_, [this](QTreeWidgetItem*, int) {
            view_.Dispatch([&] { control_.DblClick(); });
        });
        return tree_;
    }
    QList<QWidget*> FocusWidgets() const override { return {widget_.data(), tree_->viewport()}; }
    void ApplyState() override {
        auto& lv = static_cast<TListView&>(control_);
        const bool report = lv.ViewStyle == TViewStyle::vsReport;
        tree_->setHeaderHidden(!report || !lv.ShowColumnHeaders);
        tree_->setSelectionMode(lv.MultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        tree_->setSelectionBehavior(lv.RowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        // Columns have no notification of their own: they are compared with what is shown.
        QStringList headers;
        std::vector<int> widths;
        for (int i = 0; i < lv.ColumnCount(); ++i) {
            headers << ToQt(lv.Columns(i)->Caption, view_.CodePage());
            widths.push_back(lv.Columns(i)->Width);
        }
        if (headers.isEmpty()) headers << QString();
        if (headers != headers_ || widths != widths_) {
            headers_ = headers;
            widths_ = widths;
            tree_->setColumnCount(static_cast<int>(headers.size()));
            tree_->setHeaderLabels(headers);
            for (size_t i = 0; i < widths.size(); ++i) tree_->setColumnWidth(static_cast<int>(i), widths[i]);
        }
    }

protected:
    void ApplyItems() override {
        auto& lv = static_cast<TListView&>(control_);
        QSignalBlocker block(tree_);
        tree_->clear();
        QList<QTreeWidgetItem*> rows;
        TImageList* images = lv.ViewStyle == TViewStyle::vsIcon ? lv.LargeImages : lv.SmallImages;
        for (int i = 0; i < lv.ItemCount(); ++i) {
            const TListItem* item = lv.Items(i);
            auto* row = new QTreeWidgetItem;
            row->setText(0, ToQt(item->Caption(), view_.CodePage()));
            for (int s = 0; s < item->SubItems()->Count(); ++s)
                row->setText(s + 1, ToQt((*item->SubItems())[s], view_.CodePage()));
            TBitmap image;
            if (images && item->ImageIndex >= 0 && images->GetBitmap(item->ImageIndex, image)) {
                image.Transparent = true;
                row->setIcon(0, QIcon(ToQPixmap(image)));
            }
            rows.push_back(row);
        }
        tree_->addTopLevelItems(rows);
        ApplySelection();
    }
    void ApplySelection() override {
        auto& lv = static_cast<TListView&>(control_);
        QSignalBlocker block(tree_);
        for (int i = 0; i < lv.ItemCount() && i < tree_->topLevelItemCount(); ++i)
            tree_->topLevelItem(i)->setSelected(lv.Items(i)->Selected());
        const int index = lv.ItemIndex();
        if (index >= 0 && index < tree_->topLevelItemCount()) tree_->setCurrentItem(tree_->topLevelItem(index), 0, QItemSelectionModel::NoUpdate);
    }
    QTreeWidget* tree_ = nullptr;
    QStringList headers_;
    std::vector<int> widths_;
};

class GridAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        table_ = Adopt(new QTableWidget(parent));
        table_->horizontalHeader()->hide();
        table_->verticalHeader()->hide();
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);  // the model edits its cells
        QObject::connect(table_, &QTableWidget::cellPressed, table_, [this](int row, int col) {
            auto& g = static_cast<TStringGrid&>(control_);
            view_.UserFocus(control_);
            view_.Dispatch([&] { g.MoveTo(col, row); });
        });
        QObject::connect(table_, &QTableWidget::cellDoubleClicked, table_, [this](int, int) {
            view_.Dispatch([&] { control_.DblClick(); });
        });
        return table_;
    }
    QList<QWidget*> FocusWidgets() const override { return {widget_.data(), table_->viewport()}; }
    void ApplyState() override {
        auto& g = static_cast<TStringGrid&>(control_);
        table_->setShowGrid((g.Options & (goVertLine | goHorzLine)) != 0);
        table_->setSelectionBehavior((g.Options & goRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        // Cells written through the model's SetCells tell Items; a grid that was resized or
        // written otherwise is caught here.
        if (table_->rowCount() != g.RowCount() || table_->columnCount() != g.ColCount()) ApplyItems();
    }

protected:
    void ApplyItems() override {
        auto& g = static_cast<TStringGrid&>(control_);
        QSignalBlocker block(table_);
        table_->setRowCount(g.RowCount());
        table_->setColumnCount(g.ColCount());
        const QColor fixed = ToQColor(clBtnFace);
        for (int r = 0; r < g.RowCount(); ++r) {
            table_->setRowHeight(r, g.DefaultRowHeight);
            for (int c = 0; c < g.ColCount(); ++c) {
                auto* item = new QTableWidgetItem(ToQt(g.Cells(c, r), view_.CodePage()));
                if (r < g.FixedRows() || c < g.FixedCols()) item->setBackground(fixed);
                table_->setItem(r, c, item);
            }
        }
        for (int c = 0; c < g.ColCount(); ++c) table_->setColumnWidth(c, g.DefaultColWidth);
        ApplySelection();
    }
    void ApplySelection() override {
        auto& g = static_cast<TStringGrid&>(control_);
        QSignalBlocker block(table_);
        if (g.Row() < table_->rowCount() && g.Col() < table_->columnCount()) table_->setCurrentCell(g.Row(), g.Col());
    }
    QTableWidget* table_ = nullptr;
};

// Page controls: the sheets are the tabs; a tab the user picks asks the model, which may refuse.
class PageControlAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        tabs_ = Adopt(new QTabWidget(parent));
        QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [this](int index) {
            if (applying_) return;
            auto& pc = static_cast<TPageControl&>(control_);
            TTabSheet* sheet = SheetAt(index);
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
        tabs_->insertTab(std::min(sheet->PageIndex(), tabs_->count()), child.Widget(), ToQt(StripAccelerator(sheet->Caption()), view_.CodePage()));
        applying_ = false;
    }
    void ApplyState() override {
        auto& pc = static_cast<TPageControl&>(control_);
        applying_ = true;
        for (int i = 0; i < pc.PageCount(); ++i) {
            TTabSheet* sheet = pc.Pages(i);
            const int index = tabs_->indexOf(view_.WidgetOf(sheet));
            if (index < 0) continue;
            const QString caption = ToQt(StripAccelerator(sheet->Caption()), view_.CodePage());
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
        for (int i = 0; i < pc.PageCount(); ++i)
            if (view_.WidgetOf(pc.Pages(i)) == page) return pc.Pages(i);
        return nullptr;
    }
    void ApplySelection() override {
        auto& pc = static_cast<TPageControl&>(control_);
        QWidget* page = view_.WidgetOf(pc.ActivePage());
        const int index = page ? tabs_->indexOf(page) : -1;
        if (index >= 0 && tabs_->currentIndex() != index) {
            applying_ = true;
            tabs_->setCurrentIndex(index);
            applying_ = false;
        }
    }
    QTabWidget* tabs_ = nullptr;
    bool applying_ = false;
};

}  // namespace

void RegisterListAdapters() {
    Register<ComboAdapter>("TComboBox");
    Register<ListViewAdapter>("TListView");
    Register<GridAdapter>("TStringGrid");
    Register<PageControlAdapter>("TPageControl");
}

}  // namespace znp::view
