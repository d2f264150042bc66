/*
 * Asks ntdll for the system version at run time and hands back only the build number. Each step
 * that fails ends in 0, which lies below both build thresholds of the header.
 */
#include "directx/WindowsBuild.h"

namespace Orvex::DirectX {

namespace {

// RTL_OSVERSIONINFOW, which not every SDK header declares.
struct VersionInfo {
    ULONG size;
    ULONG major;
    ULONG minor;
    ULONG build;
    ULONG platform;
    WCHAR servicePack[128];
};

using RtlGetVersionFunction = LONG(WINAPI*)(VersionInfo* info);

} // namespace

DWORD WindowsBuildNumber() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return 0;
    }
    const auto getVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (getVersion == nullptr) {
        return 0;
    }
    VersionInfo info{};
    // RtlGetVersion reads this field to learn which form of the structure it may fill, so it is
    // set before the call.
    info.size = sizeof(info);
    if (getVersion(&info) != 0) { // STATUS_SUCCESS
        return 0;
    }
    return info.build;
}

} // namespace Orvex::DirectX
