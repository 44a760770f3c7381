#include "view/qt/FormWindows.h"

#include <QCoreApplication>
#include <memory>
#include <vector>

#include "view/qt/FormView.h"

namespace znp::view {

namespace {

// Kept for the life of the process: the windows go with their forms.
std::vector<std::unique_ptr<FormView>>& OpenedViews() {
    static auto* views = new std::vector<std::unique_ptr<FormView>>();
    return *views;
}

}  // namespace

FormView* ViewOfForm(const TCustomForm* form) {
    for (FormView* view : FormView::LiveViews())
        if (form && view->Form() == form) return view;
    return nullptr;
}

void OpenFormWindow(TCustomForm& form, const std::string& codePage) {
    auto& views = OpenedViews();
    std::erase_if(views, [](const std::unique_ptr<FormView>& v) { return v->Destroyed(); });
    if (ViewOfForm(&form)) return;
    views.push_back(std::make_unique<FormView>(form, ViewOptions{codePage}));
    // The model usually goes on working without an event loop: the window is drawn now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace znp::view
