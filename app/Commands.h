#pragma once
// The command vocabulary of the control window: lens modes, list contents,
// the shortcut codes, the stepping rules and the control layout. Portable
// code; the Windows side is app/App.cpp.

#include "hooklib/ReservedKey.h"
#include "raster/ColourEffect.h"

#include <cstdint>

namespace Dededid {

// The shortcut codes come with the hook library's registered message.
using Pellomarck::ShortcutCode;

// Index of an item of the "Lens Mode" list.
enum LensMode : int {
    kFullscreen = 0,
    kWindow = 1,
    kStrip = 2,
    kVertSplit = 3,
    kHozSplit = 4,
    kNull = 5,
};
inline constexpr int kLensModeCount = 6;

struct ListItem {
    const wchar_t* text;
    Raster::ColourEffect value;
};

extern const ListItem kLensModeItems[kLensModeCount];
// "Cursor Colour": eight items, "Black" included.
extern const ListItem kCursorColourItems[8];
// "Background Tint" and "Glass Tint": the same without "Black".
extern const ListItem kTintItems[7];

// "Smoothing": the item values are Raster::Smoothing words.
extern const ListItem kSmoothingItems[3];

extern const wchar_t* const kHelpText;

// Previous (delta -1) or next (delta +1) item of a list of count items,
// wrapping at both ends. A list without selection (-1) steps from there.
int StepItem(int current, int count, int delta);

// Rectangles of the control window in client coordinates, right and bottom
// exclusive; column i holds a label above a list.
struct LayoutRect {
    int left;
    int top;
    int right;
    int bottom;
};
inline constexpr int kListColumns = 5;
struct ControlLayout {
    LayoutRect labels[kListColumns];
    LayoutRect lists[kListColumns];
    LayoutRect help;
};
// The width of one column of a client area clientWidth wide.
int ColumnWidth(int clientWidth);
// listHeight: the height the system gave a list's closed box.
ControlLayout LayOutControls(int clientWidth, int clientHeight, int listHeight);

} // namespace Dededid
