// GetTickCount64 for the program's thread library, which imports it: an
// import that Windows XP's kernel lacks would stop the program from loading
// there. This definition of the import's address takes the place of the
// kernel's, and finds the kernel's function at its first call where there is
// one. Linked into the program itself, not into a library, so that it is
// chosen before the kernel's import library is searched.
#include "app/TickCount.h"

#include <atomic>
#include <windows.h>

namespace {

using TickCount64Function = ULONGLONG(WINAPI*)();

// Constant-initialised, so no first-use guard (whose waits may call this very
// function) is involved.
std::atomic<std::uint64_t> lastTickCount{0};
std::atomic<TickCount64Function> systemTickCount64{nullptr};

// Each reading is taken after the last answer is loaded, so it is never older
// than the reading that answer came from.
ULONGLONG WINAPI ExtendedTickCount() {
    std::uint64_t last = lastTickCount.load();
    for (;;) {
        const std::uint64_t now = Dededid::ExtendTickCount(last, GetTickCount());
        if (lastTickCount.compare_exchange_weak(last, now)) {
            return now;
        }
    }
}

ULONGLONG WINAPI TickCount64() {
    TickCount64Function function = systemTickCount64.load();
    if (function == nullptr) {
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        function = kernel == nullptr
                       ? nullptr
                       : reinterpret_cast<TickCount64Function>(
                             reinterpret_cast<void*>(GetProcAddress(kernel, "GetTickCount64")));
        if (function == nullptr) {
            function = &ExtendedTickCount;
        }
        systemTickCount64.store(function);
    }
    return function();
}

} // namespace

// The address callers of the imported function read (i686 name decoration).
extern "C" {
extern TickCount64Function const importedTickCount64 __asm__("__imp__GetTickCount64@0");
TickCount64Function const importedTickCount64 = &TickCount64;
}
