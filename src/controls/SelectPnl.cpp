/*
 * Builds the select panel's parts and published properties, switches its style and mode, and
 * passes the parts' events on; it also holds the panel's list view, mask edit and check box
 * classes. The constructor creates the parts, binds their events to the panel's handlers and hooks
 * the word and hint lists. SetStyle runs a fixed sequence: OnStyleChanging, visibility, an
 * optional size swap with OtherWidth and OtherHeight, ShowWords and LayoutPanel, then
 * OnStyleChange. While a stored form loads, the list hooks stay quiet and Loaded applies words,
 * hints, captions and visibility once.
 */
#include "controls/SelectPnl.h"

#include "controls/F2Button.h"
#include "controls/GSpdBtn.h"
#include "platform/Application.h"
#include "platform/Forms.h"

namespace znp {

namespace {

// Nine entries, in the order ApplyChildHints pairs with the parts: check box, begin edit, begin
// button, final edit, final button, list, list button, delete button, clear button.
const std::vector<std::string> kDefaultChildHints{
    "用户自定输入方式", "区间选择-起始信息", "区间选择-起始信息开窗", "区间选择-截止信息", "区间选择-截止信息开窗",
    "多选-己选择的信息", "多选-信息开窗",    "多选-删除一笔信息",    "多选-删除己选信息"};

void EnableTree(TWinControl& parent, bool value) {
    // Walks a copy of the child list and recurses into windowed children, so parts nested inside
    // RangePanel and ListPanel get the value too.
    for (TControl* child : std::vector<TControl*>(parent.ChildControls())) {
        child->SetEnabled(value);
        if (auto* windowed = dynamic_cast<TWinControl*>(child)) EnableTree(*windowed, value);
    }
}

// The form that owns Control (through the owners of its owners), or else the form it lies on.
TCustomForm* OwningForm(const TControl& control) {
    // The owner chain wins over placement: a panel owned by a form but parented elsewhere still
    // reports that form, and GetParentForm is used only when no owner is a form.
    for (TComponent* owner = control.Owner(); owner; owner = owner->Owner())
        if (auto* form = dynamic_cast<TCustomForm*>(owner)) return form;
    return GetParentForm(&control);
}

// Gives a plain vector, which Loaded compares with ColumnCaptions.
std::vector<std::string> ToVector(const TStringList& list) { return list.Items(); }

}  // namespace

// --- Inner classes -----------------------------------------------------------------------------

const ClassInfo& TSelectMaskEdit::StaticClass() {
    // The class information is built once, on first use, with TMaskEdit as its parent class.
    static const ClassInfo info = [] {
        ClassInfo c("TSelectMaskEdit", &TMaskEdit::StaticClass());
        c.Creatable<TSelectMaskEdit>();
        return c;
    }();
    return info;
}

const ClassInfo& TSelectListView::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TSelectListView", &TListView::StaticClass());
        c.Creatable<TSelectListView>();
        // Publishes the list's AutoSizeColumns as a field, so a stored list view can carry it.
        c.Field("AutoSizeColumns", &TSelectListView::AutoSizeColumns);
        return c;
    }();
    return info;
}

void TSelectListView::WndProc(TMessage& message) {
    // A left press first asks for the focus; if the focus did not arrive, the press is dropped, so
    // the list never changes its selection while another control keeps the focus.
    if (message.Msg == WM_LBUTTONDOWN) {
        if (CanFocus() && !Focused()) SetFocus();
        if (!Focused()) return;
    }
    // Every other message, and a press once the list has the focus, goes to the normal list view
    // handling.
    TListView::WndProc(message);
}

const ClassInfo& TSelectCheckBox::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TSelectCheckBox", &TCheckBox::StaticClass());
        c.Creatable<TSelectCheckBox>();
        return c;
    }();
    return info;
}

// --- TSelectPanel: class information -------------------------------------------------------------

