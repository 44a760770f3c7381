// libFuzzer target over the recipient list of the completion notification: the input (after a
// selector byte for the type the dialog offers) is read as a stored list, written again and read
// back. What was read must come back row for row: the rows with an ID, in order, with every cell
// (a text loses only the control characters XML cannot hold) and every switch in its own column.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "forms/options/ZnNotifyXml.h"

using namespace znp;
using notify::RecipientRow;

namespace {

// What a text keeps through the XML: control characters other than tab, line feed and carriage
// return are dropped.
std::string Storable(const std::string& text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const typeTexts[] = {"", "5.Portal", "1.System", "Y"};
    const std::string typeText = typeTexts[data[0] % 4];
    const std::string xml = fuzz::Text(data + 1, size - 1);

    const std::vector<RecipientRow> rows = notify::ParseRecipients(xml, typeText);
    if (rows.empty()) __builtin_trap();
    const std::string built = notify::BuildRecipients(rows);
    const std::vector<RecipientRow> again = notify::ParseRecipients(built, typeText);

    std::vector<RecipientRow> kept;
    for (const RecipientRow& row : rows) {
        RecipientRow expected = row;
        for (size_t i = 0; i < 4; ++i) expected[i] = Storable(row[i]);
        // A row whose ID is nothing XML can hold is no recipient.
        if (expected[0].empty()) continue;
        kept.push_back(expected);
    }
    if (kept.empty()) {
        if (built != "N" || again.size() != 1 || again[0] != RecipientRow{}) __builtin_trap();
        return 0;
    }
    if (again.size() != kept.size()) __builtin_trap();
    for (size_t r = 0; r < kept.size(); ++r)
        if (again[r] != kept[r]) __builtin_trap();
    return 0;
}
