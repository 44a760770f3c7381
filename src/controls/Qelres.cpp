/*
 * Keeps one picture library for the whole process and serves numbered bitmaps from it. The
 * built-in library decodes each shipped picture once and caches it. SetPictureLibrary can swap in
 * another library, and the free GetMaxBmpID and LoadBmp forward to whichever library is current.
 */
#include "controls/Qelres.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "controls/QelresPictures.h"

namespace znp {

namespace {

class BuiltInPictures : public TPictureLibrary {
public:
    // Scans the whole shipped table, so the result is 0 when the table is empty or every id is at
    // most 0.
    int GetMaxBmpID() const override {
        int max = 0;
        for (int i = 0; i < kShippedPictureCount; ++i) max = std::max(max, kShippedPictures[i].Id);
        return max;
    }
    // The pictures are built in and never change: each is decoded the first time it is asked
    // for (a form's selection panels and lookup buttons ask for the same few dozens of times).
    bool LoadBmp(TBitmap& bitmap, int index) const override {
        // LoadBmp is const, so the cache is mutable; the lock covers both the lookup and the
        // insert.
        std::lock_guard lock(mutex_);
        auto found = decoded_.find(index);
        if (found == decoded_.end()) {
            const ShippedPicture* shipped = nullptr;
            for (int i = 0; i < kShippedPictureCount && !shipped; ++i)
                if (kShippedPictures[i].Id == index) shipped = &kShippedPictures[i];
            // An unknown id leaves the caller's bitmap untouched and caches nothing.
            if (!shipped) return false;
            auto picture = std::make_unique<TBitmap>();
            picture->LoadFromBytes(std::string_view(reinterpret_cast<const char*>(shipped->Data), shipped->Size));
            found = decoded_.emplace(index, std::move(picture)).first;
        }
        // The caller receives its own image, while the decoded original stays owned by the cache.
        bitmap.CopyImage(*found->second);
        return true;
    }

private:
    mutable std::mutex mutex_;
    mutable std::map<int, std::unique_ptr<const TBitmap>> decoded_;
};

std::shared_ptr<const TPictureLibrary>& Current() {
    static std::shared_ptr<const TPictureLibrary> library = std::make_shared<BuiltInPictures>();
    return library;
}

}  // namespace

const TPictureLibrary& PictureLibrary() { return *Current(); }

void SetPictureLibrary(std::shared_ptr<const TPictureLibrary> library) {
    // A null argument brings back a fresh built-in library, whose cache starts empty again.
    Current() = library ? std::move(library) : std::make_shared<BuiltInPictures>();
}

int GetMaxBmpID() { return PictureLibrary().GetMaxBmpID(); }
bool LoadBmp(TBitmap& bitmap, int index) { return PictureLibrary().LoadBmp(bitmap, index); }

}  // namespace znp
