#include "tools/benchmark-e2e/StandIns.h"

#include "directx/Direct3DBase.h"
#include "directx/tests/ComStubsDirect3D9.h"
#include "directx/tests/OverlayDoubles.h"

#include <cstdio>
#include <cstring>
#include <psapi.h>
#include <vector>
#include <windows.h>

namespace GlimraBench {

namespace {

// The capture surface: the frame the device last "read from the screen".
struct CaptureSurface : ComStubs::Direct3DSurface9 {
    std::vector<std::uint32_t> memory;
    UINT width = 0;
    STDMETHOD(LockRect)(D3DLOCKED_RECT* out, const RECT*, DWORD) override {
        out->Pitch = INT(width * 4);
        out->pBits = memory.data();
        return D3D_OK;
    }
    STDMETHOD(UnlockRect)() override { return D3D_OK; }
};

struct CaptureDevice : ComStubs::Direct3DDevice9 {
    CaptureSurface surface;
    std::vector<std::uint32_t> picture;
    STDMETHOD(CreateOffscreenPlainSurface)
    (UINT width, UINT height, D3DFORMAT, D3DPOOL, IDirect3DSurface9** out, HANDLE*) override {
        surface.width = width;
        surface.memory.assign(std::size_t(width) * height, 0);
        picture.resize(surface.memory.size());
        for (UINT y = 0; y < height; ++y) {
            for (UINT x = 0; x < width; ++x) {
                picture[std::size_t(y) * width + x] = CoordinatePixel(int(x), int(y));
            }
        }
        surface.AddRef();
        *out = &surface;
        return D3D_OK;
    }
    // The one copy a capture costs here.
    STDMETHOD(GetFrontBufferData)(UINT, IDirect3DSurface9*) override {
        std::memcpy(surface.memory.data(), picture.data(), picture.size() * 4);
        return D3D_OK;
    }
};

struct CaptureDirect3D : ComStubs::Direct3D9 {
    CaptureDevice device;
    D3DDISPLAYMODE mode{};
    STDMETHOD(GetAdapterDisplayMode)(UINT, D3DDISPLAYMODE* out) override {
        *out = mode;
        return D3D_OK;
    }
    STDMETHOD(CreateDevice)
    (UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9** out) override {
        device.AddRef();
        *out = &device;
        return D3D_OK;
    }
};

void Report(const char* line, int length) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, DWORD(length), &written, nullptr);
}

// The overlay's front surface: a flip copies the back buffer here and
// reports what the frame shows.
struct ReportingOverlay : OverlayDoubles::Surface {
    std::vector<std::uint8_t> front;
    unsigned frames = 0;
    STDMETHOD(Flip)(LPDIRECTDRAWSURFACE7, DWORD) override {
        if (backBuffer == nullptr || backBuffer->memory.size() < 4) {
            return DDERR_GENERIC;
        }
        front = backBuffer->memory; // the one copy a flip costs here
        ++frames;
        std::uint32_t topLeft = 0;
        std::memcpy(&topLeft, front.data(), 4);
        char line[128];
        Report(line, std::snprintf(line, sizeof(line), "F %u %d %d\n", frames,
                                   PixelX(topLeft & 0xFFFFFF), PixelY(topLeft & 0xFFFFFF)));
        if (frames == 1 || frames % 1000 == 0) {
            ReportCounts();
        }
        return DD_OK;
    }
    void ReportCounts() {
        const HANDLE self = GetCurrentProcess();
        DWORD handles = 0;
        GetProcessHandleCount(self, &handles);
        PROCESS_MEMORY_COUNTERS memory{};
        memory.cb = sizeof(memory);
        GetProcessMemoryInfo(self, &memory, sizeof(memory));
        char line[160];
        Report(line, std::snprintf(line, sizeof(line), "C %u %lu %lu %lu %lu %lu\n", frames,
                                   handles, GetGuiResources(self, GR_GDIOBJECTS),
                                   GetGuiResources(self, GR_USEROBJECTS),
                                   (unsigned long)memory.PagefileUsage,
                                   (unsigned long)memory.WorkingSetSize));
    }
};

struct OverlayDirectDraw : OverlayDoubles::DirectDraw {
    ReportingOverlay reporting;
    STDMETHOD(CreateSurface)
    (LPDDSURFACEDESC2 description, LPDIRECTDRAWSURFACE7* out, IUnknown* outer) override {
        const HRESULT result = OverlayDoubles::DirectDraw::CreateSurface(description, out, outer);
        if (SUCCEEDED(result) && *out == &overlay) {
            reporting.width = overlay.width;
            reporting.height = overlay.height;
            reporting.pitch = overlay.pitch;
            reporting.format = overlay.format;
            reporting.memory = overlay.memory;
            reporting.backBuffer = &back;
            reporting.AddRef();
            *out = &reporting;
        }
        return result;
    }
};

CaptureDirect3D* direct3D = nullptr;
IDirect3D9* WINAPI CreateCaptureDirect3D(UINT) {
    return direct3D;
}

OverlayDirectDraw* directDraw = nullptr;
OverlayDoubles::Installed* installedDirectDraw = nullptr;
Orvex::DirectX::Direct3D::Direct3DCreateFunction previousDirect3D = nullptr;

} // namespace

StandIns::StandIns(int width, int height) {
    direct3D = new CaptureDirect3D;
    direct3D->mode = {UINT(width), UINT(height), 60, D3DFMT_X8R8G8B8};
    previousDirect3D =
        Orvex::DirectX::Direct3D::Direct3DBase::SetCreateFunction(&CreateCaptureDirect3D);
    directDraw = new OverlayDirectDraw;
    directDraw->screenWidth = DWORD(width);
    directDraw->screenHeight = DWORD(height);
    directDraw->accepted = {0}; // 32-bit RGB: the frame is copied as it is
    installedDirectDraw = new OverlayDoubles::Installed(directDraw);
}

StandIns::~StandIns() {
    delete installedDirectDraw;
    Orvex::DirectX::Direct3D::Direct3DBase::SetCreateFunction(previousDirect3D);
    delete directDraw;
    delete direct3D;
}

} // namespace GlimraBench