const ClassInfo& TSelectPanel::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TSelectPanel", &TGroupBox::StaticClass());
        c.Creatable<TSelectPanel>();
        // In the order a stored panel applies them: Style before UserChoice.
        c.Field("AutoChangeDateSite", &TSelectPanel::AutoChangeDateSite);
        c.Object("BeginWords", &TSelectPanel::BeginWords);
        c.Prop("ColumnsAutoSize", &TSelectPanel::ColumnsAutoSize, &TSelectPanel::SetColumnsAutoSize);
        c.Prop("CanOpenWin", &TSelectPanel::CanOpenWin, &TSelectPanel::SetCanOpenWin);
        c.Prop("CheckDuplicate", &TSelectPanel::CheckDuplicate, &TSelectPanel::SetCheckDuplicate);
        c.Object("ChildHints", &TSelectPanel::ChildHints);
        // The column captions are published through the holder, so reading and writing go through
        // ColumnCaptionsHolder and Loaded.
        c.Object("ColumnCaptions", &TSelectPanel::ColumnCaptionsHolder);
        c.Field("DateType", &TSelectPanel::DateType);
        c.Field("DateSign", &TSelectPanel::DateSign);
        c.Field("Discard", &TSelectPanel::Discard);
        c.Prop("EditMask", &TSelectPanel::EditMask, &TSelectPanel::SetEditMask);
        c.Object("FinalWords", &TSelectPanel::FinalWords);
        c.Prop("GlyphIndex", &TSelectPanel::GlyphIndex, &TSelectPanel::SetGlyphIndex);
        c.Prop("HintWord", &TSelectPanel::HintWord, &TSelectPanel::SetHintWord);
        c.Prop("HideSelection", &TSelectPanel::HideSelection, &TSelectPanel::SetHideSelection);
        c.Field("OtherHeight", &TSelectPanel::OtherHeight);
        c.Field("OtherWidth", &TSelectPanel::OtherWidth);
        c.Prop("ShowColumnHeader", &TSelectPanel::ShowColumnHeader, &TSelectPanel::SetShowColumnHeader);
        c.Prop("SortListBox", &TSelectPanel::SortListBox, &TSelectPanel::SetSortListBox);
        // SetUserChoice returns early unless Style is already sp_UserChoice, so a stored tick
        // would be lost if UserChoice were applied first.
        c.Prop("Style", &TSelectPanel::Style, &TSelectPanel::SetStyle);
        c.Field("UseDiscard", &TSelectPanel::UseDiscard);
        c.Prop("UserChoice", &TSelectPanel::UserChoice, &TSelectPanel::SetUserChoice);
        c.Prop("UseVertical", &TSelectPanel::UseVertical, &TSelectPanel::SetUseVertical);
        c.Field("ValueType", &TSelectPanel::ValueType);
        c.Event("OnOpenWinClick", &TSelectPanel::OnOpenWinClick);
        c.Event("OnClearClick", &TSelectPanel::OnClearClick);
        c.Event("OnDeleteClick", &TSelectPanel::OnDeleteClick);
        c.Event("OnTypeClick", &TSelectPanel::OnTypeClick);
        c.Event("OnStyleChanging", &TSelectPanel::OnStyleChanging);
        c.Event("OnStyleChange", &TSelectPanel::OnStyleChange);
        c.Event("OnItemSelect", &TSelectPanel::OnItemSelect);
        c.Event("OnItemChange", &TSelectPanel::OnItemChange);
        c.Event("OnItemChanging", &TSelectPanel::OnItemChanging);
        return c;
    }();
    return info;
}

// --- Construction ---------------------------------------------------------------------------------

