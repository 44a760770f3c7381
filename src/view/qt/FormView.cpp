/*
 * Mirrors one model form as a tree of Qt widgets, one adapter per control, and routes what the
 * user does back into the model. Construction builds the tree, lays out aligned children and adds
 * the view to a global list used by FlushAll. Outside a user action, a model notification is
 * applied at once. Inside one (dispatchDepth_ > 0) it waits in pending_ until the outermost
 * Dispatch ends; Flush then applies it, builds new children, refreshes state and hints, and puts
 * Qt's focus where the model's focus is. An event filter on each control's widgets turns keys,
 * text, clicks, menus, resizes and close requests into model calls through Dispatch.
 */
#include "view/qt/FormView.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>

#include "platform/Application.h"
#include "platform/ComCtrls.h"
#include "platform/Spin.h"
#include "platform/StdCtrls.h"
#include "platform/SystemLog.h"
#include "view/qt/KeyMap.h"
#include "view/qt/PopupMenus.h"
#include "view/qt/ViewText.h"

namespace znp::view {

namespace {

std::vector<FormView*>& Views() {
    static std::vector<FormView*> views;
    return views;
}

}  // namespace

const std::vector<FormView*>& FormView::LiveViews() { return Views(); }

// Alignment runs after BuildTree because SetBounds notifies the view, and ApplyChange needs the
// adapters to exist already.
FormView::FormView(TCustomForm& form, ViewOptions options) : form_(&form), options_(std::move(options)) {
    Views().push_back(this);
    BuildTree(form, nullptr, nullptr);
    // The form was built with a null parent host, so its widget is the top-level window.
    window_ = WidgetOf(&form);
    // The window lays out what the stored forms align, as the platform's windows do.
    std::function<void(TControl&)> alignAll = [&](TControl& c) {
        if (auto* w = dynamic_cast<TWinControl*>(&c)) {
            Realign(*w);
            for (TControl* child : w->ChildControls()) alignAll(*child);
        }
    };
    alignAll(form);
    for (auto& [control, adapter] : adapters_) adapter->ApplyState();
    connect(qApp, &QApplication::focusChanged, this, &FormView::OnFocusChanged);
}

FormView::~FormView() {
    // The view leaves the global list first, so a FlushAll during teardown cannot reach it.
    Views().erase(std::remove(Views().begin(), Views().end(), this), Views().end());
    // Detaching stops notifications to a freed view. The const_cast is needed because the map keys
    // are const TControl*.
    for (auto& [control, adapter] : adapters_) const_cast<TControl*>(control)->DetachObserver(this);
    // Adapters go before the window, so their destructors silence widgets that still exist;
    // deleting the root then deletes every child widget.
    adapters_.clear();
    if (window_) delete window_.data();
}

QWidget* FormView::WidgetOf(const TControl* control) const {
    auto it = adapters_.find(control);
    return it == adapters_.end() ? nullptr : it->second->Widget();
}

ControlAdapter* FormView::AdapterOf(const TControl* control) const {
    auto it = adapters_.find(control);
    return it == adapters_.end() ? nullptr : it->second.get();
}

TControl* FormView::ControlOf(const QWidget* widget) const {
    // Walks up the parents, so a widget with no entry of its own (for example one inside a
    // control's widget) resolves to the nearest control that owns an ancestor.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        auto it = controlsByWidget_.find(w);
        if (it != controlsByWidget_.end()) return it->second;
    }
    return nullptr;
}

