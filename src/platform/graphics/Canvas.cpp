/*
 * Records drawing calls instead of painting them. Each call appends one TCanvasOp to ops_ and
 * takes the brush colour, font colour and font style as they are at that moment, so a later change
 * to BrushColor or Font leaves earlier records as they were. TextWidth measures text as the header
 * describes, and uses StripAccelChars when "&" marks take no room. AccelChar finds the key that a
 * caption marks. Ops() shows the operations in call order until Clear().
 */
#include "platform/Canvas.h"

namespace znp {

// Drops each single "&" and turns "&&" into one "&". For example, "&&Save &As" gives "&Save As". A
// lone "&" at the very end fails the pair test and is dropped.
std::string StripAccelChars(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                shown += '&';
                ++i;
            }
            continue;
        }
        shown += text[i];
    }
    return shown;
}

// The loop stops one byte early, so a trailing "&" never counts. "&&" is skipped as a pair and the
// first single "&" wins, so "A&&B" gives 0 and "&&&x" gives 'x'.
char AccelChar(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        char c = text[i + 1];
        // Only ASCII A-Z is lower-cased; any other byte is returned unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return c;
    }
    return 0;
}

void TCanvas::FillRect(const TRect& rect) {
    TCanvasOp op;
    op.Kind = TCanvasOpKind::FillRect;
    op.Rect = rect;
    op.Color = BrushColor;
    ops_.push_back(std::move(op));
}

void TCanvas::DrawText(const std::string& text, const TRect& rect, std::uint32_t format) {
    TCanvasOp op;
    op.Kind = TCanvasOpKind::DrawText;
    op.Rect = rect;
    op.Color = Font.Color();
    op.Text = text;
    op.Format = format;
    op.Style = Font.Style();
    ops_.push_back(std::move(op));
}

void TCanvas::Draw(int x, int y, const TBitmap& image, bool transparent) {
    TCanvasOp op;
    op.Kind = TCanvasOpKind::Draw;
    op.Rect = {x, y, x + image.Width(), y + image.Height()};
    // The op holds its own TBitmap, filled through Assign, so the record does not refer to the
    // caller's image.
    op.Image.Assign(image);
    op.Transparent = transparent;
    ops_.push_back(std::move(op));
}

void TCanvas::DrawFocusRect(const TRect& rect) {
    TCanvasOp op;
    op.Kind = TCanvasOpKind::FocusRect;
    op.Rect = rect;
    ops_.push_back(std::move(op));
}

// Each shown byte is half the character height wide, rounded up. With an 11-pixel font, "&OK" with
// prefix counts 2 bytes: (2*11+1)/2 = 11. With prefix false it counts 3 bytes: (33+1)/2 = 17.
int TCanvas::TextWidth(const std::string& text, bool prefix) const {
    const size_t bytes = prefix ? StripAccelChars(text).size() : text.size();
    return static_cast<int>((bytes * static_cast<size_t>(TextHeight()) + 1) / 2);
}

}  // namespace znp
