#include "directx/ScreenCapture.h"

namespace Orvex::DirectX::Direct3D {

namespace {

constexpr DWORD lockFlags = D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE;
constexpr INT largestPitch = 0xFFFF; // what PixelBuffer::pitch can hold

} // namespace

ScreenCapture::ScreenCapture() = default;

ScreenCapture::~ScreenCapture() {
    surface.Reset();
    device.Reset();
    buffer.reset();
}

bool ScreenCapture::Create(UINT adapterIndex) {
    surface.Reset();
    device.Reset();
    buffer.reset();
    adapter = adapterIndex;

    IDirect3D9* direct3D = Interface();
    if (direct3D == nullptr) {
        return false;
    }
    if (FAILED(direct3D->GetAdapterDisplayMode(adapter, &displayMode))) {
        return false;
    }
    HWND desktop = GetDesktopWindow();
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = displayMode.Width;
    parameters.BackBufferHeight = displayMode.Height;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.MultiSampleQuality = 0;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.hDeviceWindow = desktop;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = FALSE;
    parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    parameters.FullScreen_RefreshRateInHz = 0;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    if (FAILED(direct3D->CreateDevice(adapter, D3DDEVTYPE_HAL, desktop,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                      device.Put()))) {
        return false;
    }
    return SUCCEEDED(device->CreateOffscreenPlainSurface(displayMode.Width, displayMode.Height,
                                                         D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                                         surface.Put(), nullptr));
}

Raster::PixelBuffer* ScreenCapture::Capture() {
    // A Create that failed at the surface leaves a device without a surface.
    if (!device || !surface) {
        return nullptr;
    }
    const auto width = static_cast<std::uint16_t>(displayMode.Width);
    const auto height = static_cast<std::uint16_t>(displayMode.Height);
    if (!buffer || buffer->width != displayMode.Width || buffer->height != displayMode.Height) {
        buffer = Raster::CreateBuffer();
        if (!buffer) {
            return nullptr;
        }
        Raster::Wrap(*buffer, width, height, nullptr, 0);
    }
    // On failure the surface keeps the previous picture, which is then shown.
    device->GetFrontBufferData(0, surface.Get());

    D3DLOCKED_RECT locked{};
    if (FAILED(surface->LockRect(&locked, nullptr, lockFlags))) {
        return nullptr;
    }
    if (locked.pBits == nullptr || locked.Pitch < 4 * static_cast<INT>(displayMode.Width) ||
        locked.Pitch > largestPitch) {
        surface->UnlockRect();
        return nullptr;
    }
    if (buffer->borrowed) {
        // Rows lie the pitch the lock reports apart, which may exceed 4 * width.
        Raster::Wrap(*buffer, width, height, locked.pBits,
                     static_cast<std::uint16_t>(locked.Pitch));
    }
    return buffer.get();
}

CaptureLease ScreenCapture::Acquire() {
    // A failed Capture leaves the surface unlocked: nothing to give back.
    if (Capture() == nullptr) {
        return {};
    }
    return CaptureLease(*this, true);
}

void ScreenCapture::Unlock() {
    if (surface) {
        surface->UnlockRect();
    }
}

} // namespace Orvex::DirectX::Direct3D
