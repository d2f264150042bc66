#pragma once
// The lens of each lens mode. Portable code.

#include "lens/Lens.h"

#include <memory>

namespace Dededid {

using LensPtr = std::unique_ptr<Lens::_Base>;

// A new lens for a LensMode index (0 … 5), without settings or buffers; null
// for any other index or when memory runs out.
LensPtr CreateLens(int mode);

} // namespace Dededid
