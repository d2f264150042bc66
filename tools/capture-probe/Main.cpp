// glimra-capture-probe: prints the Windows build, whether a running Glimra
// has UI access, the output and the capture Glimra would choose, the
// captures that can be made on this machine, whether each of them reads the
// output window (a marker it shows), and what 100 frames of Output
// Duplication report (moved and changed rectangles). Move windows, scroll
// and type while it runs; it ends after 100 frames or a minute.
#include "app/ExclusionCheck.h"
#include "directx/DuplicationCapture.h"
#include "directx/FrameOutputChoice.h"
#include "directx/ScreenCapture.h"
#include "directx/WindowOutput.h"
#include "directx/WindowsBuild.h"

#include <cstdio>
#include <cwchar>
#include <windows.h>
// After windows.h:
#include <psapi.h>

namespace {

using namespace Orvex::DirectX;

const char* Describe(const FrameOutput* output) {
    if (output == nullptr) {
        return "none (the program would end with \"Unable to create overlay interface!\")";
    }
    const auto* window = dynamic_cast<const WindowOutput*>(output);
    if (window == nullptr) {
        return "hardware overlay (DirectDraw 7)";
    }
    switch (window->Exclusion()) {
    case CaptureExclusion::FromEveryCapture:
        return "window left out of every capture (WDA_EXCLUDEFROMCAPTURE)";
    case CaptureExclusion::FromDuplicationOnly:
        return "window left out of Output Duplication only (WCA_EXCLUDED_FROM_DDA)";
    case CaptureExclusion::None:
        break;
    }
    return "window without exclusion";
}

void Duplicate() {
    Dxgi::DuplicationCapture capture(Dxgi::SystemDuplicationEntries());
    if (!capture.Create()) {
        std::printf("Output Duplication: cannot be made here\n");
        return;
    }
    std::printf("Output Duplication: made; 100 frames follow\n");
    const DWORD start = GetTickCount();
    unsigned frames = 0;
    while (frames < 100 && GetTickCount() - start < 60000) {
        const Dxgi::DuplicationCounts before = capture.Counts();
        CaptureLease lease = capture.Acquire();
        const Dxgi::DuplicationCounts& after = capture.Counts();
        if (after.frames != before.frames) {
            ++frames;
            const Raster::PixelBuffer* picture = lease.Picture();
            std::printf("frame %3u: %u moved, %u changed rectangles%s%s%s, picture %dx%d\n", frames,
                        after.moves - before.moves, after.regions - before.regions,
                        after.pointerOnly != before.pointerOnly ? ", pointer only" : "",
                        after.fullCopies != before.fullCopies ? ", full copy" : "",
                        lease.DesktopChanged() ? ", desktop changed" : "",
                        picture ? picture->width : 0, picture ? picture->height : 0);
        }
        lease.End();
        Sleep(Dxgi::DuplicationCapture::kPollMilliseconds);
    }
    const Dxgi::DuplicationCounts& total = capture.Counts();
    std::printf("%u frames in %lu ms: %u moved and %u changed rectangles, %u pointer only, "
                "%u full copies, %u time-outs, %u failures\n",
                total.frames, GetTickCount() - start, total.moves, total.regions, total.pointerOnly,
                total.fullCopies, total.timeouts, total.failures);
}

// Whether Windows gave the running Glimra UI access (the installed, signed
// program that asks for it): its process token's TokenUIAccess.
void PrintUiAccessOfGlimra() {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, nullptr, L"Glimra")) != nullptr) {
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        if (wcsncmp(className, L"Orvex_GenericWndClass_Empty_", 28) == 0) {
            break;
        }
    }
    if (window == nullptr) {
        std::printf("UI access of Glimra: no Glimra is running (start it to see)\n");
        return;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    HANDLE token = nullptr;
    DWORD uiAccess = 0;
    DWORD size = 0;
    wchar_t image[MAX_PATH] = L"?";
    // Windows before Vista has no UI access (and Wine 8 cannot tell).
    const bool known =
        process != nullptr && OpenProcessToken(process, TOKEN_QUERY, &token) &&
        GetTokenInformation(token, TokenUIAccess, &uiAccess, sizeof(uiAccess), &size);
    const DWORD error = known ? 0 : GetLastError();
    if (process != nullptr) {
        GetModuleFileNameExW(process, nullptr, image, MAX_PATH);
    }
    if (known) {
        std::printf("UI access of Glimra (process %lu, %ls): %s\n", processId, image,
                    uiAccess != 0 ? "yes" : "no");
    } else {
        std::printf("UI access of Glimra (process %lu, %ls): cannot be read (error %lu)\n",
                    processId, image, error);
    }
    if (token != nullptr) {
        CloseHandle(token);
    }
    if (process != nullptr) {
        CloseHandle(process);
    }
}

