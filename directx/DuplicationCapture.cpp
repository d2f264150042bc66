#include "directx/DuplicationCapture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace Orvex::DirectX::Dxgi {

namespace {

// The system writes its rectangles in its own records; the copy reads the
// same four or six 32-bit fields in portable ones.
static_assert(sizeof(SurfaceMove) == sizeof(DXGI_OUTDUPL_MOVE_RECT));
static_assert(sizeof(Raster::Rect) == sizeof(RECT));

SurfaceRotation Rotation(DXGI_MODE_ROTATION rotation) {
    switch (rotation) {
    case DXGI_MODE_ROTATION_ROTATE90:
        return SurfaceRotation::Quarter;
    case DXGI_MODE_ROTATION_ROTATE180:
        return SurfaceRotation::Half;
    case DXGI_MODE_ROTATION_ROTATE270:
        return SurfaceRotation::ThreeQuarters;
    default:
        return SurfaceRotation::None;
    }
}

// The formats of the staging texture's type group, the only ones
// CopyResource copies into it.
bool StagingCopies(DXGI_FORMAT format) {
    return format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_TYPELESS ||
           format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
}

// DuplicateOutput's refusals that its documentation tells to retry: the
// secure desktop, a mode or scenario it cannot duplicate (to be retried
// after a desktop switch or mode change), the limit of duplicating
// programs, a disconnected session.
bool RefusedForNow(HRESULT result) {
    return result == E_ACCESSDENIED || result == DXGI_ERROR_UNSUPPORTED ||
           result == DXGI_ERROR_NOT_CURRENTLY_AVAILABLE ||
           result == DXGI_ERROR_SESSION_DISCONNECTED;
}

bool DeviceLost(HRESULT result) {
    return result == DXGI_ERROR_DEVICE_REMOVED || result == DXGI_ERROR_DEVICE_RESET;
}

// Room for 170 moves or 256 changed regions before the first growth.
constexpr UINT kFirstMetadataBytes = 4096;

// Windows 10 version 1803, the first with IDXGIFactory6.
constexpr DWORD kAdaptersByPowerBuild = 17134;

template <class Interface> void** Slot(ComPtr<Interface>& pointer) {
    return reinterpret_cast<void**>(pointer.Put());
}

} // namespace

DuplicationCapture::DuplicationCapture(DuplicationSystem system) : system(std::move(system)) {}

DuplicationCapture::~DuplicationCapture() {
    ReleaseDevice();
}

bool DuplicationCapture::Create() {
    ReleaseDevice();
    missing = Missing::Device;
    bool refused = false;
    const HRESULT result = Build(false, refused);
    refusedForNow = refused && RefusedForNow(result);
    if (FAILED(result)) {
        Fail(result, true);
        return false;
    }
    return true;
}

HRESULT DuplicationCapture::Build(bool keepDevice, bool& refused) {
    if (keepDevice && device && output) {
        refused = true;
        const HRESULT result = BuildDuplication();
        if (result != DXGI_ERROR_UNSUPPORTED) {
            return result;
        }
    }
    return BuildOnEachOutput(refused);
}