void FormView::BuildTree(TControl& control, QWidget* parentHost, ControlAdapter* parentAdapter) {
    std::unique_ptr<ControlAdapter> adapter = CreateAdapter(*this, control);
    if (!adapter) {
        // placeholders_ records each class drawn without an adapter, once per control.
        placeholders_.push_back(control.ClassName());
        SystemLog("view: no adapter for class " + control.ClassName() + " (" + control.Name() +
                  "); drawn as a placeholder");
        adapter = CreatePlaceholder(*this, control);
    }
    ControlAdapter* raw = adapter.get();
    QWidget* widget = raw->Build(parentHost);
    adapters_[&control] = std::move(adapter);
    // The outer widget and each focus widget map to the control; Forget later removes every entry
    // that names it.
    controlsByWidget_[widget] = &control;
    for (QWidget* w : raw->FocusWidgets()) {
        if (!w) continue;
        controlsByWidget_[w] = &control;
        w->installEventFilter(this);
    }
    // The outer widget needs the filter too when it is not the first focus widget. For the form,
    // that is how resize, close and activation events reach eventFilter.
    if (widget != raw->FocusWidgets().value(0)) widget->installEventFilter(this);
    control.AttachObserver(this);
    // ChildBuilt runs before ApplyAll, so a page control has taken a sheet as a tab before the
    // sheet's aspects are shown.
    if (parentAdapter) parentAdapter->ChildBuilt(*raw);
    raw->ApplyAll();
    // Children are built after their parent is fully applied, inside the parent's ChildHost.
    if (auto* win = dynamic_cast<TWinControl*>(&control))
        for (TControl* child : win->ChildControls()) BuildTree(*child, raw->ChildHost(), raw);
}

// Builds only the children that have no adapter yet and recurses into existing ones to find new
// grandchildren. A new container is aligned once it is built. Nothing is removed here; removal
// comes through ControlDestroying.
void FormView::SyncChildren(TWinControl& parent) {
    ControlAdapter* adapter = AdapterOf(&parent);
    if (!adapter) return;
    for (TControl* child : parent.ChildControls()) {
        if (!AdapterOf(child)) {
            BuildTree(*child, adapter->ChildHost(), adapter);
            if (auto* w = dynamic_cast<TWinControl*>(child)) Realign(*w);
        } else if (auto* w = dynamic_cast<TWinControl*>(child)) {
            SyncChildren(*w);
        }
    }
}

void FormView::Forget(TControl& control) {
    auto it = adapters_.find(&control);
    if (it == adapters_.end()) return;
    std::unique_ptr<ControlAdapter> adapter = std::move(it->second);
    adapters_.erase(it);
    for (auto w = controlsByWidget_.begin(); w != controlsByWidget_.end();)
        w = w->second == &control ? controlsByWidget_.erase(w) : std::next(w);
    if (QWidget* widget = adapter->Widget()) {
        // The widget may be the one whose event is being handled: it goes when the event is over.
        // Hiding it moves Qt's focus; that move is the view's, not the user's, and must not reach
        // a model that may be half destroyed (a form frees its children in its destructor).
        const bool syncing = syncingFocus_;
        syncingFocus_ = true;
        widget->hide();
        syncingFocus_ = syncing;
        // deleteLater defers the deletion to the event loop, so a widget whose own event is still
        // being handled is not freed under it.
        widget->deleteLater();
    }
}

// Nested Dispatch calls only move the counter: with depth 1 -> 2 -> 1 -> 0, only the last step
// runs the model's messages and Flush. Only exceptions derived from std::exception are caught and
// shown.
void FormView::Dispatch(const std::function<void()>& action) {
    ++dispatchDepth_;
    try {
        action();
    } catch (const std::exception& e) {
        // What the model raises in an event handler is shown, as the platform's application does.
        MessageBoxRequest box;
        box.Text = e.what();
        box.Type = TMsgDlgType::mtError;
        Application().Dialogs().ShowMessageBox(box);
    }
    --dispatchDepth_;
    if (dispatchDepth_ == 0) {
        // Posted messages (release of a closed form, quick-pick requests) are the model's own queue.
        Application().ProcessMessages();
        Flush();
    }
}

void FormView::Flush() {
    if (destroyed_) return;
    // The batch is swapped out, so changes queued while it is applied land in a fresh pending_ and
    // the loop runs again until nothing is left.
    while (!pending_.empty()) {
        std::vector<std::pair<TControl*, TViewAspect>> batch;
        batch.swap(pending_);
        for (auto& [control, aspect] : batch) {
            // Checked before each entry, because ControlDestroying for the form sets destroyed_
            // and clears the maps.
            if (destroyed_) return;
            ApplyChange(*control, aspect);
        }
    }
    if (destroyed_) return;
    SyncChildren(*form_);
    for (auto& [control, adapter] : adapters_) {
        adapter->ApplyState();
        adapter->ApplyHint();
    }
    SyncFocus();
}

