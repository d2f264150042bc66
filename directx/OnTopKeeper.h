#pragma once
// Keeps a topmost window above the windows shown, reordered or brought to the
// foreground after it (menus, tooltips, drop-downs, notifications, programs
// "always on top"), as OnTopRule decides. The system's window events reach
// it out of context, on the thread that made it, through that thread's
// message loop; make and destroy it on the window's own thread. Windows
// only; one object at a time.

#include "directx/OnTopRule.h"
#include "ui/UniqueHandle.h"

#include <cstdint>
#include <windows.h>

namespace Orvex::DirectX {

class OnTopKeeper {
public:
    explicit OnTopKeeper(HWND window, const OnTopLimits& limits = {});
    ~OnTopKeeper();
    OnTopKeeper(const OnTopKeeper&) = delete;
    OnTopKeeper& operator=(const OnTopKeeper&) = delete;

    // Whether the three event hooks were set.
    bool Watching() const;
    // How often the window was raised; tests read it.
    std::uint32_t Raises() const { return raises; }

    // Whether no visible window lies above the window in the z-order; a
    // hidden window counts as on top, since nothing is to be raised.
    static bool OnTop(HWND window);

private:
    static void CALLBACK OnWindowEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                       LONG child, DWORD thread, DWORD time);
    static void CALLBACK OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
    void Check();

    HWND window;
    OnTopRule rule;
    Orvex::Core::UniqueWinEventHook shownHook;
    Orvex::Core::UniqueWinEventHook reorderedHook;
    Orvex::Core::UniqueWinEventHook foregroundHook;
    bool checkPending = false;
    std::uint32_t raises = 0;
};

} // namespace Orvex::DirectX