HRESULT DuplicationCapture::BuildOnEachOutput(bool& refused) {
    refused = false;
    ReleaseDevice();
    if (system.createFactory == nullptr || system.createDevice == nullptr) {
        return DXGI_ERROR_UNSUPPORTED;
    }
    ComPtr<IDXGIFactory1> factory;
    HRESULT result = system.createFactory(__uuidof(IDXGIFactory1), Slot(factory));
    if (FAILED(result)) {
        return result;
    }
    // A laptop's integrated adapter usually drives its display: where the
    // system can order the adapters by power (build 17134), that order.
    ComPtr<IDXGIFactory6> byPower;
    if (system.buildNumber != nullptr && system.buildNumber() >= kAdaptersByPowerBuild) {
        factory->QueryInterface(__uuidof(IDXGIFactory6), Slot(byPower));
    }
    // The first output at 0, 0 decides unless it refuses to be duplicated
    // with DXGI_ERROR_UNSUPPORTED: the device must be made on the adapter
    // that drives the output, and on a hybrid system that may be another.
    bool found = false;
    for (UINT a = 0;; ++a) {
        ComPtr<IDXGIAdapter1> candidate;
        const HRESULT listed =
            byPower ? byPower->EnumAdapterByGpuPreference(a, DXGI_GPU_PREFERENCE_MINIMUM_POWER,
                                                          __uuidof(IDXGIAdapter1), Slot(candidate))
                    : factory->EnumAdapters1(a, candidate.Put());
        if (FAILED(listed)) {
            break;
        }
        for (UINT o = 0;; ++o) {
            ComPtr<IDXGIOutput> next;
            if (FAILED(candidate->EnumOutputs(o, next.Put()))) {
                break;
            }
            DXGI_OUTPUT_DESC desc{};
            if (FAILED(next->GetDesc(&desc)) || !desc.AttachedToDesktop ||
                desc.DesktopCoordinates.left != 0 || desc.DesktopCoordinates.top != 0) {
                continue;
            }
            result = BuildDevice(candidate.Get(), next.Get());
            refused = SUCCEEDED(result);
            if (refused) {
                result = BuildDuplication();
            }
            if (result != DXGI_ERROR_UNSUPPORTED && (!found || SUCCEEDED(result))) {
                return result;
            }
            // Another output may still be had; one that fails otherwise
            // after the first refusal leaves that refusal the answer.
            found = true;
            ReleaseDevice();
        }
    }
    refused = found;
    return found ? DXGI_ERROR_UNSUPPORTED : DXGI_ERROR_NOT_FOUND;
}

HRESULT DuplicationCapture::BuildDevice(IDXGIAdapter1* candidate, IDXGIOutput* primary) {
    ReleaseDevice();
    candidate->AddRef();
    *adapter.Put() = candidate; // this object's own reference
    HRESULT result = primary->QueryInterface(__uuidof(IDXGIOutput1), Slot(output));
    if (FAILED(result)) {
        return result;
    }
    return system.createDevice(adapter.Get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0,
                               D3D11_SDK_VERSION, device.Put(), nullptr, context.Put());
}

HRESULT DuplicationCapture::BuildDuplication() {
    ReleaseFrame();
    const HRESULT result = output->DuplicateOutput(device.Get(), duplication.Put());
    if (FAILED(result)) {
        return result;
    }
    DXGI_OUTDUPL_DESC desc{};
    duplication->GetDesc(&desc);
    if (Rotation(desc.Rotation) != rotation) {
        rotation = Rotation(desc.Rotation);
        staging.Reset(); // the copy is made anew, turned the new way
    }
    missing = Missing::Nothing;
    waitForRetry = false;
    retryRequested.store(false);
    fullCopyDue = true;
    return S_OK;
}

CaptureLease DuplicationCapture::Acquire() {
    ReleaseFrame(); // only one lease lives at a time
    if (missing != Missing::Nothing) {
        if (!RebuildDue()) {
            return Unchanged();
        }
        bool refused = false;
        const HRESULT result = Build(missing == Missing::Duplication, refused);
        if (FAILED(result)) {
            Fail(result, true);
            return Unchanged();
        }
    }
    DXGI_OUTDUPL_FRAME_INFO info{};
    ComPtr<IDXGIResource> resource;
    HRESULT result = duplication->AcquireNextFrame(0, &info, resource.Put());
    if (result == DXGI_ERROR_WAIT_TIMEOUT) {
        ++counts.timeouts;
        return Unchanged();
    }
    if (FAILED(result)) {
        Fail(result, false);
        return Unchanged();
    }
    frameHeld = true;
    ++counts.frames;
    bool changed = false;
    // A frame whose last present time is 0 brings only a pointer update: its
    // surface holds nothing new, and right after creation it may hold no
    // picture at all, so it is never read, not even for the first copy.
    const bool desktopImage = info.LastPresentTime.QuadPart != 0;
    counts.pointerOnly += desktopImage ? 0 : 1;
    if (desktopImage) {
        result = resource ? Update(info, resource.Get(), changed) : E_POINTER;
        if (FAILED(result)) {
            Fail(result, false);
            return Unchanged();
        }
    }
    if (copy.Empty()) {
        ReleaseFrame();
        return {};
    }
    return CaptureLease(*this, changed);
}