void FormView::FlushAll() {
    // A copy is iterated because flushing can create or destroy views, which changes Views()
    // during the loop.
    const std::vector<FormView*> views = Views();
    for (FormView* view : views) view->Flush();
}

void FormView::ControlChanged(TControl& control, TViewAspect aspect) {
    if (destroyed_) return;
    if (dispatchDepth_ > 0) {
        // Inside a user action the change waits, so the model's handler finishes before anything
        // is drawn.
        pending_.emplace_back(&control, aspect);
        return;
    }
    ApplyChange(control, aspect);
}

void FormView::ApplyChange(TControl& control, TViewAspect aspect) {
    ControlAdapter* adapter = AdapterOf(&control);
    if (!adapter) return;
    // The whole subtree is forgotten, children first, then rebuilt under the new parent by
    // SyncChildren. A control left with no parent stays unbuilt.
    if (aspect == TViewAspect::Parent) {
        // Moved to another parent: built again under it.
        control.DetachObserver(this);
        std::function<void(TControl&)> forgetTree = [&](TControl& c) {
            if (auto* w = dynamic_cast<TWinControl*>(&c))
                for (TControl* child : w->ChildControls()) forgetTree(*child);
            c.DetachObserver(this);
            Forget(c);
        };
        forgetTree(control);
        if (control.Parent()) SyncChildren(*control.Parent());
        return;
    }
    adapter->Apply(aspect);
    adapter->ApplyState();
    if (auto* w = dynamic_cast<TWinControl*>(&control)) {
        // New bounds or visibility of a container realign its children; new items may bring new
        // children. New bounds of an aligned control realign its siblings through the parent.
        if (aspect == TViewAspect::Bounds || aspect == TViewAspect::Visible) Realign(*w);
        if (aspect == TViewAspect::Items) SyncChildren(*w);
        if (aspect == TViewAspect::Bounds && control.Parent()) {
            if (control.Align != TAlign::alNone) Realign(*control.Parent());
        }
    }
}

void FormView::ControlDestroying(TControl& control) {
    // Pending entries for the control are dropped first, so a later Flush never touches a freed
    // control.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](auto& p) { return p.first == &control; }),
                   pending_.end());
    // When the form goes, the view shuts down for good: every other control is detached, the
    // window is hidden and deleted later, and both maps are emptied.
    if (&control == form_) {
        destroyed_ = true;
        pending_.clear();
        for (auto& [c, adapter] : adapters_)
            if (c != &control) const_cast<TControl*>(c)->DetachObserver(this);
        if (window_) {
            window_->hide();
            window_->deleteLater();
        }
        adapters_.clear();
        controlsByWidget_.clear();
        return;
    }
    Forget(control);
}

