#include "directx/ScreenCapture.h"

#include <cstring>

namespace Orvex::DirectX::Direct3D {

namespace {

constexpr DWORD lockFlags = D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE;
constexpr INT largestPitch = 0xFFFF; // what PixelBuffer::pitch can hold

ScreenCapture::TickCountFunction tickCount = &GetTickCount;

} // namespace

ScreenCapture::TickCountFunction ScreenCapture::SetTickCountFunction(TickCountFunction function) {
    const TickCountFunction previous = tickCount;
    tickCount = function;
    return previous;
}

ScreenCapture::ScreenCapture() = default;

ScreenCapture::~ScreenCapture() {
    surface.Reset();
    device.Reset();
    buffer.reset();
    Raster::Release(lastPicture);
    Raster::Release(mirrorMemory);
}

bool ScreenCapture::Create(UINT adapterIndex) {
    surface.Reset();
    device.Reset();
    buffer.reset();
    Raster::Release(lastPicture);
    Raster::Release(mirrorMemory);
    mirrored = lastAsked = Raster::Rect{0, 0, 0, 0};
    lastPictureKept = false;
    comparePending = false;
    surfaceDrawn = false;
    adapter = adapterIndex;
    lost = false;

    IDirect3D9* direct3D = Interface();
    if (direct3D == nullptr) {
        return false;
    }
    if (FAILED(direct3D->GetAdapterDisplayMode(adapter, &displayMode))) {
        return false;
    }
    HWND desktop = GetDesktopWindow();
    parameters = D3DPRESENT_PARAMETERS{};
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
    if (!MakeDevice(direct3D)) {
        return false;
    }
    madeOnThread = GetCurrentThreadId();
    const bool made = SUCCEEDED(
        device->CreateOffscreenPlainSurface(displayMode.Width, displayMode.Height, D3DFMT_A8R8G8B8,
                                            D3DPOOL_SCRATCH, surface.Put(), nullptr));
    remaking = remaking && !made;
    // Without the copy every read counts as changed, as frames never rest.
    if (made && displayMode.Width <= 0xFFFF && displayMode.Height <= 0xFFFF) {
        Raster::Allocate(lastPicture, 32, static_cast<std::uint16_t>(displayMode.Width),
                         static_cast<std::uint16_t>(displayMode.Height), true);
    }
    return made;
}

bool ScreenCapture::MakeDevice(IDirect3D9* direct3D) {
    const HWND desktop = GetDesktopWindow();
    constexpr DWORD behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    D3DPRESENT_PARAMETERS asked = parameters; // the calls may write into them
    ComPtr<IDirect3D9Ex> extended;
    if (SUCCEEDED(direct3D->QueryInterface(__uuidof(IDirect3D9Ex),
                                           reinterpret_cast<void**>(extended.Put())))) {
        // Windowed: no full-screen display mode.
        IDirect3DDevice9Ex* made = nullptr;
        if (FAILED(extended->CreateDeviceEx(adapter, D3DDEVTYPE_HAL, desktop, behaviour, &asked,
                                            nullptr, &made))) {
            return false;
        }
        *device.Put() = made; // the Ex device is an IDirect3DDevice9; its reference moves
        return true;
    }
    return SUCCEEDED(
        direct3D->CreateDevice(adapter, D3DDEVTYPE_HAL, desktop, behaviour, &asked, device.Put()));
}

bool ScreenCapture::ReadAllowed() {
    const DWORD now = tickCount();
    if (checked && now - checkedAt < kCheckMilliseconds) {
        return !lost && device && surface;
    }
    checked = true;
    checkedAt = now;
    if (!device || !surface) {
        // Only a device that went is made again: a Create that failed (also
        // one that made a device without a surface) stays failed.
        return remaking && Create(adapter);
    }
    // TestCooperativeLevel fails on another thread than the one that made
    // the device: a device made at start-up (or at a display change) on the
    // window's thread is made anew on this one before it is asked.
    if (madeOnThread != GetCurrentThreadId()) {
        remaking = true;
        return Create(adapter) && Cooperative();
    }
    return Cooperative();
}

bool ScreenCapture::Cooperative() {
    const HRESULT state = device->TestCooperativeLevel();
    lost = state == D3DERR_DEVICELOST;
    if (lost) {
        return false; // until it can be reset
    }
    if (state == D3DERR_DEVICENOTRESET) {
        return Remake(true);
    }
    if (state == D3DERR_DRIVERINTERNALERROR || state == D3DERR_DEVICEREMOVED ||
        state == D3DERR_DEVICEHUNG) {
        return Remake(false);
    }
    return true;
}

bool ScreenCapture::Remake(bool resettable) {
    remaking = true;
    IDirect3D9* direct3D = Interface();
    D3DDISPLAYMODE now{};
    if (resettable && direct3D != nullptr &&
        SUCCEEDED(direct3D->GetAdapterDisplayMode(adapter, &now)) &&
        now.Width == displayMode.Width && now.Height == displayMode.Height) {
        D3DPRESENT_PARAMETERS again = parameters;
        if (SUCCEEDED(device->Reset(&again))) {
            remaking = false;
            return true;
        }
    }
    return Create(adapter);
}

Raster::PixelBuffer* ScreenCapture::Capture() {
    if (!Read()) {
        return nullptr;
    }
    // The caller may draw into the picture: the copy is made whole first.
    KeepWhole();
    surfaceDrawn = true;
    return buffer.get();
}

bool ScreenCapture::Read() {
    if (!ReadAllowed()) {
        return false;
    }
    const auto width = static_cast<std::uint16_t>(displayMode.Width);
    const auto height = static_cast<std::uint16_t>(displayMode.Height);
    if (!buffer || buffer->width != displayMode.Width || buffer->height != displayMode.Height) {
        buffer = Raster::CreateBuffer();
        if (!buffer) {
            return false;
        }
        Raster::Wrap(*buffer, width, height, nullptr, 0);
    }
    // On failure the surface holds the last read, or what a frame drew into
    // it since: the last picture read goes back in (KeepPicture), unless the
    // device says it was lost.
    const bool read = SUCCEEDED(device->GetFrontBufferData(0, surface.Get()));
    if (!read) {
        checkedAt = tickCount();
        if (!Cooperative() || !device || !surface) {
            return false;
        }
    }

    D3DLOCKED_RECT locked{};
    if (FAILED(surface->LockRect(&locked, nullptr, lockFlags))) {
        return false;
    }
    if (locked.pBits == nullptr || locked.Pitch < 4 * static_cast<INT>(displayMode.Width) ||
        locked.Pitch > largestPitch) {
        surface->UnlockRect();
        return false;
    }
    if (buffer->borrowed) {
        // Rows lie the pitch the lock reports apart, which may exceed 4 * width.
        Raster::Wrap(*buffer, width, height, locked.pBits,
                     static_cast<std::uint16_t>(locked.Pitch));
    }
    KeepPicture(read);
    return true;
}

void ScreenCapture::KeepPicture(bool read) {
    if (read || !lastPictureKept) {
        comparePending = true; // a new picture (or nothing kept to put back)
    } else if (surfaceDrawn) {
        // A frame drew into the surface, and the copy was made whole first.
        Raster::Copy(lastPicture, *buffer);
        comparePending = false;
    }
    // Otherwise the surface still holds the last read, compared or not.
    surfaceDrawn = false;
    if (!comparePending) {
        desktopChanged = false;
    }
}

bool ScreenCapture::CompareWithin(const Raster::Rect* region) {
    if (!comparePending) {
        return desktopChanged;
    }
    comparePending = false;
    const Raster::Rect whole{0, 0, buffer->width, buffer->height};
    if (lastPicture.bits == nullptr) {
        desktopChanged = true; // without the copy every read counts as changed
        return true;
    }
    const Raster::Rect within =
        Raster::ClipRect(region != nullptr ? *region : whole, buffer->width, buffer->height);
    bool changed = false;
    if (within == mirrored) {
        changed = CompareMirrored(within);
    } else {
        changed = Raster::CopyIfChanged(*buffer, lastPicture, within);
        // Mirrored once a part is asked about twice in a row: while the
        // pointer moves the part moves too, and mirroring it would cost
        // every moving frame a copy.
        if (within == lastAsked) {
            Mirror(within);
        } else {
            mirrored = Raster::Rect{0, 0, 0, 0};
        }
    }
    lastAsked = within;
    desktopChanged = changed || !lastPictureKept;
    lastPictureKept = true;
    kept = within;
    return desktopChanged;
}

bool ScreenCapture::CompareMirrored(const Raster::Rect& part) {
    const std::size_t offset = std::size_t(part.left) * 4;
    const std::size_t bytes = std::size_t(part.right - part.left) * 4;
    bool changed = false;
    for (std::int32_t y = part.top; y < part.bottom; ++y) {
        const std::uint8_t* read = buffer->bits + std::size_t(y) * buffer->pitch + offset;
        std::uint8_t* mirrorRow = mirror.bits + std::size_t(y - part.top) * mirror.pitch;
        if (changed) {
            std::memcpy(mirrorRow, read, bytes);
        } else if (!Raster::CopyBytesIfChanged(read, mirrorRow, bytes)) {
            continue;
        }
        changed = true;
        std::memcpy(lastPicture.bits + std::size_t(y) * lastPicture.pitch + offset, read, bytes);
    }
    return changed;
}

void ScreenCapture::Mirror(const Raster::Rect& part) {
    mirrored = Raster::Rect{0, 0, 0, 0};
    const auto width = static_cast<std::uint16_t>(part.right - part.left);
    const auto height = static_cast<std::uint16_t>(part.bottom - part.top);
    const auto memoryWidth = static_cast<std::uint16_t>(lastPicture.width / 2);
    const auto memoryHeight = static_cast<std::uint16_t>(lastPicture.height / 2);
    if (width == 0 || height == 0 ||
        std::size_t(width) * height > std::size_t(memoryWidth) * memoryHeight) {
        return;
    }
    if (mirrorMemory.bits == nullptr &&
        !Raster::Allocate(mirrorMemory, 32, memoryWidth, memoryHeight, true)) {
        return;
    }
    if (Raster::Wrap(mirror, width, height, mirrorMemory.bits, 0) &&
        Raster::Crop(lastPicture, part, mirror)) {
        mirrored = part;
    }
}

void ScreenCapture::KeepWhole() {
    if (lastPicture.bits == nullptr) {
        return;
    }
    if (comparePending) {
        CompareWithin(nullptr);
        return;
    }
    // The rows above and below the part compared, and its two sides.
    const std::int32_t width = buffer->width, height = buffer->height;
    const Raster::Rect rest[4] = {{0, 0, width, kept.top},
                                  {0, kept.bottom, width, height},
                                  {0, kept.top, kept.left, kept.bottom},
                                  {kept.right, kept.top, width, kept.bottom}};
    for (const Raster::Rect& part : rest) {
        Raster::CopyIfChanged(*buffer, lastPicture, part);
    }
    kept = Raster::Rect{0, 0, width, height};
}

Raster::PixelBuffer* ScreenCapture::LeasePicture() {
    // The frame draws into the surface: a failed read later puts the whole
    // picture back from the copy.
    KeepWhole();
    surfaceDrawn = true;
    return buffer.get();
}

bool ScreenCapture::LeaseChangedWithin(const Raster::Rect* region, std::uint16_t width,
                                       std::uint16_t height) {
    const bool sameSize = region != nullptr && buffer->width == width && buffer->height == height;
    return CompareWithin(sameSize ? region : nullptr);
}

CaptureLease ScreenCapture::Acquire() {
    // A failed read leaves the surface unlocked: nothing to give back.
    if (!Read()) {
        return {};
    }
    if (!comparePending) {
        return CaptureLease(*this, desktopChanged);
    }
    return CaptureLease(*this, CaptureLease::ComparedWhenAsked::Yes);
}

void ScreenCapture::Unlock() {
    if (surface) {
        surface->UnlockRect();
    }
}

} // namespace Orvex::DirectX::Direct3D
