/*
 * Lets one message at a time through a window's filter, by a call looked up at run time or by the
 * replacement set for it, which goes first until null is set again.
 */
#include "app/MessageFilter.h"

namespace Dededid {

namespace {

MessageFilterCall gReplacement = nullptr;

// Windows 7 and later; looked up so the program still starts without it.
MessageFilterCall SystemFilterCall() {
    // GetModuleHandleW takes no reference, so there is nothing to free. If either lookup fails,
    // AllowMessageFromLowerRights does nothing.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 == nullptr ? nullptr
                             : reinterpret_cast<MessageFilterCall>(reinterpret_cast<void*>(
                                   GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
}

} // namespace

void AllowMessageFromLowerRights(HWND window, UINT message) {
    constexpr DWORD kAllow = 1; // MSGFLT_ALLOW
    const MessageFilterCall filter = gReplacement != nullptr ? gReplacement : SystemFilterCall();
    if (filter != nullptr && window != nullptr && message != 0) {
        filter(window, message, kAllow, nullptr);
    }
}

MessageFilterCall SetMessageFilterCall(MessageFilterCall call) {
    const MessageFilterCall previous = gReplacement;
    gReplacement = call;
    return previous;
}

} // namespace Dededid