TSelectPanel::TSelectPanel(TComponent* owner)
    : TGroupBox(owner),
      beginWords_(std::make_unique<TStringList>()),
      finalWords_(std::make_unique<TStringList>()),
      childHints_(std::make_unique<TStringList>()),
      columnCaptionsHolder_(std::make_unique<TStringList>()) {
    // The size kept for the other layout; 353 by 45 is the one-row range size, and SwapSize trades
    // the two.
    OtherWidth = 200;
    OtherHeight = 105;
    // Calls the group box's SetBounds, bypassing the panel's own override, because the parts are
    // created only further down.
    TGroupBox::SetBounds(Left(), Top(), 353, 45);
    useVertical_ = false;
    hintWord_ = "区间选择";
    AutoChangeDateSite = true;
    DateType = TDateType::dt_NoneCare;
    DateSign = "/";
    // Two entries each: entry 0 for the one-row range and entry 1 for the vertical layouts (see
    // ShowWords).
    beginWords_->Add("起");
    beginWords_->Add("起");
    finalWords_->Add("止");
    finalWords_->Add("止");
    userChoice_ = true;
    Discard.clear();
    UseDiscard = false;
    canOpenWin_ = true;
    style_ = TSelectStyle::sp_Range;  // stored only: the first Style assignment shows the mode
    // Set before CreateParts, which hands glyph 8 to the three lookup buttons.
    glyphIndex_ = 8;
    ValueType = TValueType::vt_String;
    blankMaskText_.clear();
    sortListBox_ = false;
    sortColumn_ = 0;
    sortAscending_ = true;
    for (const std::string& hint : kDefaultChildHints) childHints_->Add(hint);
    // CreateParts must come first, since clearing the edits, linking events, hints and words all
    // dereference the parts.
    CreateParts();
    BeginEdit->SetText("");
    FinalEdit->SetText("");
    LinkEvents();
    ApplyChildHints();
    ShowWords();
    // A language pack or the code-page conversion changes the lists' lines in place: the parts
    // show them at once.
    beginWords_->SetOnChange([this] { WordsChanged(); });
    finalWords_->SetOnChange([this] { WordsChanged(); });
    // During loading the hint hook does nothing; Loaded applies the hints once the stored list is
    // complete.
    childHints_->SetOnChange([this] {
        if (!IsLoading()) ApplyChildHints();
    });
}

void TSelectPanel::WordsChanged() {
    // Also skipped while either list is empty; SetBeginWords and SetFinalWords lay out again
    // themselves once they hold at least one entry.
    if (IsLoading() || beginWords_->Count() == 0 || finalWords_->Count() == 0) return;
    ShowWords();
    LayoutPanel();
}

TSelectPanel::~TSelectPanel() = default;

void TSelectPanel::CreateParts() {
    // Parents the part, copies the panel's ShowHint at creation time, and returns the part with
    // its own type so the members keep their derived pointers.
    auto place = [this](auto* part, TWinControl* parent) {
        part->SetParent(parent);
        part->ShowHint = ShowHint;
        return part;
    };
    // Every part is owned by the panel even when RangePanel or ListPanel is its parent.
    UserChoiceBox = place(new TSelectCheckBox(this), this);
    UserChoiceBox->SetLeft(16);
    UserChoiceBox->SetCaption(hintWord_);

    RangePanel = place(new TPanel(this), this);
    RangePanel->BevelOuter = TPanelBevel::bvNone;
    RangePanel->SetCaption(" ");

    BeginLabel = place(new TLabel(this), RangePanel);
    BeginEdit = place(new TSelectMaskEdit(this), RangePanel);
    BeginEdit->SetHeight(24);
    BeginButton = place(new TF2Button(this), RangePanel);
    FinalLabel = place(new TLabel(this), RangePanel);
    FinalEdit = place(new TSelectMaskEdit(this), RangePanel);
    FinalEdit->SetHeight(BeginEdit->Height());
    FinalButton = place(new TF2Button(this), RangePanel);

    ListPanel = place(new TPanel(this), this);
    ListPanel->BevelOuter = TPanelBevel::bvNone;
    ListPanel->SetCaption(" ");
    ListButton = place(new TF2Button(this), ListPanel);
    DeleteButton = place(new TGSpeedButton(this), ListPanel);
    ClearButton = place(new TGSpeedButton(this), ListPanel);
    ListView = place(new TSelectListView(this), ListPanel);

    // The three lookup buttons are flat, 23 by 23 and use one glyph each; only the begin and final
    // buttons align themselves automatically.
    for (TF2Button* button : {BeginButton, FinalButton, ListButton}) {
        button->Flat = true;
        button->SetBounds(button->Left(), button->Top(), 23, 23);
        button->SetGlyphIndex(glyphIndex_);
        button->SetNumGlyphs(1);
        button->SetAutoAlign(button != ListButton);
    }
    DeleteButton->Flat = true;
    DeleteButton->SetBounds(0, 0, 23, 23);
    DeleteButton->SetGlyphIndex(47);
    DeleteButton->SetNumGlyphs(1);
    ClearButton->Flat = true;
    ClearButton->SetBounds(0, 0, 23, 23);
    ClearButton->SetGlyphIndex(4);
    ClearButton->SetNumGlyphs(2);

    // Report style with no built-in sort, so the row order comes from the panel's ListCompare
    // handler bound in LinkEvents.
    ListView->ViewStyle = TViewStyle::vsReport;
    ListView->MultiSelect = true;
    ListView->RowSelect = true;
    ListView->ReadOnly = true;
    ListView->ShowColumnHeaders = false;
    ListView->SetSortType(TSortType::stNone);
    ListView->HideSelection = false;
    // An empty list trivially meets the bookkeeping rules (no rows, no sub-items), so the book
    // starts valid.
    rowBookValid_ = true;
}

