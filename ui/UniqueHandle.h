// Move-only owners of Windows handles. One traits record per kind of handle
// says what its empty value is and how it is closed; every owner is one alias
// of UniqueResource. Closing keeps GetLastError, so a failure report made
// after a cleanup still shows the real error.
#pragma once

#include <windows.h>

namespace Orvex::Core {

template <typename Traits> class UniqueResource {
public:
    using Type = typename Traits::Type;

    UniqueResource() = default;
    explicit UniqueResource(Type value) : value(value) {}
    ~UniqueResource() { Reset(); }

    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;

    UniqueResource(UniqueResource&& other) noexcept : value(other.Release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }

    Type Get() const { return value; }
    bool IsValid() const { return value != Traits::Invalid(); }
    explicit operator bool() const { return IsValid(); }

    // Closes the current value (if any) and takes ownership of newValue.
    void Reset(Type newValue = Traits::Invalid()) {
        if (value != Traits::Invalid() && value != newValue) {
            const DWORD error = GetLastError();
            Traits::Close(value);
            SetLastError(error);
        }
        value = newValue;
    }

    // Gives up ownership without closing.
    Type Release() {
        Type old = value;
        value = Traits::Invalid();
        return old;
    }

    // Out-parameter access for creation calls: closes the old value first.
    Type* Put() {
        Reset();
        return &value;
    }

private:
    Type value = Traits::Invalid();
};

// Traits of a handle whose empty value is null and which one function closes.
template <typename T, auto CloseFunction> struct NullClosedTraits {
    using Type = T;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { CloseFunction(h); }
};

// CreateFileW and a few others answer INVALID_HANDLE_VALUE on failure.
struct FileHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { CloseHandle(h); }
};

using KernelHandleTraits = NullClosedTraits<HANDLE, &CloseHandle>;
using ModuleTraits = NullClosedTraits<HMODULE, &FreeLibrary>;
using HookTraits = NullClosedTraits<HHOOK, &UnhookWindowsHookEx>;
using WinEventHookTraits = NullClosedTraits<HWINEVENTHOOK, &UnhookWinEvent>;
// A device context made with CreateDC or CreateCompatibleDC.
using CreatedDcTraits = NullClosedTraits<HDC, &DeleteDC>;
template <typename T> using GdiObjectTraits = NullClosedTraits<T, &DeleteObject>;
using IconTraits = NullClosedTraits<HICON, &DestroyIcon>;
using CursorTraits = NullClosedTraits<HCURSOR, &DestroyCursor>;
using MenuTraits = NullClosedTraits<HMENU, &DestroyMenu>;
using WindowTraits = NullClosedTraits<HWND, &DestroyWindow>;
using LocalMemoryTraits = NullClosedTraits<HLOCAL, &LocalFree>;

using UniqueHandle = UniqueResource<KernelHandleTraits>;
using UniqueFile = UniqueResource<FileHandleTraits>;
using UniqueModule = UniqueResource<ModuleTraits>;
using UniqueHook = UniqueResource<HookTraits>;
using UniqueWinEventHook = UniqueResource<WinEventHookTraits>;
using UniqueCreatedDc = UniqueResource<CreatedDcTraits>;
using UniqueGdiObject = UniqueResource<GdiObjectTraits<HGDIOBJ>>;
using UniqueBitmap = UniqueResource<GdiObjectTraits<HBITMAP>>;
using UniqueBrush = UniqueResource<GdiObjectTraits<HBRUSH>>;
using UniqueIcon = UniqueResource<IconTraits>;
using UniqueCursor = UniqueResource<CursorTraits>;
using UniqueMenu = UniqueResource<MenuTraits>;
using UniqueWindow = UniqueResource<WindowTraits>;
using UniqueLocalMemory = UniqueResource<LocalMemoryTraits>;

// A window's device context from GetDC / GetWindowDC, given back with ReleaseDC.
class UniqueWindowDc {
public:
    UniqueWindowDc() = default;
    UniqueWindowDc(HWND window, HDC dc) : window(window), dc(dc) {}
    ~UniqueWindowDc() { Reset(); }

    UniqueWindowDc(const UniqueWindowDc&) = delete;
    UniqueWindowDc& operator=(const UniqueWindowDc&) = delete;
    UniqueWindowDc(UniqueWindowDc&& other) noexcept : window(other.window), dc(other.dc) {
        other.window = nullptr;
        other.dc = nullptr;
    }
    UniqueWindowDc& operator=(UniqueWindowDc&& other) noexcept {
        if (this != &other) {
            Reset();
            window = other.window;
            dc = other.dc;
            other.window = nullptr;
            other.dc = nullptr;
        }
        return *this;
    }

    // GetDC of the window (null: the whole screen).
    static UniqueWindowDc Of(HWND window) { return UniqueWindowDc(window, GetDC(window)); }

    HDC Get() const { return dc; }
    bool IsValid() const { return dc != nullptr; }
    explicit operator bool() const { return IsValid(); }

    void Reset() {
        if (dc) {
            const DWORD error = GetLastError();
            ReleaseDC(window, dc);
            SetLastError(error);
        }
        window = nullptr;
        dc = nullptr;
    }

private:
    HWND window = nullptr;
    HDC dc = nullptr;
};

// Selects a GDI object into a DC and selects the previous one back at scope end.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object) : dc(dc), previous(SelectObject(dc, object)) {}
    ~ScopedSelect() {
        if (previous && previous != HGDI_ERROR) {
            SelectObject(dc, previous);
        }
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

private:
    HDC dc;
    HGDIOBJ previous;
};

// Runs a callable when the scope ends, unless dismissed.
template <typename F> class ScopeExit {
public:
    explicit ScopeExit(F f) : f(f) {}
    ~ScopeExit() {
        if (active) {
            f();
        }
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    void Dismiss() { active = false; }

private:
    F f;
    bool active = true;
};

} // namespace Orvex::Core
