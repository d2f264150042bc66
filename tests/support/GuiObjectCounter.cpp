#include "tests/support/GuiObjectCounter.h"

#include "tests/support/ImportTable.h"

#include <cstdint>
#include <map>
#include <windows.h>

namespace TestSupport {
namespace {

enum class Kind { CursorOrIcon, Bitmap, OtherGdi, Dc, WindowDc, Window, Menu, Hook, kCount };
constexpr const char* kKindNames[int(Kind::kCount)] = {"cursors or icons",
                                                       "bitmaps",
                                                       "brushes, pens, fonts or regions",
                                                       "device contexts",
                                                       "window device contexts",
                                                       "windows",
                                                       "menus",
                                                       "hooks"};

// The live objects by handle; a window device context may be taken more
// than once. Reached from every thread of the program.
struct Ledger {
    CRITICAL_SECTION lock;
    std::map<std::uintptr_t, std::pair<Kind, int>> live;
    std::size_t made = 0;
    bool counting = false;

    Ledger() { InitializeCriticalSection(&lock); }
};
Ledger& TheLedger() {
    static Ledger* ledger = new Ledger; // wrappers may still run at exit
    return *ledger;
}

class Held {
public:
    Held() { EnterCriticalSection(&TheLedger().lock); }
    ~Held() { LeaveCriticalSection(&TheLedger().lock); }
};

template <typename H> H Record(H handle, Kind kind) {
    if (handle != nullptr) {
        Held held;
        Ledger& ledger = TheLedger();
        if (ledger.counting) {
            auto& entry = ledger.live[reinterpret_cast<std::uintptr_t>(handle)];
            entry = {kind, kind == Kind::WindowDc ? entry.second + 1 : 1};
            ++ledger.made;
        }
    }
    return handle;
}

void Forget(const void* handle) {
    Held held;
    auto& live = TheLedger().live;
    auto entry = live.find(reinterpret_cast<std::uintptr_t>(handle));
    if (entry != live.end() && --entry->second.second <= 0) {
        live.erase(entry);
    }
}

// The system's functions, called by the wrappers.
#define GLIMRA_REAL(name) decltype(&::name) real##name = nullptr
GLIMRA_REAL(CreateCursor);
GLIMRA_REAL(CreateIcon);
GLIMRA_REAL(CreateIconIndirect);
GLIMRA_REAL(CopyIcon);
GLIMRA_REAL(CopyImage);
GLIMRA_REAL(LoadImageW);
GLIMRA_REAL(DestroyCursor);
GLIMRA_REAL(DestroyIcon);
GLIMRA_REAL(SetSystemCursor);
GLIMRA_REAL(GetIconInfo);
GLIMRA_REAL(GetDC);
GLIMRA_REAL(GetWindowDC);
GLIMRA_REAL(GetDCEx);
GLIMRA_REAL(ReleaseDC);
GLIMRA_REAL(CreateWindowExW);
GLIMRA_REAL(DestroyWindow);
GLIMRA_REAL(CreateMenu);
GLIMRA_REAL(CreatePopupMenu);
GLIMRA_REAL(LoadMenuW);
GLIMRA_REAL(DestroyMenu);
GLIMRA_REAL(SetWindowsHookExW);
GLIMRA_REAL(UnhookWindowsHookEx);
GLIMRA_REAL(SetWinEventHook);
GLIMRA_REAL(UnhookWinEvent);
GLIMRA_REAL(CreateCompatibleDC);
GLIMRA_REAL(CreateDCW);
GLIMRA_REAL(DeleteDC);
GLIMRA_REAL(CreateDIBSection);
GLIMRA_REAL(CreateBitmap);
GLIMRA_REAL(CreateCompatibleBitmap);
GLIMRA_REAL(CreateDIBitmap);
GLIMRA_REAL(CreateSolidBrush);
GLIMRA_REAL(CreatePen);
GLIMRA_REAL(CreateFontIndirectW);
GLIMRA_REAL(CreateRectRgn);
GLIMRA_REAL(DeleteObject);
#undef GLIMRA_REAL

Kind ImageKind(UINT type) {
    return type == IMAGE_BITMAP ? Kind::Bitmap : Kind::CursorOrIcon;
}

HCURSOR WINAPI CountCreateCursor(HINSTANCE instance, int x, int y, int w, int h, const VOID* a,
                                 const VOID* b) {
    return Record(realCreateCursor(instance, x, y, w, h, a, b), Kind::CursorOrIcon);
}
HICON WINAPI CountCreateIcon(HINSTANCE instance, int w, int h, BYTE planes, BYTE bits,
                             const BYTE* a, const BYTE* b) {
    return Record(realCreateIcon(instance, w, h, planes, bits, a, b), Kind::CursorOrIcon);
}
HICON WINAPI CountCreateIconIndirect(PICONINFO info) {
    return Record(realCreateIconIndirect(info), Kind::CursorOrIcon);
}
HICON WINAPI CountCopyIcon(HICON icon) {
    return Record(realCopyIcon(icon), Kind::CursorOrIcon);
}
HANDLE WINAPI CountCopyImage(HANDLE image, UINT type, int w, int h, UINT flags) {
    HANDLE copy = realCopyImage(image, type, w, h, flags);
    if (copy != nullptr && (flags & LR_COPYDELETEORG) != 0 && copy != image) {
        Forget(image);
    }
    return copy == image ? copy : Record(copy, ImageKind(type));
}
HANDLE WINAPI CountLoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int w, int h,
                              UINT flags) {
    HANDLE image = realLoadImageW(instance, name, type, w, h, flags);
    // A shared image belongs to the system.
    return (flags & LR_SHARED) != 0 ? image : Record(image, ImageKind(type));
}
BOOL WINAPI CountDestroyCursor(HCURSOR cursor) {
    Forget(cursor);
    return realDestroyCursor(cursor);
}
BOOL WINAPI CountDestroyIcon(HICON icon) {
    Forget(icon);
    return realDestroyIcon(icon);
}
BOOL WINAPI CountSetSystemCursor(HCURSOR cursor, DWORD id) {
    const BOOL taken = realSetSystemCursor(cursor, id);
    if (taken) {
        Forget(cursor); // the system destroys it
    }
    return taken;
}
BOOL WINAPI CountGetIconInfo(HICON icon, PICONINFO info) {
    const BOOL read = realGetIconInfo(icon, info);
    if (read) {
        Record(info->hbmMask, Kind::Bitmap);
        Record(info->hbmColor, Kind::Bitmap);
    }
    return read;
}
HDC WINAPI CountGetDC(HWND window) {
    return Record(realGetDC(window), Kind::WindowDc);
}
HDC WINAPI CountGetWindowDC(HWND window) {
    return Record(realGetWindowDC(window), Kind::WindowDc);
}
HDC WINAPI CountGetDCEx(HWND window, HRGN clip, DWORD flags) {
    return Record(realGetDCEx(window, clip, flags), Kind::WindowDc);
}
int WINAPI CountReleaseDC(HWND window, HDC dc) {
    Forget(dc);
    return realReleaseDC(window, dc);
}
HWND WINAPI CountCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style,
                                 int x, int y, int w, int h, HWND parent, HMENU menu,
                                 HINSTANCE instance, LPVOID parameter) {
    return Record(realCreateWindowExW(exStyle, className, title, style, x, y, w, h, parent, menu,
                                      instance, parameter),
                  Kind::Window);
}
BOOL WINAPI CountDestroyWindow(HWND window) {
    Forget(window);
    return realDestroyWindow(window);
}
HMENU WINAPI CountCreateMenu() {
    return Record(realCreateMenu(), Kind::Menu);
}
HMENU WINAPI CountCreatePopupMenu() {
    return Record(realCreatePopupMenu(), Kind::Menu);
}
HMENU WINAPI CountLoadMenuW(HINSTANCE instance, LPCWSTR name) {
    return Record(realLoadMenuW(instance, name), Kind::Menu);
}
BOOL WINAPI CountDestroyMenu(HMENU menu) {
    Forget(menu);
    return realDestroyMenu(menu);
}
HHOOK WINAPI CountSetWindowsHookExW(int id, HOOKPROC procedure, HINSTANCE module, DWORD thread) {
    return Record(realSetWindowsHookExW(id, procedure, module, thread), Kind::Hook);
}
BOOL WINAPI CountUnhookWindowsHookEx(HHOOK hook) {
    Forget(hook);
    return realUnhookWindowsHookEx(hook);
}
HWINEVENTHOOK WINAPI CountSetWinEventHook(DWORD first, DWORD last, HMODULE module,
                                          WINEVENTPROC procedure, DWORD process, DWORD thread,
                                          DWORD flags) {
    return Record(realSetWinEventHook(first, last, module, procedure, process, thread, flags),
                  Kind::Hook);
}
BOOL WINAPI CountUnhookWinEvent(HWINEVENTHOOK hook) {
    Forget(hook);
    return realUnhookWinEvent(hook);
}
HDC WINAPI CountCreateCompatibleDC(HDC dc) {
    return Record(realCreateCompatibleDC(dc), Kind::Dc);
}
HDC WINAPI CountCreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* mode) {
    return Record(realCreateDCW(driver, device, port, mode), Kind::Dc);
}
BOOL WINAPI CountDeleteDC(HDC dc) {
    Forget(dc);
    return realDeleteDC(dc);
}
HBITMAP WINAPI CountCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, VOID** bits,
                                     HANDLE section, DWORD offset) {
    return Record(realCreateDIBSection(dc, info, usage, bits, section, offset), Kind::Bitmap);
}
HBITMAP WINAPI CountCreateBitmap(int w, int h, UINT planes, UINT bits, const VOID* data) {
    return Record(realCreateBitmap(w, h, planes, bits, data), Kind::Bitmap);
}
HBITMAP WINAPI CountCreateCompatibleBitmap(HDC dc, int w, int h) {
    return Record(realCreateCompatibleBitmap(dc, w, h), Kind::Bitmap);
}
HBITMAP WINAPI CountCreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init,
                                   const VOID* bits, const BITMAPINFO* info, UINT usage) {
    return Record(realCreateDIBitmap(dc, header, init, bits, info, usage), Kind::Bitmap);
}
HBRUSH WINAPI CountCreateSolidBrush(COLORREF colour) {
    return Record(realCreateSolidBrush(colour), Kind::OtherGdi);
}
HPEN WINAPI CountCreatePen(int style, int w, COLORREF colour) {
    return Record(realCreatePen(style, w, colour), Kind::OtherGdi);
}
HFONT WINAPI CountCreateFontIndirectW(const LOGFONTW* font) {
    return Record(realCreateFontIndirectW(font), Kind::OtherGdi);
}
HRGN WINAPI CountCreateRectRgn(int left, int top, int right, int bottom) {
    return Record(realCreateRectRgn(left, top, right, bottom), Kind::OtherGdi);
}
BOOL WINAPI CountDeleteObject(HGDIOBJ object) {
    Forget(object);
    return realDeleteObject(object);
}