void TSelectPanel::LinkEvents() {
    UserChoiceBox->OnClick = TNotifyEvent::Bind(this, "UserChoiceBoxClick", &TSelectPanel::UserChoiceBoxClick);
    for (TF2Button* button : {BeginButton, FinalButton, ListButton})
        button->OnClick = TNotifyEvent::Bind(this, "LookupButtonClick", &TSelectPanel::LookupButtonClick);
    DeleteButton->OnClick = TNotifyEvent::Bind(this, "DeleteButtonClick", &TSelectPanel::DeleteButtonClick);
    ClearButton->OnClick = TNotifyEvent::Bind(this, "ClearButtonClick", &TSelectPanel::ClearButtonClick);
    ListView->OnColumnClick = TLVColumnClickEvent::Bind(this, "ListColumnClick", &TSelectPanel::ListColumnClick);
    ListView->OnCompare = TLVCompareEvent::Bind(this, "ListCompare", &TSelectPanel::ListCompare);
    ListView->OnSelectItem = TLVSelectItemEvent::Bind(this, "ListSelectItem", &TSelectPanel::ListSelectItem);
    ListView->OnChange = TLVChangeEvent::Bind(this, "ListChange", &TSelectPanel::ListChange);
    ListView->OnChanging = TLVChangingEvent::Bind(this, "ListChanging", &TSelectPanel::ListChanging);
    ListView->OnDeletion = TEvent<TObject*, TListItem*>::Bind(this, "ListDeletion", &TSelectPanel::ListDeletion);
    // Clicks of the edits and the list name them; clicks elsewhere inside name the panel.
    for (TControl* part : std::vector<TControl*>{BeginEdit, FinalEdit, ListView, BeginLabel, FinalLabel, RangePanel,
                                                 ListPanel}) {
        part->OnClick = TNotifyEvent::Bind(this, "PartClick", &TSelectPanel::PartClick);
        part->OnDblClick = TNotifyEvent::Bind(this, "PartDblClick", &TSelectPanel::PartDblClick);
    }
    // Key events keep the part itself as sender, whichever part it is, unlike clicks.
    for (TWinControl* part : std::vector<TWinControl*>{UserChoiceBox, BeginEdit, FinalEdit, ListView}) {
        part->OnKeyDown = TKeyEvent::Bind(this, "PartKeyDown", &TSelectPanel::PartKeyDown);
        part->OnKeyUp = TKeyEvent::Bind(this, "PartKeyUp", &TSelectPanel::PartKeyUp);
        part->OnKeyPress = TKeyPressEvent::Bind(this, "PartKeyPress", &TSelectPanel::PartKeyPress);
    }
}

