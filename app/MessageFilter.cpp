#include "app/MessageFilter.h"

namespace Dededid {

void AllowMessageFromLowerRights(HWND window, UINT message) {
    // Windows 7 and later; looked up so the program still starts without it.
    using FilterEntry = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    constexpr DWORD kAllow = 1; // MSGFLT_ALLOW
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto filter = user32 == nullptr
                            ? nullptr
                            : reinterpret_cast<FilterEntry>(reinterpret_cast<void*>(
                                  GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
    if (filter != nullptr && window != nullptr && message != 0) {
        filter(window, message, kAllow, nullptr);
    }
}

} // namespace Dededid