struct Wrapper {
    const wchar_t* library;
    const char* name;
    void** real;
    void* counting;
};
#define GLIMRA_WRAP(library, name)                                                                 \
    Wrapper {                                                                                      \
        library, #name, reinterpret_cast<void**>(&real##name),                                     \
            reinterpret_cast<void*>(&Count##name)                                                  \
    }
const Wrapper kWrappers[] = {
    GLIMRA_WRAP(L"user32.dll", CreateCursor),
    GLIMRA_WRAP(L"user32.dll", CreateIcon),
    GLIMRA_WRAP(L"user32.dll", CreateIconIndirect),
    GLIMRA_WRAP(L"user32.dll", CopyIcon),
    GLIMRA_WRAP(L"user32.dll", CopyImage),
    GLIMRA_WRAP(L"user32.dll", LoadImageW),
    GLIMRA_WRAP(L"user32.dll", DestroyCursor),
    GLIMRA_WRAP(L"user32.dll", DestroyIcon),
    GLIMRA_WRAP(L"user32.dll", SetSystemCursor),
    GLIMRA_WRAP(L"user32.dll", GetIconInfo),
    GLIMRA_WRAP(L"user32.dll", GetDC),
    GLIMRA_WRAP(L"user32.dll", GetWindowDC),
    GLIMRA_WRAP(L"user32.dll", GetDCEx),
    GLIMRA_WRAP(L"user32.dll", ReleaseDC),
    GLIMRA_WRAP(L"user32.dll", CreateWindowExW),
    GLIMRA_WRAP(L"user32.dll", DestroyWindow),
    GLIMRA_WRAP(L"user32.dll", CreateMenu),
    GLIMRA_WRAP(L"user32.dll", CreatePopupMenu),
    GLIMRA_WRAP(L"user32.dll", LoadMenuW),
    GLIMRA_WRAP(L"user32.dll", DestroyMenu),
    GLIMRA_WRAP(L"user32.dll", SetWindowsHookExW),
    GLIMRA_WRAP(L"user32.dll", UnhookWindowsHookEx),
    GLIMRA_WRAP(L"user32.dll", SetWinEventHook),
    GLIMRA_WRAP(L"user32.dll", UnhookWinEvent),
    GLIMRA_WRAP(L"gdi32.dll", CreateCompatibleDC),
    GLIMRA_WRAP(L"gdi32.dll", CreateDCW),
    GLIMRA_WRAP(L"gdi32.dll", DeleteDC),
    GLIMRA_WRAP(L"gdi32.dll", CreateDIBSection),
    GLIMRA_WRAP(L"gdi32.dll", CreateBitmap),
    GLIMRA_WRAP(L"gdi32.dll", CreateCompatibleBitmap),
    GLIMRA_WRAP(L"gdi32.dll", CreateDIBitmap),
    GLIMRA_WRAP(L"gdi32.dll", CreateSolidBrush),
    GLIMRA_WRAP(L"gdi32.dll", CreatePen),
    GLIMRA_WRAP(L"gdi32.dll", CreateFontIndirectW),
    GLIMRA_WRAP(L"gdi32.dll", CreateRectRgn),
    GLIMRA_WRAP(L"gdi32.dll", DeleteObject),
};
#undef GLIMRA_WRAP

int wrapped = 0;

} // namespace

