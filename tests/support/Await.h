#pragma once
// Bounded waits for tests: a wait that runs out fails the test, naming what
// it waited for, instead of leaving the test to end at CTest's time-out.
// Windows only.

#include <gtest/gtest.h>
#include <windows.h>

namespace TestSupport {

inline constexpr DWORD kAwaitMilliseconds = 10000;

// Waits for object to be signalled; false, with a failure, when it is not
// within milliseconds.
inline bool Await(HANDLE object, const char* what, DWORD milliseconds = kAwaitMilliseconds) {
    if (WaitForSingleObject(object, milliseconds) == WAIT_OBJECT_0) {
        return true;
    }
    ADD_FAILURE() << "waited " << milliseconds << " ms in vain for " << what;
    return false;
}

// Checks condition() every millisecond or so until it holds; false, with a
// failure, when it does not within milliseconds.
template <typename Condition>
bool AwaitTrue(Condition condition, const char* what, DWORD milliseconds = kAwaitMilliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (!condition()) {
        if (GetTickCount64() >= deadline) {
            ADD_FAILURE() << "waited " << milliseconds << " ms in vain for " << what;
            return false;
        }
        Sleep(1);
    }
    return true;
}

} // namespace TestSupport
