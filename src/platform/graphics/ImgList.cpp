/*
 * Keeps numbered entries, each an image and a mask bitmap of the list's Width x Height. Add cuts a
 * strip into such entries and AddMasked builds the mask first. The size setters validate the new
 * size, empty the list and raise OnChange. Add, AddMasked and Delete raise OnChange once per call,
 * while the inline Clear raises nothing. Reads by index either return false or throw when the
 * index is out of range.
 */
#include "platform/ImgList.h"

#include <algorithm>

namespace znp {

const ClassInfo& TImageList::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TImageList", &TComponent::StaticClass());
        c.Creatable<TImageList>();
        c.Prop("Width", &TImageList::Width, &TImageList::SetWidth);
        c.Prop("Height", &TImageList::Height, &TImageList::SetHeight);
        c.Field("BkColor", &TImageList::BkColor);
        c.Event("OnChange", &TImageList::OnChange);
        return c;
    }();
    return info;
}

void TImageList::SetWidth(int value) {
    // The check comes before any change. It also guarantees that Add never divides by zero.
    if (value <= 0) throw Exception("Invalid image size");
    // Setting the same size keeps the images.
    if (value == width_) return;
    width_ = value;
    Clear();
    OnChange(this);
}

void TImageList::SetHeight(int value) {
    if (value <= 0) throw Exception("Invalid image size");
    if (value == height_) return;
    height_ = value;
    Clear();
    OnChange(this);
}

int TImageList::Add(const TBitmap& image, const TBitmap* mask) {
    const int first = Count();
    // A 40-pixel strip with width 16 gives 2 pieces and drops the last 8 columns. A 10-pixel
    // picture gives 1 piece whose columns 10..15 keep the white fill.
    const int pieces = std::max(1, image.Width() / width_);
    for (int i = 0; i < pieces; ++i) {
        // Only the top height_ rows of the strip are used. Rows the source lacks stay white in the
        // image and black in the mask.
        const TRect from{i * width_, 0, (i + 1) * width_, height_};
        Entry e{TBitmap(width_, height_), TBitmap(width_, height_, clBlack)};
        e.image.CopyRect(0, 0, image, from);
        e.image.Transparent = image.Transparent;
        // The strip's colour is copied only when it was set explicitly. Otherwise each piece falls
        // back to the colour of its own bottom-left pixel.
        if (image.HasTransparentColor()) e.image.SetTransparentColor(image.TransparentColor());
        // Without a mask, the entry's mask stays all black.
        if (mask) e.mask.CopyRect(0, 0, *mask, from);
        images_.push_back(std::move(e));
    }
    OnChange(this);
    return first;
}

int TImageList::AddMasked(const TBitmap& image, TColor maskColor) {
    // The mask is cut with the same rectangles as the picture, so piece i of the mask matches
    // piece i of the image.
    TBitmap mask = image.Mask(maskColor);
    return Add(image, &mask);
}

bool TImageList::GetBitmap(int index, TBitmap& bitmap) const {
    // An out-of-range index leaves Bitmap untouched, unlike Delete, which throws.
    if (index < 0 || index >= Count()) return false;
    bitmap.Assign(images_[index].image);
    return true;
}

bool TImageList::GetMask(int index, TBitmap& mask) const {
    if (index < 0 || index >= Count()) return false;
    mask.Assign(images_[index].mask);
    return true;
}

void TImageList::Delete(int index) {
    if (index < 0 || index >= Count()) throw Exception("Image index out of range");
    // Every later index moves down by one.
    images_.erase(images_.begin() + index);
    OnChange(this);
}

}  // namespace znp
