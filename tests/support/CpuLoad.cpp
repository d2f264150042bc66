// glimra-cpu-load PARENT-PROCESS-ID THREADS: keeps THREADS threads busy
// until the parent process ends, so a test can run its program on a loaded
// machine. Ends by itself also when the test that started it crashed.
#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <windows.h>

namespace {

volatile LONG stop = 0;

DWORD WINAPI Spin(void*) {
    unsigned value = 1;
    while (stop == 0) {
        value = value * 1664525u + 1013904223u;
    }
    return value;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        return 2;
    }
    HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, DWORD(std::wcstoul(argv[1], nullptr, 10)));
    const int threads = std::max(1, std::min(16, _wtoi(argv[2])));
    if (parent == nullptr) {
        return 1;
    }
    HANDLE spinners[16] = {};
    for (int i = 0; i < threads; ++i) {
        spinners[i] = CreateThread(nullptr, 0, Spin, nullptr, 0, nullptr);
    }
    WaitForSingleObject(parent, INFINITE);
    InterlockedExchange(&stop, 1);
    for (int i = 0; i < threads; ++i) {
        if (spinners[i] != nullptr) {
            WaitForSingleObject(spinners[i], INFINITE);
            CloseHandle(spinners[i]);
        }
    }
    CloseHandle(parent);
    return 0;
}
