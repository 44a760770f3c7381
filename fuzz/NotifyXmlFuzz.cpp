// libFuzzer target over the completion notification's readers of outside text: a recipient list
// (from a saved request or a host) and a portal answer. A list read and written again must read
// back to the same list, so reopening and confirming the dialog never changes a recipient.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "forms/options/ZnNotifyXml.h"

using namespace znp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string typeText = data[0] & 1 ? "5.Portal" : "1.System";
    const std::string text = fuzz::Text(data + 1, size - 1);

    const notify::PortalAnswer answer = notify::ReadPortalAnswer(text);
    if (answer.Ok && answer.Code != "0") __builtin_trap();
    notify::NormaliseXml(text);

    const std::string built = notify::BuildRecipients(notify::ParseRecipients(text, typeText));
    if (built != "N" && notify::BuildRecipients(notify::ParseRecipients(built, typeText)) != built) __builtin_trap();
    return 0;
}