GuiObjectCounter::GuiObjectCounter() {
    {
        Held held;
        TheLedger().live.clear();
        TheLedger().made = 0;
        TheLedger().counting = true;
    }
    wrapped = 0;
    for (const Wrapper& wrapper : kWrappers) {
        *wrapper.real = reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(wrapper.library), wrapper.name));
        if (*wrapper.real != nullptr && ReplaceImports(*wrapper.real, wrapper.counting) > 0) {
            ++wrapped;
        }
    }
}

GuiObjectCounter::~GuiObjectCounter() {
    for (const Wrapper& wrapper : kWrappers) {
        if (*wrapper.real != nullptr) {
            ReplaceImports(wrapper.counting, *wrapper.real);
        }
    }
    Held held;
    TheLedger().counting = false;
    TheLedger().live.clear();
}

int GuiObjectCounter::Wrapped() const {
    return wrapped;
}

namespace {

// Windows and menus are destroyed with the window that holds them, without
// a call of their own.
bool StillExists(std::uintptr_t handle, Kind kind) {
    if (kind == Kind::Window) {
        return IsWindow(reinterpret_cast<HWND>(handle)) != FALSE;
    }
    if (kind == Kind::Menu) {
        return IsMenu(reinterpret_cast<HMENU>(handle)) != FALSE;
    }
    return true;
}

template <typename Visit> void ForEachLive(Visit visit) {
    Held held;
    for (const auto& [handle, entry] : TheLedger().live) {
        if (StillExists(handle, entry.first)) {
            visit(entry.first, entry.second);
        }
    }
}

} // namespace

std::size_t GuiObjectCounter::Live() const {
    std::size_t live = 0;
    ForEachLive([&](Kind, int count) { live += std::size_t(count); });
    return live;
}

std::size_t GuiObjectCounter::Made() const {
    Held held;
    return TheLedger().made;
}

std::string GuiObjectCounter::Describe() const {
    std::size_t counts[int(Kind::kCount)] = {};
    ForEachLive([&](Kind kind, int count) { counts[int(kind)] += std::size_t(count); });
    std::string text;
    for (int kind = 0; kind < int(Kind::kCount); ++kind) {
        if (counts[kind] != 0) {
            text +=
                (text.empty() ? "" : ", ") + std::to_string(counts[kind]) + " " + kKindNames[kind];
        }
    }
    return text.empty() ? "none" : text;
}

} // namespace TestSupport