// Whether the capture reads the window output: the window shows the marker,
// and the capture looks for it for about half a second, as Glimra checks it
// with its first desktop image.
const char* SeesWindow(WindowOutput& window, FrameCapture& capture, Raster::PixelBuffer& marker) {
    if (!capture.Create()) {
        return "capture cannot be made here";
    }
    if (!window.Present(&marker)) {
        return "the marker could not be shown";
    }
    for (int look = 0; look < 12; ++look) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        Sleep(40);
        CaptureLease lease = capture.Acquire();
        const Raster::PixelBuffer* picture = lease ? lease.Picture() : nullptr;
        if (picture != nullptr && Dededid::ShowsMarker(*picture)) {
            return "SEEN: the window is in the capture, Glimra would not keep this path";
        }
    }
    return "not seen: the window is left out";
}

void CheckExclusion(const FramePath& path) {
    auto* window = dynamic_cast<WindowOutput*>(path.output.get());
    if (window == nullptr) {
        return;
    }
    Raster::PixelBuffer marker{};
    if (!Raster::Allocate(marker, 32, std::uint16_t(window->Width()),
                          std::uint16_t(window->Height()), true)) {
        return;
    }
    Dededid::DrawMarker(marker);
    window->Show();
    {
        Dxgi::DuplicationCapture duplication(Dxgi::SystemDuplicationEntries());
        std::printf("Output window in Output Duplication: %s\n",
                    SeesWindow(*window, duplication, marker));
    }
    {
        Direct3D::ScreenCapture direct3D9;
        std::printf("Output window in the Direct3D 9 read: %s\n",
                    SeesWindow(*window, direct3D9, marker));
    }
    window->Hide();
    Raster::Release(marker);
}

// Physical pixels, as Glimra's manifest asks: per-monitor awareness version 2
// where the system has it (Windows 10 version 1703), else system awareness.
void BecomeDpiAware() {
    using SetContext = BOOL(WINAPI*)(HANDLE context);
    const auto set = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    const HANDLE perMonitorV2 = reinterpret_cast<HANDLE>(LONG_PTR(-4));
    if (set == nullptr || !set(perMonitorV2)) {
        SetProcessDPIAware();
    }
}

} // namespace

int main() {
    BecomeDpiAware();
    std::printf("Windows build %lu\n", WindowsBuildNumber());
    PrintUiAccessOfGlimra();
    std::printf("Primary screen %dx%d\n", GetSystemMetrics(SM_CXSCREEN),
                GetSystemMetrics(SM_CYSCREEN));
    {
        // Glimra's own choice, made as at its start-up.
        const FramePath path = ChooseFramePath(&MakeSystemDuplication);
        std::printf("Output: %s\n", Describe(path.output.get()));
        std::printf("Capture with it: %s%s\n",
                    path.captureKind == CaptureKind::Duplication ? "Output Duplication"
                                                                 : "Direct3D 9",
                    path.captureCreated ? "" : " (cannot be made here)");
        CheckExclusion(path);
    }
    {
        Direct3D::ScreenCapture capture;
        std::printf("Direct3D 9 capture: %s\n", capture.Create() ? "made" : "cannot be made here");
    }
    Duplicate();
    return 0;
}