// Top controls stack downwards in order of their current Top, bottom ones upwards, then left and
// right take the remaining band, and client controls fill what is left. On a 300x200 parent with
// top height 30, bottom height 20, left width 50 and a client, the bounds are (0,0,300,30),
// (0,180,300,20), (0,30,50,150) and (50,30,250,150).
void FormView::Realign(TWinControl& parent) {
    if (dynamic_cast<TPageControl*>(&parent)) return;  // sheets are placed by the tab widget
    std::vector<TControl*> aligned;
    for (TControl* c : parent.ChildControls())
        if (c->Align != TAlign::alNone && c->Visible() && !dynamic_cast<TTabSheet*>(c)) aligned.push_back(c);
    if (aligned.empty()) return;
    // realigning_ counts nested calls: SetBounds notifies, ApplyChange may realign again, and past
    // 16 levels the call returns without moving anything.
    if (++realigning_ > 16) {  // bounds that keep changing each other are left as they are
        --realigning_;
        return;
    }
    int left = 0, top = 0, right = parent.Width(), bottom = parent.Height();
    auto pass = [&](TAlign align, auto less) {
        std::vector<TControl*> these;
        for (TControl* c : aligned)
            if (c->Align == align) these.push_back(c);
        std::stable_sort(these.begin(), these.end(), less);
        for (TControl* c : these) {
            switch (align) {
                // std::max(0, ...) keeps widths and heights from going negative when the aligned
                // controls take more room than the parent has.
                case TAlign::alTop: c->SetBounds(left, top, std::max(0, right - left), c->Height()); top += c->Height(); break;
                case TAlign::alBottom:
                    c->SetBounds(left, bottom - c->Height(), std::max(0, right - left), c->Height());
                    bottom -= c->Height();
                    break;
                case TAlign::alLeft: c->SetBounds(left, top, c->Width(), std::max(0, bottom - top)); left += c->Width(); break;
                case TAlign::alRight:
                    c->SetBounds(right - c->Width(), top, c->Width(), std::max(0, bottom - top));
                    right -= c->Width();
                    break;
                case TAlign::alClient:
                    c->SetBounds(left, top, std::max(0, right - left), std::max(0, bottom - top));
                    break;
                default: break;
            }
        }
    };
    pass(TAlign::alTop, [](TControl* a, TControl* b) { return a->Top() < b->Top(); });
    pass(TAlign::alBottom, [](TControl* a, TControl* b) { return a->Top() > b->Top(); });
    pass(TAlign::alLeft, [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
    pass(TAlign::alRight, [](TControl* a, TControl* b) { return a->Left() > b->Left(); });
    // A comparator that is always false keeps ChildControls order, and every client control gets
    // the same remaining rectangle.
    pass(TAlign::alClient, [](TControl*, TControl*) { return false; });
    --realigning_;
}

void FormView::SyncFocus() {
    // syncingFocus_ also guards against re-entry: setFocus below raises focusChanged, which must
    // not be sent back to the model as the user's move.
    if (destroyed_ || !window_ || syncingFocus_) return;
    TWinControl* active = form_->ActiveControl();
    ControlAdapter* adapter = AdapterOf(active);
    if (!adapter || !adapter->Widget() || !adapter->Widget()->isVisible()) return;
    const QList<QWidget*> mine = adapter->FocusWidgets();
    if (mine.contains(QApplication::focusWidget())) return;
    // Focus is not pushed into an inactive window; WindowActivate later schedules another
    // SyncFocus.
    if (!window_->isActiveWindow()) return;
    syncingFocus_ = true;
    adapter->Widget()->setFocus(Qt::OtherFocusReason);
    syncingFocus_ = false;
}

void FormView::OnFocusChanged(QWidget* old, QWidget* now) {
    (void)old;
    // Moves during a dispatch are the model's own doing, and moves while syncing are the view's,
    // so neither is reported. A move into another window belongs to that window's view.
    if (destroyed_ || syncingFocus_ || dispatchDepth_ > 0 || !now) return;
    if (now->window() != window_) return;
    if (activating_) {
        activating_ = false;
        // The zero timer runs SyncFocus once Qt has finished activating the window, so the model's
        // focus replaces the widget Qt picked.
        QTimer::singleShot(0, this, [this] { SyncFocus(); });
        return;
    }
    TControl* control = ControlOf(now);
    auto* win = dynamic_cast<TWinControl*>(control);
    if (!win || win == form_ || form_->ActiveControl() == win) return;
    UserFocus(*win);
}

void FormView::UserFocus(TControl& control) {
    Dispatch([&] {
        auto* win = dynamic_cast<TWinControl*>(&control);
        // The conditions are checked again inside the action, because the model may have changed
        // between the event and the dispatch.
        if (win && win != form_ && win->CanFocus() && form_->ActiveControl() != win) form_->FocusControl(win);
    });
}

void FormView::UserClick(TControl& control) {
    Dispatch([&] {
        auto* win = dynamic_cast<TWinControl*>(&control);
        // A click on a tab stop focuses the control first, as the platform does.
        if (win && win->TabStop && win->CanFocus() && form_->ActiveControl() != win) {
            form_->FocusControl(win);
            // An exit check that kept the focus where it was swallows the click.
            if (form_->ActiveControl() != win) return;
        }
        // A disabled control does not receive the click.
        if (!control.Enabled()) return;
        control.Click();
    });
}

void FormView::UserKey(std::uint16_t key, TShiftState shift) {
    Dispatch([&] { form_->PressKey(key, shift); });
}

void FormView::UserKeystroke(std::uint16_t key, TShiftState shift, char ch) {
    Dispatch([&] { form_->Keystroke(key, shift, ch); });
}

void FormView::UserType(const std::string& bytes) {
    Dispatch([&] {
        // Each byte is sent alone, so a character that takes several bytes in the code page
        // arrives as consecutive TypeChar calls.
        for (char c : bytes) form_->TypeChar(c);
    });
}

void FormView::UserResize(int width, int height) {
    // A size equal to the model's is not sent back.
    if (width == form_->Width() && height == form_->Height()) return;
    Dispatch([&] { form_->SetBounds(form_->Left(), form_->Top(), width, height); });
}

bool FormView::eventFilter(QObject* watched, QEvent* event) {
    if (destroyed_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    // Returning true consumes the event, so the widget never changes its own state; the model's
    // notifications redraw it.
    switch (event->type()) {
        case QEvent::KeyPress: {
            TControl* control = ControlOf(widget);
            if (!control) return false;
            auto* key = static_cast<QKeyEvent*>(event);
            // A key aimed at a control that is not active gives it the model's focus first.
            if (auto* win = dynamic_cast<TWinControl*>(control); win && win != form_ && form_->ActiveControl() != win)
                UserFocus(*win);
            const TShiftState shift = ShiftOf(key->modifiers());
            if (const std::uint16_t vk = VirtualKey(key->key())) {
                // The key goes down, then the character the system makes of it is typed
                // (Backspace, Enter and Esc have one), as on the platform.
                UserKeystroke(vk, shift, CharOfKey(key->key()));
                return true;
            }
            if (shift & (ssCtrl | ssAlt)) {
                const int k = key->key();
                if ((shift & ssCtrl) && !(shift & ssAlt)) {
                    // The clipboard is the window's: copy takes the selection the edit shows
                    // (which is the model's), paste types the text, cut copies and deletes.
                    if (k == Qt::Key_C || k == Qt::Key_Insert) return false;
                    if (k == Qt::Key_V) {
                        // Paste is typed into the model as code-page bytes; the widget's own paste
                        // never runs.
                        UserType(FromQt(QApplication::clipboard()->text(), CodePage()));
                        return true;
                    }
                    if (k == Qt::Key_X) {
                        if (auto* line = qobject_cast<QLineEdit*>(widget); line && line->hasSelectedText()) {
                            QApplication::clipboard()->setText(line->selectedText());
                            // Delete removes the model's selection. The key is consumed even with
                            // nothing selected, so Qt's cut never runs.
                            UserKeystroke(VK_DELETE, 0, 0);
                        }
                        return true;
                    }
                }
                if (k >= Qt::Key_A && k <= Qt::Key_Z) {
                    const auto letter = static_cast<std::uint16_t>('A' + (k - Qt::Key_A));
                    // With Ctrl alone a letter also types a control character: Ctrl+A gives letter
                    // 0x41, and 0x41 - 0x40 = 1. Combinations with Alt type '\0'.
                    UserKeystroke(letter, shift, (shift & ssCtrl) && !(shift & ssAlt) ? static_cast<char>(letter - 0x40) : '\0');
                    return true;
                }
                // Any other key with Ctrl or Alt is consumed only if Qt produced text for it.
                return !key->text().isEmpty();
            }
            // A plain key without a virtual key types its text and is always consumed, even when
            // there is none.
            if (!key->text().isEmpty()) UserType(FromQt(key->text(), CodePage()));
            return true;
        }
        case QEvent::InputMethod: {
            auto* im = static_cast<QInputMethodEvent*>(event);
            // Only committed input-method text is typed; composition in progress is left to the
            // widget.
            if (!im->commitString().isEmpty() && ControlOf(widget)) {
                UserType(FromQt(im->commitString(), CodePage()));
                return true;
            }
            return false;
        }
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A click that gives the control the focus (Qt moves the focus before the press
            // arrives): see the release.
            entering_ = reason == Qt::MouseFocusReason ? ControlOf(widget) : nullptr;
            // The focus Qt gives the first widget of a window that becomes active is not the
            // user's: the model's focus is shown instead (focusChanged follows this event).
            activating_ = reason == Qt::ActiveWindowFocusReason;
            return false;
        }
        case QEvent::MouseButtonRelease: {
            // A click into an edit puts the model's caret (and selection) where Qt put it; the
            // click that enters a spin edit keeps the whole number selected, so a typed number
            // (a sign first) replaces it.
            auto* line = qobject_cast<QLineEdit*>(widget);
            // Qt counts positions in UTF-16 units, the model in bytes of the view's code page, so
            // the text before the caret and the selected text are converted and measured. With a
            // code page that takes two bytes per CJK character, a caret after "a" and one such
            // character sits at byte 3.
            auto* edit = dynamic_cast<TCustomEdit*>(ControlOf(widget));
            const bool entering = entering_ == edit;
            entering_ = nullptr;
            if (!line || !edit || form_->ActiveControl() != edit) return false;
            // ApplyAll shows the model's text and selection again in place of the caret Qt put
            // down.
            if (entering && dynamic_cast<TSpinEdit*>(edit) && edit->AutoSelect && !line->hasSelectedText()) {
                ControlAdapter* adapter = AdapterOf(edit);
                if (adapter) adapter->ApplyAll();
                return false;
            }
            const QString text = line->text();
            const int from = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            const int length = line->hasSelectedText() ? static_cast<int>(line->selectedText().size()) : 0;
            const int start = static_cast<int>(FromQt(text.left(from), CodePage()).size());
            const int bytes = static_cast<int>(FromQt(text.mid(from, length), CodePage()).size());
            Dispatch([&] { edit->ClickAt(start, bytes); });
            return false;
        }
        case QEvent::ContextMenu: {
            // The control's pop-up menu (or its parent's) opens where the mouse is; controls
            // without one show none (Qt's own edit menu would change the text behind the model).
            TControl* control = ControlOf(widget);
            if (!control) return false;
            auto* context = static_cast<QContextMenuEvent*>(event);
            const QPoint at = context->globalPos();
            // The first control up the parent chain that has a pop-up menu opens it. The event is
            // consumed either way, so Qt's own menu never appears.
            for (TControl* c = control; c; c = c->Parent()) {
                if (!c->PopupMenu) continue;
                // The context point is set only while the pop-up is dispatched and is reset right
                // after it.
                SetContextPoint(at.x(), at.y(), true);
                Dispatch([&] { c->ContextPopup(at.x(), at.y()); });
                SetContextPoint(0, 0, false);
                break;
            }
            return true;
        }
        case QEvent::WindowActivate:
            // The focus the model keeps shows once the window has the keyboard (a window shown
            // before the desktop activated it had no focus widget yet).
            if (widget == window_) QTimer::singleShot(0, this, [this] { SyncFocus(); });
            return false;
        case QEvent::Resize:
            // Only resizes from the window system are sent on; a setGeometry that shows the
            // model's bounds is not spontaneous, so it is not echoed back.
            if (widget == window_ && event->spontaneous()) {
                auto* r = static_cast<QResizeEvent*>(event);
                UserResize(r->size().width(), r->size().height());
            }
            return false;
        case QEvent::Close:
            if (widget == window_) {
                // The model decides: its close query and close action run first.
                Dispatch([&] { form_->Close(); });
                // Ignoring the event keeps the window open; if the model closes the form,
                // ControlDestroying hides the window and deletes it later.
                event->ignore();
                return true;
            }
            return false;
        default: return false;
    }
}

}  // namespace znp::view
