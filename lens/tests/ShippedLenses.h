/*
 * Turns a reference kind into a newly created lens, owned by the caller and returned through the
 * common base type.
 */
#pragma once
// The shipped magnifying lens for each reference kind.

#include "lens/Fullscreen.h"
#include "lens/HozSplit.h"
#include "lens/Strip.h"
#include "lens/VertSplit.h"
#include "lens/Window.h"
#include "lens/reference/LensReference.h"

#include <memory>

namespace Dededid::Lens::Testing {

inline std::unique_ptr<_Base> CreateLens(Reference::Kind kind) {
    switch (kind) {
    case Reference::Kind::Fullscreen:
        return std::make_unique<Fullscreen>();
    case Reference::Kind::Window:
        return std::make_unique<Window>();
    case Reference::Kind::Strip:
        return std::make_unique<Strip>();
    case Reference::Kind::VertSplit:
        return std::make_unique<VertSplit>();
    case Reference::Kind::HozSplit:
        return std::make_unique<HozSplit>();
    }
    // Reached only for a value outside the listed kinds. With no default label, compilers can warn
    // when a new enumerator lacks a case.
    return nullptr;
}

} // namespace Dededid::Lens::Testing
