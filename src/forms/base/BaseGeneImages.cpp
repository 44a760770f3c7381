// The pictures of the scheme pane: the scheme list's items (image 0, small and large), the tool
// bar's save, open and delete buttons and its view button (images 1 to 4; the list's pop-up
// menu shares them). Drawn here from character maps, so the form needs no resource file.
#include <array>
#include <string_view>

#include "forms/base/BaseGene.h"
#include "platform/Bitmap.h"
#include "platform/ImgList.h"

namespace znp {

namespace {

using Picture = std::array<std::string_view, 16>;

// '.' is the background (made transparent through the mask colour).
constexpr Picture kScheme = {
    "................", "..kkkkkkkkk.....", "..kwwwwwwwkk....", "..kwwwwwwwkwk...",
    "..kwggggwwkkkk..", "..kwwwwwwwwwwk..", "..kwggggggggwk..", "..kwwwwwwwwwwk..",
    "..kwggggggggwk..", "..kwwwwwwwwwwk..", "..kwggggggggwk..", "..kwwwwwwwwwwk..",
    "..kwggggggwwwk..", "..kwwwwwwwwwwk..", "..kkkkkkkkkkkkk.", "................"};
constexpr Picture kSave = {
    "................", ".kkkkkkkkkkkkkk.", ".kbkwwwwwwwwkbk.", ".kbkwwwwwwwwkbk.",
    ".kbkwggggggwkbk.", ".kbkwwwwwwwwkbk.", ".kbkwggggggwkbk.", ".kbkwwwwwwwwkbk.",
    ".kbbkkkkkkkkbbk.", ".kbbbbbbbbbbbbk.", ".kbbllllllllbbk.", ".kbbllkkllllbbk.",
    ".kbbllkkllllbbk.", ".kbbllkkllllbbk.", ".kkkkkkkkkkkkkk.", "................"};
constexpr Picture kOpen = {
    "................", "................", "..kkkkk.........", ".kyyyyyk........",
    ".kyyyyyykkkkkkk.", ".kyyyyyyyyyyyyk.", ".kywwwwwwwwwwyk.", ".kyyyyyyyyyyyyk.",
    ".kooooooooooook.", ".koyyyyyyyyyyok.", ".koyyyyyyyyyyok.", ".koyyyyyyyyyyok.",
    ".koyyyyyyyyyyok.", ".kooooooooooook.", ".kkkkkkkkkkkkkk.", "................"};
constexpr Picture kDelete = {
    "................", ".rr..........rr.", ".rrr........rrr.", "..rrr......rrr..",
    "...rrr....rrr...", "....rrr..rrr....", ".....rrrrrr.....", "......rrrr......",
    "......rrrr......", ".....rrrrrr.....", "....rrr..rrr....", "...rrr....rrr...",
    "..rrr......rrr..", ".rrr........rrr.", ".rr..........rr.", "................"};
constexpr Picture kView = {
    "................", ".kkkkkk..kkkkkk.", ".kBBBBk..kBBBBk.", ".kBBBBk..kBBBBk.",
    ".kBBBBk..kBBBBk.", ".kkkkkk..kkkkkk.", "................", "................",
    ".kkkkkk..kkkkkk.", ".kBBBBk..kBBBBk.", ".kBBBBk..kBBBBk.", ".kBBBBk..kBBBBk.",
    ".kkkkkk..kkkkkk.", "................", "................", "................"};

constexpr TColor kBackground = static_cast<TColor>(0x00FF00FF);  // magenta, never drawn

TColor ColourOf(char c) {
    switch (c) {
        case 'k': return static_cast<TColor>(0x00000000);
        case 'w': return static_cast<TColor>(0x00FFFFFF);
        case 'g': return static_cast<TColor>(0x00808080);
        case 'l': return static_cast<TColor>(0x00C0C0C0);
        case 'b': return static_cast<TColor>(0x00800000);  // navy (0x00BBGGRR)
        case 'B': return static_cast<TColor>(0x00F0B060);
        case 'y': return static_cast<TColor>(0x0040D0F0);
        case 'o': return static_cast<TColor>(0x000080A0);
        case 'r': return static_cast<TColor>(0x002020D0);
        default: return kBackground;
    }
}

// The picture centred in a square of Size.
TBitmap Draw(const Picture& picture, int size) {
    TBitmap bitmap(size, size, kBackground);
    const int offset = (size - 16) / 2;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) bitmap.SetPixel(x + offset, y + offset, ColourOf(picture[y][x]));
    bitmap.SetTransparentColor(kBackground);
    return bitmap;
}

}  // namespace

void TSchemePane::FillImages() {
    TImageList* ImageList1 = form_.ImageList1;
    TImageList* ImageList2 = form_.ImageList2;
    if (ImageList1->Count() == 0)
        for (const Picture* p : {&kScheme, &kSave, &kOpen, &kDelete, &kView})
            ImageList1->AddMasked(Draw(*p, ImageList1->Width()), kBackground);
    if (ImageList2->Count() == 0) ImageList2->AddMasked(Draw(kScheme, ImageList2->Width()), kBackground);
}

}  // namespace znp
