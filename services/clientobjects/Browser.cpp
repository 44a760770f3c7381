/*
 * Gives the browser object its window properties and a Navigate method, all on the shared state of
 * one Browser. Navigate stores the address in location_, which LocationURL reads back, and prints
 * it. Only when Visible was set true and a display is named does it also start the desktop's
 * opener on the address, so Visible must be set before Navigate for a page to be shown.
 */
#include <iostream>

#include "ClientObjects.h"
#include "Desktop.h"
#include "platform/SysUtils.h"

namespace znp::clientobjects {


Browser::Browser() {
    // Apart from Visible, which Navigate reads, these values are only stored and handed back.
    Property("Visible", [this] { return Variant(visible_); }, [this](const Variant& v) { visible_ = v.AsBoolean(); });
    Property("left", [this] { return Variant(left_); }, [this](const Variant& v) { left_ = v.AsInteger(); });
    Property("top", [this] { return Variant(top_); }, [this](const Variant& v) { top_ = v.AsInteger(); });
    Property("height", [this] { return Variant(height_); }, [this](const Variant& v) { height_ = v.AsInteger(); });
    Property("width", [this] { return Variant(width_); }, [this](const Variant& v) { width_ = v.AsInteger(); });
    Property("menubar", [this] { return Variant(menubar_); }, [this](const Variant& v) { menubar_ = v.AsInteger(); });
    Property("toolbar", [this] { return Variant(toolbar_); }, [this](const Variant& v) { toolbar_ = v.AsInteger(); });
    Property("addressbar", [this] { return Variant(addressbar_); },
             [this](const Variant& v) { addressbar_ = v.AsBoolean(); });
    // There is no setter: only Navigate changes this value.
    Property("LocationURL", [this] { return Variant(location_); });
    Method("Navigate", 1, 5, [this](std::vector<Variant>& args) -> Variant {
        const std::string address = VarToStr(args[0]);
        // A blank address raises before location_ changes, so LocationURL keeps the last accepted
        // address.
        if (Trim(address).empty()) throw EOleError("Navigate: no address");
        location_ = address;
        std::cout << "[browser] " << address << std::endl;
        if (visible_ && OnDesktop()) {
            // On a desktop the page is to be seen: without a browser to show it the call fails,
            // so the caller can try another way and tell the user.
            const std::string opener = FindOpener();
            if (opener.empty()) throw EOleError("Navigate: this desktop has no browser (xdg-open) for " + address);
            StartDetached({opener, address});
        }
        return Variant();
    });
}

}  // namespace znp::clientobjects
