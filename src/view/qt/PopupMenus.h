// Pop-up menus of the model shown as Qt menus where the model opens them.
#pragma once

namespace znp {
class TPopupMenu;
}

namespace znp::view {

// The Qt desktop's PopupShown (QtDesktop.h): the menu opens under the component it was opened for
// (or at the point the model gave), its items' captions, enabling, visibility and checks as the
// model has them; a chosen item is clicked in the model. A menu of a form without a window stays
// headless.
void ShowPopupMenu(TPopupMenu& menu);

// A context menu asked for with the mouse opens where the mouse was: the view sets the point
// while the model handles the request (and clears it with a null point afterwards).
void SetContextPoint(int x, int y, bool set);

}  // namespace znp::view
