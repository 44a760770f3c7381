// libFuzzer target over the reader of stored variants (job packages in the installation
// database, results passed back by the child process of a job). Any input is either refused with
// EVariantStreamError or read; a value that was read must write back to exactly the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/VariantStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        const znp::Variant value = znp::ReadVariant(input);
        if (znp::WriteVariant(value) != input) std::abort();
    } catch (const znp::EVariantStreamError&) {
    }
    return 0;
}