HRESULT DuplicationCapture::Update(const DXGI_OUTDUPL_FRAME_INFO& info, IDXGIResource* resource,
                                   bool& changed) {
    ComPtr<ID3D11Texture2D> texture;
    HRESULT result = resource->QueryInterface(__uuidof(ID3D11Texture2D), Slot(texture));
    if (FAILED(result)) {
        return result;
    }
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    // The system hands out 32-bit BGRA; a surface of another type group
    // could not be copied into the staging texture (CopyResource would copy
    // nothing): the frame is left out and the copy keeps what it has.
    if (!StagingCopies(desc.Format)) {
        ++counts.otherFormats;
        return S_OK;
    }
    const bool resized =
        !staging || desc.Width != stagingWidth || desc.Height != stagingHeight || copy.Empty();
    if (resized) {
        result = EnsureStaging(desc);
        if (FAILED(result)) {
            return result;
        }
    }
    bool full = fullCopyDue;
    if (full) {
        Grow(std::max(info.TotalMetadataBufferSize, kFirstMetadataBytes));
    } else {
        bool fit = false;
        result = ReadRegions(info.TotalMetadataBufferSize, fit);
        if (FAILED(result)) {
            return result;
        }
        full = !fit;
    }
    if (!full && regionCount == 0) {
        // Moves come from the copy itself: the surface need not be read.
        changed = copy.Move(moves.get(), moveCount);
        return S_OK;
    }
    if (full) {
        ++counts.fullCopies;
        context->CopyResource(staging.Get(), texture.Get());
    } else {
        for (std::size_t i = 0; i < regionCount; ++i) {
            const Raster::Rect& r = regions[i];
            const D3D11_BOX box{UINT(r.left), UINT(r.top), 0, UINT(r.right), UINT(r.bottom), 1};
            context->CopySubresourceRegion(staging.Get(), 0, box.left, box.top, 0, texture.Get(), 0,
                                           &box);
        }
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    result = context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped);
    if (FAILED(result)) {
        return result;
    }
    if (mapped.pData == nullptr || mapped.RowPitch < 4 * stagingWidth) {
        context->Unmap(staging.Get(), 0);
        return E_UNEXPECTED;
    }
    const SurfaceImage image{static_cast<const std::uint8_t*>(mapped.pData), mapped.RowPitch};
    if (full) {
        changed = copy.CopyAll(image);
    } else {
        changed = copy.Update(image, moves.get(), moveCount, regions.get(), regionCount);
    }
    context->Unmap(staging.Get(), 0);
    fullCopyDue = false;
    // A newly made copy differs from whatever the frames showed before.
    changed |= resized;
    return S_OK;
}

HRESULT DuplicationCapture::EnsureStaging(const D3D11_TEXTURE2D_DESC& desc) {
    staging.Reset();
    stagingWidth = 0;
    stagingHeight = 0;
    if (desc.Width == 0 || desc.Height == 0 || desc.Width > 0xFFFF || desc.Height > 0xFFFF) {
        return DXGI_ERROR_UNSUPPORTED;
    }
    D3D11_TEXTURE2D_DESC readable{};
    readable.Width = desc.Width;
    readable.Height = desc.Height;
    readable.MipLevels = 1;
    readable.ArraySize = 1;
    readable.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    readable.SampleDesc.Count = 1;
    readable.Usage = D3D11_USAGE_STAGING;
    readable.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    const HRESULT result = device->CreateTexture2D(&readable, nullptr, staging.Put());
    if (FAILED(result)) {
        return result;
    }
    if (!copy.Reset(std::uint16_t(desc.Width), std::uint16_t(desc.Height), rotation)) {
        staging.Reset();
        return E_OUTOFMEMORY;
    }
    stagingWidth = desc.Width;
    stagingHeight = desc.Height;
    fullCopyDue = true;
    return S_OK;
}

