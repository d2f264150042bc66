#include "app/SessionNotification.h"

#include "ui/ReportFailure.h"

#include <wtsapi32.h>

namespace Dededid {

SessionNotification::SessionNotification(HWND target) {
    if (target == nullptr) {
        return;
    }
    if (WTSRegisterSessionNotification(target, NOTIFY_FOR_THIS_SESSION)) {
        window = target;
    } else {
        Orvex::GUI::Base::ReportFailure(L"SessionNotification", L"WTSRegisterSessionNotification");
    }
}

SessionNotification::~SessionNotification() {
    if (window != nullptr) {
        WTSUnRegisterSessionNotification(window);
    }
}

} // namespace Dededid
