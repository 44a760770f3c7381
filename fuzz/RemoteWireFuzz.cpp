// libFuzzer target over what the application server reads from the network: the call body and
// the open and the signature header. Any input is refused with EWireError (or, for the header, false) or read;
// a call that was read must encode and read back to the same call.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "RemoteWire.h"
#include "platform/VariantStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    using namespace znp::remote;
    try {
        const CallRequest call = DecodeCall(input);
        const CallRequest again = DecodeCall(EncodeCall(call));
        if (again.Op != call.Op || again.Name != call.Name || again.Args.size() != call.Args.size()) std::abort();
        for (std::size_t i = 0; i < call.Args.size(); ++i)
            if (znp::WriteVariant(again.Args[i]) != znp::WriteVariant(call.Args[i])) std::abort();
    } catch (const EWireError&) {
    } catch (const znp::EOleError&) {
        // An argument that cannot be written again (none is expected: everything read writes).
        std::abort();
    }
    try {
        (void)DecodeOpen(input);
    } catch (const EWireError&) {
    }
    Signature signature;
    (void)ParseSignature(std::string(input), signature);
    return 0;
}