void TSelectPanel::Loaded() {
    // Base loading runs first; the hooks were silent during loading, so words and hints are shown
    // here.
    TGroupBox::Loaded();
    // A stored form fills the word and hint lists in place.
    ShowWords();
    ApplyChildHints();
    // Columns are rebuilt only when the stored holder has captions that differ from the current
    // columns.
    if (columnCaptionsHolder_->Count() > 0 && ToVector(*columnCaptionsHolder_) != ColumnCaptions())
        SetColumnCaptions(ToVector(*columnCaptionsHolder_));
    // A stored form that never assigned Style still needs the visibility of the style set in the
    // constructor.
    if (!styleAssigned_) ApplyModeVisibility(style_);
    LayoutPanel();
}

TStringList* TSelectPanel::ColumnCaptionsHolder() const {
    // Outside loading, the getter refills the holder from the real columns, so a writer stores the
    // current captions; during loading it is handed over unchanged for the reader to fill.
    if (!IsLoading()) {
        columnCaptionsHolder_->Clear();
        for (const std::string& caption : ColumnCaptions()) columnCaptionsHolder_->Add(caption);
    }
    return columnCaptionsHolder_.get();
}

// --- Style and mode -------------------------------------------------------------------------------

bool TSelectPanel::IsRangeMode() const {
    return style_ == TSelectStyle::sp_Range || (style_ == TSelectStyle::sp_UserChoice && UserChoiceBox->Checked());
}

// A loading parent counts as well, so stored bounds are never swapped while the form is read.
bool TSelectPanel::LoadingHere() const { return IsLoading() || (Parent() && Parent()->IsLoading()); }

void TSelectPanel::ApplyModeVisibility(TSelectStyle style) {
    UserChoiceBox->SetVisible(style == TSelectStyle::sp_UserChoice);
    const bool range =
        style == TSelectStyle::sp_Range || (UserChoiceBox->Visible() && UserChoiceBox->Checked());
    RangePanel->SetVisible(range);
    ListPanel->SetVisible(!range);
}

void TSelectPanel::SwapSize() {
    // Example: a 353 by 45 range panel with OtherWidth 200 and OtherHeight 105 becomes 200 by 105,
    // and 353 and 45 are kept for the way back.
    const int width = Width(), height = Height();
    TGroupBox::SetBounds(Left(), Top(), OtherWidth, OtherHeight);
    OtherWidth = width;
    OtherHeight = height;
}

void TSelectPanel::SetStyle(TSelectStyle value) {
    bool accept = true;
    TSelectStyle newStyle = value;
    // The handler may replace newStyle or refuse; a refusal leaves visibility, size and
    // styleAssigned_ as they were.
    OnStyleChanging(this, style_, newStyle, accept);
    if (!accept) return;
    styleAssigned_ = true;
    ApplyModeVisibility(newStyle);
    // Only crossings to or from sp_Range swap the size, e.g. sp_Range to sp_Discrete, but not
    // sp_Discrete to sp_UserChoice; a vertical range or loading keeps the size.
    if (newStyle != style_ && (newStyle == TSelectStyle::sp_Range || style_ == TSelectStyle::sp_Range) &&
        !useVertical_ && !LoadingHere())
        SwapSize();
    const TSelectStyle oldStyle = style_;
    // The layout of the new style, while Style still reads the old one.
    style_ = newStyle;
    ShowWords();
    LayoutPanel();
    style_ = oldStyle;
    OnStyleChange(this, oldStyle, newStyle);
    style_ = newStyle;
}

void TSelectPanel::ModeSwitched() {
    // Stores the tick as UserChoice, lays out again, updates which panel is visible, then raises
    // OnTypeClick.
    userChoice_ = UserChoiceBox->Checked();
    LayoutPanel();
    ApplyModeVisibility(style_);
    OnTypeClick(this);
}

