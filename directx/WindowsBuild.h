#pragma once
// The build number of the running Windows, which decides what the system
// offers for keeping a window out of screen capture.

#include <windows.h>

namespace Orvex::DirectX {

// The answer of ntdll's RtlGetVersion, looked up at run time: unlike
// GetVersionEx it tells the truth whatever the program's manifest declares.
// 0 when it cannot be asked.
DWORD WindowsBuildNumber();

// Builds from which each way of leaving a window out of capture works.
// SetWindowDisplayAffinity(WDA_EXCLUDEFROMCAPTURE): Windows 10 version 2004;
// earlier builds accept the value and treat it as WDA_MONITOR, which leaves a
// black rectangle in every capture.
inline constexpr DWORD excludeFromCaptureBuild = 19041;
// SetWindowCompositionAttribute(WCA_EXCLUDED_FROM_DDA): Windows 10 version
// 1709; it leaves the window out of Output Duplication only.
inline constexpr DWORD excludedFromDuplicationBuild = 16299;

} // namespace Orvex::DirectX
