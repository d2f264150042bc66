#pragma once
// The hook library's report of where the user's attention is. Shared by the
// library and the program; portable (handles are kept as opaque pointers, which
// are the same size as HWND and HCURSOR).

#include <cstdint>

namespace Pellomarck {

enum ReportKind : std::int32_t {
    None = 0,
    Pointer = 1,
    Caret = 2,
    FocusWindow = 3,
};

struct CursorReport {
    std::int32_t kind; // a ReportKind: what was recorded last since the previous poll
    void* focusWindow; // HWND whose centre was recorded last
    void* cursor;      // HCURSOR at the last pointer refresh
    std::int32_t pointerX;
    std::int32_t pointerY;
    std::int32_t caretX;
    std::int32_t caretY;
    std::int32_t focusX;
    std::int32_t focusY;
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(CursorReport) == 36, "the library and the program share this layout");
#endif

} // namespace Pellomarck
