// libFuzzer target over the portal's answer to the request for its users, and the request itself:
// the input is an answer as it arrives (any text, any size up to the fuzzer's limit). Reading it
// answers or refuses, never crashes; a success is always status "0". The input cut
// at NUL bytes also gives a user and a company for the request, which must stay well-formed XML
// that carries both back unchanged.
#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "forms/options/ZnNotifyXml.h"

using namespace znp;

namespace {

std::string Storable(const std::string& text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
    return out;
}

void CheckRequest(const std::string& user, const std::string& company) {
    const std::string request = notify::PortalRequest(user, company, "936");
    pugi::xml_document doc;
    if (!doc.load_buffer(request.data(), request.size(), pugi::parse_default, pugi::encoding_utf8)) __builtin_trap();
    const pugi::xml_node access = doc.child("Request").child("Access");
    if (access.child("Authentication").attribute("user").value() != Storable(user)) __builtin_trap();
    if (access.child("Organization").attribute("name").value() != Storable(company)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::Text(data, size);
    const notify::PortalAnswer answer = notify::ReadPortalAnswer(input);
    if (answer.Ok && (answer.Code != "0" || !answer.Error.empty())) __builtin_trap();
    // A refusal of a status "0" answer can only be one that was not read to its end.
    if (!answer.Ok && answer.Code == "0" && answer.Error.empty()) __builtin_trap();
    for (const notify::PortalUser& user : answer.Users)
        if (user.Id.size() > input.size() || user.Name.size() > input.size()) __builtin_trap();

    const auto parts = fuzz::Parts(input, 3);
    // The first two parts hold no NUL: a user and a company as the form has them.
    if (parts[0].size() < 256 && parts[1].size() < 256) CheckRequest(parts[0], parts[1]);
    return 0;
}
