/*
 * Holds the pointer pictures and picks the one for each frame's shape. Choose tries the arrow,
 * then the standard pointers, then a small cache that it fills through the capture function;
 * OrArrow puts the arrow in place of a picture that cannot be drawn. The pointer it returns leads
 * into this object, and a later Choose may refill a cached picture.
 */
#include "app/PointerShapes.h"

#include "raster/CursorPixels.h"

#include <utility>

namespace Dededid {

bool MakePointerPicture(PointerPicture& picture, Raster::PixelBufferPtr image, Point hotspot) {
    // Emptied first, so that after a failure the picture is not Drawable and OrArrow falls back to
    // the arrow.
    picture = PointerPicture{};
    if (!image || !Raster::IsDrawableCursor(*image)) {
        return false;
    }
    Raster::PixelBufferPtr copy = Raster::CreateCopy(*image, true, false);
    if (!copy) {
        return false;
    }
    picture.hotspot = hotspot;
    picture.pointerImage = std::move(image);
    picture.pointerSource = std::move(copy);
    return true;
}

bool PointerShapes::SetArrow(CursorHandle handle, Raster::PixelBufferPtr image, Point hotspot) {
    arrowHandle = handle;
    return MakePointerPicture(arrow, std::move(image), hotspot);
}

bool PointerShapes::AddStandard(CursorHandle handle, Raster::PixelBufferPtr image, Point hotspot) {
    if (standardCount == kStandardCount) {
        return false;
    }
    Standard& entry = standard[standardCount++];
    entry.handle = handle;
    return MakePointerPicture(entry.picture, std::move(image), hotspot);
}

PointerPicture* PointerShapes::OrArrow(PointerPicture& picture) {
    if (picture.Drawable()) {
        return &picture;
    }
    return arrow.Drawable() ? &arrow : nullptr;
}

PointerShapes::Cached& PointerShapes::PlaceFor(CursorHandle handle) {
    // A free place has lastUse 0, below that of a used one, so free places go first. With lastUse
    // 5, 2, 7, 4 and a new handle, the second place is given.
    Cached* place = &cached[0];
    for (Cached& entry : cached) {
        if (entry.lastUse != 0 && entry.handle == handle) {
            return entry;
        }
        if (entry.lastUse < place->lastUse) {
            place = &entry;
        }
    }
    return *place;
}

PointerPicture* PointerShapes::Choose(const PointerShape& shape) {
    if (!shape.showing) {
        return nullptr;
    }
    if (shape.handle == 0 || shape.handle == arrowHandle) {
        return OrArrow(arrow);
    }
    for (int i = 0; i < standardCount; ++i) {
        if (standard[i].handle == shape.handle) {
            return OrArrow(standard[i].picture);
        }
    }
    Cached& place = PlaceFor(shape.handle);
    // PlaceFor may return a place that still holds another handle, or a free one; both are filled
    // anew here.
    if (place.lastUse == 0 || place.handle != shape.handle) {
        place.handle = shape.handle;
        Point hotspot{0, 0};
        Raster::PixelBufferPtr image =
            capture != nullptr ? capture(shape.handle, hotspot) : nullptr;
        MakePointerPicture(place.picture, std::move(image), hotspot);
    }
    // Counted up before it is stored, so the first use is 1 and the place no longer reads as free.
    place.lastUse = ++uses;
    return OrArrow(place.picture);
}

} // namespace Dededid
