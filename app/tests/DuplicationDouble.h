#pragma once
// Output Duplication's place in the application, as a double for tests that
// run the whole application in their own process. Windows only.
#include "app/tests/AppFrameDoubles.h"
#include "directx/FrameCapture.h"
#include "raster/PixelBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <windows.h>

namespace DuplicationDoubles {

using AppFrameDoubles::kPicture;

// Output Duplication as the render thread sees it: the desktop is the known
// picture, into which a test may have a region painted; a lease counts as a
// changed desktop only after creation and after such a painting. Each
// frame's working picture is a copy of the desktop made when the frame asks
// for it. Leases and pictures are counted: a frame that presents asks for its
// picture, a frame at rest does not.
// With seesOutput set it behaves as a duplication that the window's exclusion
// does not work for: each lease reads what the output window shows into the
// desktop while the window is visible, as a capture of the screen would.
// While accepts is false Create fails, and frames get no picture; a refusal
// for now (refusedForNow) makes the capture again at the first frame after
// accepts is set, as the system's duplication does on its retry.
struct DuplicationDouble : Orvex::DirectX::FrameCapture {
    static inline std::atomic<bool> accepts{true};
    static inline std::atomic<bool> seesOutput{false};
    static inline bool refusedForNow = false;
    static inline DuplicationDouble* made = nullptr;
    static constexpr int kRegion = 64; // the painted region: 16, 16 to 80, 80

    DuplicationDouble() { made = this; }
    ~DuplicationDouble() override {
        made = nullptr;
        Raster::Release(desktop);
        Raster::Release(picture);
    }
    bool Create() override {
        created = accepts.load();
        if (!created) {
            return false;
        }
        const auto width = std::uint16_t(GetSystemMetrics(SM_CXSCREEN));
        const auto height = std::uint16_t(GetSystemMetrics(SM_CYSCREEN));
        Raster::Release(desktop);
        Raster::Release(picture);
        if (!Raster::Allocate(desktop, 32, width, height, true) ||
            !Raster::Allocate(picture, 32, width, height, true)) {
            return false;
        }
        Raster::Fill(desktop, kPicture);
        changed = true;
        return true;
    }
    // Paints the region on the render thread, before the next lease.
    void PaintRegion(std::uint32_t colour) { regionColour = colour; }
    bool MakesItselfLater() const override { return !created && refusedForNow; }
    Orvex::DirectX::CaptureLease Acquire() override {
        ++leases;
        if (!created && (!refusedForNow || !Create())) {
            return {};
        }
        // The window covers the screen; a region painted now lies above it.
        if (seesOutput && ReadOutputWindow()) {
            changed = true;
        }
        if (const std::uint32_t colour = regionColour.exchange(0)) {
            for (int y = 16; y < 16 + kRegion; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(desktop.bits + y * desktop.pitch);
                std::fill(row + 16, row + 16 + kRegion, colour);
            }
            changed = true;
        }
        return Orvex::DirectX::CaptureLease(*this, changed.exchange(false));
    }
    unsigned PollMilliseconds() const override { return 33; }
    Raster::PixelBuffer* LeasePicture() override {
        ++pictures;
        Raster::Copy(desktop, picture);
        return &picture;
    }
    void EndLease() override {}
    // The output window's pixels into the desktop, through a DIB section;
    // false while there is no visible output window.
    bool ReadOutputWindow() {
        const HWND window = FindWindowW(L"Glimra_OutputWindow", nullptr);
        if (window == nullptr || !IsWindowVisible(window)) {
            return false;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = desktop.width;
        info.bmiHeader.biHeight = -int(desktop.height);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC windowDc = GetDC(window);
        HDC memoryDc = CreateCompatibleDC(windowDc);
        HBITMAP bitmap = CreateDIBSection(memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ previous = SelectObject(memoryDc, bitmap);
        const bool read = bits != nullptr && BitBlt(memoryDc, 0, 0, desktop.width, desktop.height,
                                                    windowDc, 0, 0, SRCCOPY) != FALSE;
        GdiFlush();
        if (read) {
            for (int y = 0; y < desktop.height; ++y) {
                std::memcpy(desktop.bits + y * desktop.pitch,
                            static_cast<const std::uint8_t*>(bits) +
                                std::size_t(y) * desktop.width * 4,
                            std::size_t(desktop.width) * 4);
            }
        }
        SelectObject(memoryDc, previous);
        DeleteObject(bitmap);
        DeleteDC(memoryDc);
        ReleaseDC(window, windowDc);
        return read;
    }
    void RequestRetry() override { ++retries; }

    bool created = false;
    Raster::PixelBuffer desktop{}, picture{};
    std::atomic<bool> changed{false};
    std::atomic<std::uint32_t> regionColour{0};
    std::atomic<int> leases{0}, pictures{0}, retries{0};
};

inline Orvex::DirectX::FrameCapturePtr MakeDuplicationDouble() {
    return std::make_unique<DuplicationDouble>();
}

// Lets leases leases of the capture pass, handling this thread's messages;
// fails the test when they do not come within 10 seconds.
inline void LetLeasesPass(const DuplicationDouble& capture, int leases) {
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const int target = capture.leases.load() + leases;
    const DWORD start = GetTickCount();
    while (capture.leases.load() < target && GetTickCount() - start < 10000) {
        AppFrameDoubles::WaitPumping(never, 10);
    }
    CloseHandle(never);
    EXPECT_GE(capture.leases.load(), target) << "frames stopped asking the capture";
}

// Waits, handling this thread's messages, until the capture has lent more
// than pictures pictures, for at most 5 seconds.
inline bool WaitForPictureAfter(const DuplicationDouble& capture, int pictures) {
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const DWORD start = GetTickCount();
    while (capture.pictures.load() <= pictures && GetTickCount() - start < 5000) {
        AppFrameDoubles::WaitPumping(never, 10);
    }
    CloseHandle(never);
    return capture.pictures.load() > pictures;
}

} // namespace DuplicationDoubles