HRESULT DuplicationCapture::ReadRegions(UINT totalSize, bool& fit) {
    fit = false;
    moveCount = 0;
    regionCount = 0;
    if (totalSize > metadataSize) {
        Grow(std::max(totalSize, 2 * metadataSize));
        return S_OK;
    }
    if (totalSize == 0) {
        fit = true;
        return S_OK;
    }
    UINT moveBytes = 0;
    HRESULT result = duplication->GetFrameMoveRects(
        metadataSize, reinterpret_cast<DXGI_OUTDUPL_MOVE_RECT*>(metadata.get()), &moveBytes);
    if (result == DXGI_ERROR_MORE_DATA) {
        Grow(std::max(moveBytes + UINT(sizeof(RECT)), 2 * metadataSize));
        return S_OK;
    }
    if (FAILED(result)) {
        return result;
    }
    UINT regionBytes = 0;
    result = duplication->GetFrameDirtyRects(metadataSize - moveBytes,
                                             reinterpret_cast<RECT*>(metadata.get() + moveBytes),
                                             &regionBytes);
    if (result == DXGI_ERROR_MORE_DATA) {
        Grow(std::max(moveBytes + regionBytes, 2 * metadataSize));
        return S_OK;
    }
    if (FAILED(result)) {
        return result;
    }
    moveCount = moveBytes / sizeof(DXGI_OUTDUPL_MOVE_RECT);
    regionCount = regionBytes / sizeof(RECT);
    counts.moves += unsigned(moveCount);
    counts.regions += unsigned(regionCount);
    std::memcpy(moves.get(), metadata.get(), moveCount * sizeof(SurfaceMove));
    std::memcpy(regions.get(), metadata.get() + moveBytes, regionCount * sizeof(Raster::Rect));
    fit = copy.Fits(moves.get(), moveCount, regions.get(), regionCount);
    return S_OK;
}

bool DuplicationCapture::Grow(UINT bytes) {
    if (bytes <= metadataSize) {
        return true;
    }
    std::unique_ptr<std::uint8_t[]> bigger(new (std::nothrow) std::uint8_t[bytes]);
    std::unique_ptr<SurfaceMove[]> moreMoves(
        new (std::nothrow) SurfaceMove[bytes / sizeof(DXGI_OUTDUPL_MOVE_RECT)]);
    std::unique_ptr<Raster::Rect[]> moreRegions(new (std::nothrow)
                                                    Raster::Rect[bytes / sizeof(RECT)]);
    if (!bigger || !moreMoves || !moreRegions) {
        return false; // the old buffers stay; reports that do not fit get full copies
    }
    metadata = std::move(bigger);
    moves = std::move(moreMoves);
    regions = std::move(moreRegions);
    metadataSize = bytes;
    return true;
}

void DuplicationCapture::Fail(HRESULT result, bool rebuilding) {
    ++counts.failures;
    ReleaseFrame();
    if (DeviceLost(result) || !device) {
        ReleaseDevice();
        missing = Missing::Device;
    } else {
        duplication.Reset();
        missing = Missing::Duplication;
    }
    // A loss while frames ran (a mode change, a desktop switch) is rebuilt at
    // the next frame; a rebuild the system refused waits.
    waitForRetry = rebuilding;
    failedAt = system.tickCount != nullptr ? system.tickCount() : 0;
}

bool DuplicationCapture::RebuildDue() {
    if (retryRequested.exchange(false) || !waitForRetry) {
        return true;
    }
    const DWORD now = system.tickCount != nullptr ? system.tickCount() : failedAt;
    return now - failedAt >= kRetryMilliseconds;
}

CaptureLease DuplicationCapture::Unchanged() {
    if (copy.Empty()) {
        return {};
    }
    return CaptureLease(*this, false, missing == Missing::Nothing);
}

Raster::PixelBuffer* DuplicationCapture::LeasePicture() {
    if (copy.Empty()) {
        return nullptr;
    }
    const Raster::PixelBuffer& desktop = copy.Picture();
    Raster::EnsureSize(picture, desktop.width, desktop.height, 32);
    if (!picture || !Raster::Copy(desktop, *picture)) {
        return nullptr;
    }
    return picture.get();
}

Raster::PixelBuffer* DuplicationCapture::LeaseDesktop() {
    return copy.Empty() ? nullptr : &copy.Picture();
}

void DuplicationCapture::EndLease() {
    // The frame was read already; it stays held until just before the next
    // AcquireNextFrame, as ReleaseFrame's documentation recommends, so the
    // system need not hand it over again meanwhile.
}

void DuplicationCapture::ReleaseFrame() {
    if (frameHeld) {
        frameHeld = false;
        duplication->ReleaseFrame();
    }
}

void DuplicationCapture::ReleaseDevice() {
    ReleaseFrame();
    staging.Reset();
    stagingWidth = 0;
    stagingHeight = 0;
    duplication.Reset();
    context.Reset();
    device.Reset();
    output.Reset();
    adapter.Reset();
}

} // namespace Orvex::DirectX::Dxgi
