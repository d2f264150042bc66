/*
 * Turns a lens mode index into a newly allocated lens, which the returned pointer owns.
 */
#include "app/LensFactory.h"

#include "app/Commands.h"
#include "lens/Fullscreen.h"
#include "lens/HozSplit.h"
#include "lens/Null.h"
#include "lens/Strip.h"
#include "lens/VertSplit.h"
#include "lens/Window.h"

#include <new>

namespace Dededid {

LensPtr CreateLens(int mode) {
    switch (mode) {
    case kFullscreen:
        // The nothrow form yields null when the allocation fails, so that case reaches the caller
        // as an empty LensPtr, just as an unknown mode does.
        return LensPtr(new (std::nothrow) Lens::Fullscreen());
    case kWindow:
        return LensPtr(new (std::nothrow) Lens::Window());
    case kStrip:
        return LensPtr(new (std::nothrow) Lens::Strip());
    case kVertSplit:
        return LensPtr(new (std::nothrow) Lens::VertSplit());
    case kHozSplit:
        return LensPtr(new (std::nothrow) Lens::HozSplit());
    case kNull:
        return LensPtr(new (std::nothrow) Lens::Null());
    default:
        return nullptr;
    }
}

} // namespace Dededid
