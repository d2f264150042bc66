#pragma once
// The application's capture and overlay on recording Direct3D 9 and
// DirectDraw 7 doubles, for tests that run the whole application in their
// own process: every capture shows a known picture, and the overlay keeps
// the back buffer of its last flip. Windows only.
#include "directx/tests/ComStubsDirect3D9.h"
#include "directx/tests/OverlayDoubles.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

namespace AppFrameDoubles {

inline constexpr std::uint32_t kPicture = 0x00306090u; // every captured pixel

// A picture in which every pixel tells where it came from: its row in the
// upper and its column in the lower twelve bits, so a wrong region, a wrong
// zoom or a missing enlargement all show in the output.
inline std::uint32_t Gradient(int x, int y) {
    return std::uint32_t(y & 0xFFF) << 12 | std::uint32_t(x & 0xFFF);
}

// The capture surface: every lock shows the known picture, kPicture
// everywhere unless paint is set. Unless still is set, the desktop changes
// with every read, wherever a lens looks, so frames keep coming at the
// capture's pace: every pixel's fourth byte, which no test looks at, counts
// the reads.
struct PictureSurface : ComStubs::Direct3DSurface9 {
    UINT width = 0, height = 0;
    std::uint32_t (*paint)(int x, int y) = nullptr;
    std::vector<std::uint32_t> memory;
    std::atomic<bool> still{false};
    std::uint32_t reads = 0;
    STDMETHOD(LockRect)(D3DLOCKED_RECT* out, const RECT*, DWORD) override {
        memory.assign(std::size_t(width) * height, kPicture);
        if (paint != nullptr) {
            for (UINT y = 0; y < height; ++y) {
                for (UINT x = 0; x < width; ++x) {
                    memory[std::size_t(y) * width + x] = paint(int(x), int(y));
                }
            }
        }
        if (!still) {
            for (std::uint32_t& pixel : memory) {
                pixel = (pixel & 0x00FFFFFFu) | reads << 24;
            }
        }
        out->Pitch = INT(width * 4);
        out->pBits = memory.data();
        return D3D_OK;
    }
    STDMETHOD(UnlockRect)() override { return D3D_OK; }
};

struct PictureDevice : ComStubs::Direct3DDevice9 {
    PictureSurface surface;
    STDMETHOD(CreateOffscreenPlainSurface)
    (UINT width, UINT height, D3DFORMAT, D3DPOOL, IDirect3DSurface9** out, HANDLE*) override {
        surface.width = width;
        surface.height = height;
        surface.AddRef();
        *out = &surface;
        return D3D_OK;
    }
    STDMETHOD(GetFrontBufferData)(UINT, IDirect3DSurface9*) override {
        ++surface.reads;
        return D3D_OK;
    }
};

struct PictureDirect3D : ComStubs::Direct3D9 {
    PictureDevice device;
    D3DDISPLAYMODE mode{};
    bool refuseDevice = false; // as a driver in the middle of a mode change
    int deviceRequests = 0;
    STDMETHOD(GetAdapterDisplayMode)(UINT, D3DDISPLAYMODE* out) override {
        *out = mode;
        return D3D_OK;
    }
    STDMETHOD(CreateDevice)
    (UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9** out) override {
        ++deviceRequests;
        if (refuseDevice) {
            *out = nullptr;
            return D3DERR_NOTAVAILABLE;
        }
        device.AddRef();
        *out = &device;
        return D3D_OK;
    }
};

inline PictureDirect3D* direct3D = nullptr;
inline IDirect3D9* WINAPI CreatePictureDirect3D(UINT) {
    return direct3D;
}

// The overlay front surface, recording each flip under a lock and announcing it.
struct RecordingOverlay : OverlayDoubles::Surface {
    CRITICAL_SECTION lock;
    HANDLE flippedEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::vector<std::uint8_t> last;
    int flips = 0;
    RecordingOverlay() { InitializeCriticalSection(&lock); }
    ~RecordingOverlay() override {
        DeleteCriticalSection(&lock);
        CloseHandle(flippedEvent);
    }
    STDMETHOD(Flip)(LPDIRECTDRAWSURFACE7, DWORD) override {
        EnterCriticalSection(&lock);
        last = backBuffer->memory;
        ++flips;
        LeaveCriticalSection(&lock);
        SetEvent(flippedEvent);
        return DD_OK;
    }
};

struct RecordingDirectDraw : OverlayDoubles::DirectDraw {
    RecordingOverlay recording;
    STDMETHOD(CreateSurface)
    (LPDDSURFACEDESC2 description, LPDIRECTDRAWSURFACE7* out, IUnknown* outer) override {
        const HRESULT result = OverlayDoubles::DirectDraw::CreateSurface(description, out, outer);
        if (SUCCEEDED(result) && *out == &overlay) {
            // Hand out the recording surface, shaped like the overlay.
            recording.width = overlay.width;
            recording.height = overlay.height;
            recording.pitch = overlay.pitch;
            recording.format = overlay.format;
            recording.memory = overlay.memory;
            recording.backBuffer = &back;
            recording.AddRef();
            *out = &recording;
        }
        return result;
    }
};

// The exit code of the last quit message taken from this thread's queue.
inline int lastQuitCode = -1;

// Handles what is sent or posted to this thread's windows until the event
// is signalled or the time is up. A quit message is noted, not acted on.
inline bool WaitPumping(HANDLE event, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed > timeoutMs) {
            return false;
        }
        const DWORD result =
            MsgWaitForMultipleObjects(1, &event, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0) {
            return true;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                lastQuitCode = int(message.wParam);
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// The back buffer of a flip made by a frame that started after this call,
// handling this thread's messages meanwhile; empty (and a failure) when no
// flip comes within ten seconds.
inline std::vector<std::uint8_t> NextFlip(RecordingDirectDraw& directDraw) {
    RecordingOverlay& recording = directDraw.recording;
    EnterCriticalSection(&recording.lock);
    const int target = recording.flips + 2;
    LeaveCriticalSection(&recording.lock);
    for (;;) {
        if (!WaitPumping(recording.flippedEvent, 10000)) {
            ADD_FAILURE() << "no flip";
            return {};
        }
        EnterCriticalSection(&recording.lock);
        const bool done = recording.flips >= target;
        std::vector<std::uint8_t> copy = done ? recording.last : std::vector<std::uint8_t>{};
        LeaveCriticalSection(&recording.lock);
        if (done) {
            return copy;
        }
    }
}

// A pixel of a flipped back buffer, without its fourth byte.
inline std::uint32_t At(const RecordingDirectDraw& directDraw,
                        const std::vector<std::uint8_t>& flip, int x, int y) {
    std::uint32_t value = 0;
    std::memcpy(&value, flip.data() + std::size_t(y) * directDraw.back.pitch + x * 4, 4);
    return value & 0x00FFFFFFu;
}

} // namespace AppFrameDoubles
