/*
 * Pumps the calling thread's queue, either waiting until WM_QUIT or only emptying it; both
 * translate key messages first, so that WM_CHAR is produced.
 */
#include "ui/MessageLoop.h"

#include "ui/ReportFailure.h"

#include <windows.h>

namespace Orvex::Core::Thread {

int RunMessageLoop() {
    MSG msg;
    for (;;) {
        const BOOL result = GetMessageW(&msg, nullptr, 0, 0);
        if (result == 0) {
            return static_cast<int>(msg.wParam);
        }
        // An error is -1, which a plain non-zero test would take for a message.
        if (result == -1) {
            GUI::Base::ReportFailure(nullptr, L"GetMessage");
            return -1;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void DrainMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // A null window posts to this thread's own queue.
            PostMessageW(msg.hwnd, WM_QUIT, msg.wParam, msg.lParam);
            // Going on would fetch the reposted WM_QUIT again and never end.
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace Orvex::Core::Thread
