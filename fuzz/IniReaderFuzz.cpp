// libFuzzer target over the settings-file reader: every input is a settings file, read through
// every read operation and rewritten once.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "Kvtr42C/Exception.h"
#include "platform/IniFile.h"

using namespace znp;

namespace {

const fuzz::ScratchFile& File() {
    static const fuzz::ScratchFile file("kv-fuzz-ini");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    File().Write(fuzz::Text(data, size));
    IniFile file(File().Path());
    // Every read reads the file again: a few sections and keys are enough for every path.
    const auto sections = file.ReadSections();
    for (size_t s = 0; s < sections.size() && s < 4; ++s) {
        const std::string& section = sections[s];
        const auto values = file.ReadSectionValues(section);
        for (size_t k = 0; k < values.size() && k < 4; ++k) {
            const std::string& key = values[k].first;
            (void)file.ReadString(section, key, "");
            (void)file.ReadInteger(section, key, -1);
            (void)file.ReadBool(section, key, false);
        }
        (void)file.SectionExists(section);
    }
    (void)file.ReadInteger("Server Information", "ServerPort", 211);
    try {
        // A written value reads back as written.
        file.WriteString("Fuzz", "Key", "value");
        if (file.ReadString("Fuzz", "Key", "") != "value") __builtin_trap();
        file.DeleteKey("Fuzz", "Key");
        file.EraseSection("Fuzz");
    } catch (const Exception&) {
    }
    return 0;
}