void TSelectPanel::SetUserChoice(bool value) {
    // On other styles the call is ignored and UserChoice keeps its value.
    if (style_ != TSelectStyle::sp_UserChoice) return;
    // The box's clicks are held back around SetChecked, and ModeSwitched is called directly
    // instead.
    UserChoiceBox->DisableClicks();
    UserChoiceBox->SetChecked(value);
    UserChoiceBox->EnableClicks();
    ModeSwitched();
}

void TSelectPanel::UserChoiceBoxClick(TObject*) {
    if (style_ == TSelectStyle::sp_UserChoice) ModeSwitched();
}

// --- Texts of the parts -----------------------------------------------------------------------------

void TSelectPanel::SetHintWord(const std::string& value) {
    UserChoiceBox->SetCaption(value);
    SizeUserChoiceBox();
    hintWord_ = value;
}

void TSelectPanel::SetBeginWords(const std::vector<std::string>& words) {
    beginWords_->Clear();
    // At most two entries are kept; an empty vector leaves the list empty and the labels as they
    // were.
    for (size_t i = 0; i < words.size() && i < 2; ++i) beginWords_->Add(words[i]);
    if (beginWords_->Count() == 0) return;
    ShowWords();
    LayoutPanel();
}

void TSelectPanel::SetFinalWords(const std::vector<std::string>& words) {
    finalWords_->Clear();
    for (size_t i = 0; i < words.size() && i < 2; ++i) finalWords_->Add(words[i]);
    if (finalWords_->Count() == 0) return;
    ShowWords();
    LayoutPanel();
}

// Entry 1 labels the vertical layouts; a list with one entry labels both, an empty one nothing.
void TSelectPanel::ShowWords() {
    // Only the one-row range is not vertical; a discrete panel counts as one-row too.
    const bool vertical = style_ == TSelectStyle::sp_UserChoice || (style_ == TSelectStyle::sp_Range && useVertical_);
    auto word = [vertical](const TStringList& words) {
        if (words.Count() == 0) return std::string();
        return vertical && words.Count() > 1 ? words[1] : words[0];
    };
    BeginLabel->SetCaption(word(*beginWords_));
    FinalLabel->SetCaption(word(*finalWords_));
}

void TSelectPanel::SetChildHints(const std::vector<std::string>& hints) {
    childHints_->Clear();
    // Every hint is stored, but only the first nine reach parts; with fewer, the remaining parts
    // keep their hints.
    for (const std::string& hint : hints) childHints_->Add(hint);
    ApplyChildHints();
}

void TSelectPanel::ApplyChildHints() {
    TControl* const parts[] = {UserChoiceBox, BeginEdit,  BeginButton,  FinalEdit,  FinalButton,
                               ListView,      ListButton, DeleteButton, ClearButton};
    for (int i = 0; i < 9 && i < childHints_->Count(); ++i) parts[i]->Hint = (*childHints_)[i];
}

// --- Range ----------------------------------------------------------------------------------------

void TSelectPanel::SetEditMask(const std::string& mask) {
    // The mask is recorded before anything that may throw.
    editMask_ = mask;
    const std::string kept = BeginEdit->Text();
    BeginEdit->SuppressChange = true;
    try {
        // The text is cleared before the mask is set so that the empty edit shows the mask's blank
        // form, which becomes BlankMaskText; only the begin edit's text is put back afterwards.
        BeginEdit->SetText("");
        BeginEdit->SetEditMask(mask);
        FinalEdit->SetEditMask(mask);
        blankMaskText_ = mask.empty() ? std::string() : BeginEdit->Text();
        BeginEdit->SetText(kept);
    } catch (...) {
        // If anything throws, the flag is cleared so the edit does not stay silent, and the error
        // goes on to the caller.
        BeginEdit->SuppressChange = false;
        throw;
    }
    BeginEdit->SuppressChange = false;
}

// --- Buttons ----------------------------------------------------------------------------------------

