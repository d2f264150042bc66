#include "app/SystemCursors.h"

#include <iterator>

namespace Dededid {

const DWORD kReplacedCursors[13] = {
    32650, // OCR_APPSTARTING
    32512, // OCR_NORMAL
    32515, // OCR_CROSS
    32513, // OCR_IBEAM
    32649, // OCR_HAND
    32648, // OCR_NO
    32646, // OCR_SIZEALL
    32643, // OCR_SIZENESW
    32645, // OCR_SIZENS
    32642, // OCR_SIZENWSE
    32644, // OCR_SIZEWE
    32516, // OCR_UP
    32514, // OCR_WAIT
};

namespace {

BOOL WINAPI ReplaceWithSystem(HCURSOR cursor, DWORD id) {
    return SetSystemCursor(cursor, id);
}

CursorReplaceFunction cursorReplaceFunction = &ReplaceWithSystem;

// Makes cursor the system's pointer id; the system owns the cursor only once
// it has taken it.
void HandOver(HCURSOR cursor, DWORD id) {
    if (cursor != nullptr && !cursorReplaceFunction(cursor, id)) {
        DestroyCursor(cursor);
    }
}

} // namespace

CursorReplaceFunction SetCursorReplaceFunction(CursorReplaceFunction function) {
    const CursorReplaceFunction previous = cursorReplaceFunction;
    cursorReplaceFunction = function != nullptr ? function : &ReplaceWithSystem;
    return previous;
}

bool HideSystemCursors(HINSTANCE instance) {
    // One word-aligned row per plane: AND all set and XOR all clear leave the
    // screen as it is.
    static const BYTE andPlane[2] = {0xFF, 0xFF};
    static const BYTE xorPlane[2] = {0x00, 0x00};
    for (DWORD id : kReplacedCursors) {
        HandOver(CreateCursor(instance, 1, 1, 1, 1, andPlane, xorPlane), id);
    }
    return true;
}

void RestoreSystemCursors() {
    SystemParametersInfoW(SPI_SETCURSORS, 0, nullptr, SPIF_SENDCHANGE);
}

bool SavedSystemCursors::Save() {
    bool all = true;
    for (std::size_t i = 0; i < std::size(kReplacedCursors); ++i) {
        copies[i].Reset(CopyCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(kReplacedCursors[i]))));
        all = all && copies[i].IsValid();
    }
    return all;
}

void SavedSystemCursors::PutBack() const {
    for (std::size_t i = 0; i < std::size(kReplacedCursors); ++i) {
        HandOver(copies[i] ? CopyCursor(copies[i].Get()) : nullptr, kReplacedCursors[i]);
    }
}

} // namespace Dededid
