// The disabled image of a single-image glyph, pixel by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ZNFormDisabledImage.h"

using namespace znp;

namespace {

constexpr TColor T = 0x008080;  // transparent (olive)
constexpr TColor D = 0x000080;  // dark: 128 < 384
constexpr TColor L = 0xE0E0E0;  // light: 672

// Draws a bitmap from rows of letters.
TBitmap Draw(const std::vector<std::string>& rows) {
    TBitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), T);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const char c = rows[y][x];
            b.SetPixel(x, y, c == 'd' ? D : c == 'l' ? L : c == 'h' ? kButtonHighlightRGB : c == 's' ? kButtonShadowRGB
                                                     : c == 'f' ? kButtonFaceRGB : T);
        }
    return b;
}

std::vector<std::string> Rows(const TBitmap& b) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string row;
        for (int x = 0; x < b.Width(); ++x) {
            const TColor c = b.Pixel(x, y) & 0xFFFFFF;
            row += c == T ? '.' : c == D ? 'd' : c == L ? 'l' : c == kButtonShadowRGB ? 's'
                 : c == kButtonHighlightRGB ? 'h' : c == kButtonFaceRGB ? 'f' : c == clBlack ? 'k' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// A light block with a dark centre: the light pixels inside the block are neither dark nor on the
// edge, so only they stay unmarked. The block touches the right border, where the border does
// not count as transparent. The bottom-left pixel is the transparent colour.
const std::vector<std::string> kGlyph = {
    "......",
    ".lllll",
    ".lldll",
    ".lllll",
    ".lllll",
    "......",
};
// kGlyph as AddDisabledImage leaves it: the glyph, then its disabled image beside it.
const std::vector<std::string> kGlyphBesideDisabled = {
    "............",
    ".lllll.sssss",
    ".lldll.shshh",
    ".lllll.sh.h.",
    ".lllll.sssss",
    "........hhhh",
};

TEST(DisabledImage, MarksDarkAndEdgePixels) {
    // Monochrome: k black (marked), h white.
    EXPECT_EQ(Rows(DisabledMask(Draw(kGlyph))), (std::vector<std::string>{
                                                    "hhhhhh",
                                                    "hkkkkk",
                                                    "hkhkhh",
                                                    "hkhhhh",
                                                    "hkkkkk",
                                                    "hhhhhh",
                                                }));
}

TEST(DisabledImage, EmbossesTheMarksOnTheButtonFace) {
    // Highlight one pixel right and down, then shadow in place.
    EXPECT_EQ(Rows(DisabledImage(Draw(kGlyph))), (std::vector<std::string>{
                                                     "ffffff",
                                                     "fsssss",
                                                     "fshshh",
                                                     "fshfhf",
                                                     "fsssss",
                                                     "ffhhhh",
                                                 }));
}

TEST(DisabledImage, GlyphBecomesNormalAndDisabledSideBySide) {
    TBitmap glyph = Draw(kGlyph);
    glyph.Transparent = true;
    ASSERT_TRUE(AddDisabledImage(glyph));
    EXPECT_EQ(kGlyphBesideDisabled, Rows(glyph));
    EXPECT_TRUE(glyph.Transparent);
    EXPECT_EQ(T, glyph.TransparentColor());

    TBitmap empty;
    EXPECT_FALSE(AddDisabledImage(empty));
    EXPECT_TRUE(empty.Empty());
}

// The buttons of a form share glyphs, and a glyph met again is not embossed again: what it
// becomes must still depend on everything that made it, the transparent drawing and colour too.
TEST(DisabledImage, AGlyphMetAgainBecomesWhatItBecameTheFirstTime) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (bool transparent : {true, false}) {
            TBitmap glyph = Draw(kGlyph);
            glyph.Transparent = transparent;
            ASSERT_TRUE(AddDisabledImage(glyph));
            EXPECT_EQ(kGlyphBesideDisabled, Rows(glyph));
            EXPECT_EQ(transparent, glyph.Transparent);
            EXPECT_FALSE(glyph.HasTransparentColor());
        }
        // The light colour as the transparent one: only the dark centre is left to emboss.
        TBitmap light = Draw(kGlyph);
        light.SetTransparentColor(L);
        ASSERT_TRUE(AddDisabledImage(light));
        EXPECT_NE(kGlyphBesideDisabled, Rows(light));
        EXPECT_EQ(L, light.TransparentColor());
        // One pixel more: another glyph.
        TBitmap other = Draw({"......", ".lllll", ".lldll", ".lllll", ".lldll", "......"});
        ASSERT_TRUE(AddDisabledImage(other));
        EXPECT_NE(kGlyphBesideDisabled, Rows(other));
    }
}

}  // namespace