void TSelectPanel::SetCanOpenWin(bool value) {
    if (value == canOpenWin_) return;
    canOpenWin_ = value;
    ListButton->SetVisible(value);
    BeginButton->SetVisible(value);
    FinalButton->SetVisible(value);
    LayoutPanel();
}

void TSelectPanel::SetGlyphIndex(int value) {
    if (value == glyphIndex_) return;
    try {
        // The other two buttons copy the index BeginButton reports back, so all three show the
        // same glyph.
        BeginButton->SetGlyphIndex(value);
        FinalButton->SetGlyphIndex(BeginButton->GlyphIndex());
        ListButton->SetGlyphIndex(BeginButton->GlyphIndex());
        glyphIndex_ = value;
    } catch (...) {
        // On a failure all three fall back to glyph 0, any error from that is swallowed, and
        // GlyphIndex keeps its old value.
        for (TF2Button* button : {BeginButton, FinalButton, ListButton}) {
            try {
                button->SetGlyphIndex(0);
            } catch (...) {
            }
        }
    }
}

void TSelectPanel::SetUseVertical(bool value) {
    // Only a range panel can change orientation; on other styles the call is ignored.
    if (value == useVertical_ || style_ != TSelectStyle::sp_Range) return;
    useVertical_ = value;
    if (!LoadingHere()) SwapSize();
    ShowWords();
    LayoutPanel();
}

void TSelectPanel::LookupButtonClick(TObject* sender) {
    // The button picks its target: begin edit, final edit, or the list for ListButton.
    TWinControl* target = sender == BeginButton   ? static_cast<TWinControl*>(BeginEdit)
                          : sender == FinalButton ? static_cast<TWinControl*>(FinalEdit)
                                                  : static_cast<TWinControl*>(ListView);
    if (target->CanFocus()) target->SetFocus();
    // The owning form receives the quick-pick request with the target control as the message
    // parameter; without a form only OnOpenWinClick is raised.
    if (TCustomForm* form = OwningForm(*this))
        Application().SendMessage(form->Handle(), kQuickPickMessage, 0, reinterpret_cast<std::intptr_t>(target));
    OnOpenWinClick(this, target);
}

// Only the list's three buttons; the range's lookup buttons are not included.
std::vector<TControl*> TSelectPanel::DisabledImageButtons() const { return {ListButton, DeleteButton, ClearButton}; }

// --- Focus and enabling -------------------------------------------------------------------------------

void TSelectPanel::SetFocus() {
    TGroupBox::SetFocus();
    // In list mode the focus moves on from the frame to the list when the list can take it.
    if (!IsRangeMode() && ListView->CanFocus()) ListView->SetFocus();
}

void TSelectPanel::SetEnabled(bool value) {
    TGroupBox::SetEnabled(value);
    enabledCopy_ = value;
    // enabledCopy_ records the last value given, and EnableTree sets every part at every depth.
    EnableTree(*this, value);
}

void TSelectPanel::DoExit() {
    // The range is put in order before the group box raises OnExit, so handlers see the ordered
    // ends.
    OrderRange();
    TGroupBox::DoExit();
}

// --- Events of the parts, passed on ---------------------------------------------------------------------

void TSelectPanel::PartClick(TObject* sender) {
    // The edits and the list report themselves as sender; labels and inner panels report the
    // panel.
    const bool named = sender == BeginEdit || sender == FinalEdit || sender == ListView;
    OnClick(named ? sender : this);
}

void TSelectPanel::PartDblClick(TObject* sender) {
    const bool named = sender == BeginEdit || sender == FinalEdit || sender == ListView;
    OnDblClick(named ? sender : this);
}

// The key is passed by reference, so the panel's handler can change or cancel the keystroke for
// the part.
void TSelectPanel::PartKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift) { OnKeyDown(sender, key, shift); }
void TSelectPanel::PartKeyUp(TObject* sender, std::uint16_t& key, TShiftState shift) { OnKeyUp(sender, key, shift); }
void TSelectPanel::PartKeyPress(TObject* sender, char& key) { OnKeyPress(sender, key); }

}  // namespace znp
