#pragma once
// Recording doubles of the DXGI and Direct3D 11 interfaces that the Output
// Duplication capture calls, and the system table that hands them out. A
// test scripts the frames the duplication delivers (desktop images with
// their moved and changed rectangles, or failures) and reads back what the
// capture asked for.

#include "ComStubsDirect3D11.h"
#include "ComStubsDxgi.h"
#include "directx/DuplicationSystem.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace DuplicationDoubles {

// A tightly packed 32-bit desktop image in the surface's orientation.
struct Image {
    UINT width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    Image() = default;
    Image(UINT w, UINT h, std::uint32_t fill) : width(w), height(h), pixels(w * h, fill) {}
    std::uint32_t& At(UINT x, UINT y) { return pixels[y * width + x]; }
    void Fill(const RECT& r, std::uint32_t value) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            for (LONG x = r.left; x < r.right; ++x) {
                At(UINT(x), UINT(y)) = value;
            }
        }
    }
    // What the system reports as a move: the destination shows what lay
    // at the source before.
    void Move(const DXGI_OUTDUPL_MOVE_RECT& move) {
        const Image before = *this;
        const RECT& to = move.DestinationRect;
        for (LONG y = 0; y < to.bottom - to.top; ++y) {
            for (LONG x = 0; x < to.right - to.left; ++x) {
                At(UINT(to.left + x), UINT(to.top + y)) =
                    before.pixels[(move.SourcePoint.y + y) * width + move.SourcePoint.x + x];
            }
        }
    }
};

// A texture: the duplicated desktop surface or a staging copy of it, with
// rows padded as mapped textures often are.
struct Texture : ComStubs::D3D11Texture2D {
    D3D11_TEXTURE2D_DESC desc{};
    UINT pitch = 0;
    std::vector<std::uint8_t> bytes;

    void Size(UINT w, UINT h) {
        desc.Width = w;
        desc.Height = h;
        desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        pitch = 4 * w + 64;
        bytes.assign(std::size_t(pitch) * h, 0xCD);
    }
    void Show(const Image& image) {
        Size(image.width, image.height);
        for (UINT y = 0; y < image.height; ++y) {
            std::memcpy(&bytes[y * pitch], &image.pixels[y * image.width], 4 * image.width);
        }
    }
    void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* out) override { *out = desc; }
};

// The desktop resource AcquireNextFrame hands out; it is the texture.
// On a real device (RealDirect3D11) it is a texture of that device instead.
struct Resource : ComStubs::DXGIResource {
    Texture* texture = nullptr;
    ID3D11Texture2D* real = nullptr; // owned by the duplication
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(ID3D11Texture2D) && real != nullptr) {
            real->AddRef();
            *object = real;
            return S_OK;
        }
        if (id == __uuidof(ID3D11Texture2D)) {
            texture->AddRef();
            *object = static_cast<ID3D11Texture2D*>(texture);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// CopyResource and CopySubresourceRegion copy only between formats of one
// type group; between others they copy nothing (their documentation).
inline bool SameTypeGroup(DXGI_FORMAT a, DXGI_FORMAT b) {
    auto group = [](DXGI_FORMAT format) {
        switch (format) {
        case DXGI_FORMAT_B8G8R8A8_TYPELESS:
        case DXGI_FORMAT_B8G8R8A8_UNORM:
        case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
            return DXGI_FORMAT_B8G8R8A8_TYPELESS;
        default:
            return format;
        }
    };
    return group(a) == group(b);
}

struct Context : ComStubs::D3D11DeviceContext {
    HRESULT mapResult = S_OK;
    int fullCopies = 0, regionCopies = 0, maps = 0, unmaps = 0;

    static Texture* Of(ID3D11Resource* resource) {
        return static_cast<Texture*>(static_cast<ID3D11Texture2D*>(resource));
    }
    void STDMETHODCALLTYPE CopyResource(ID3D11Resource* to, ID3D11Resource* from) override {
        ++fullCopies;
        Texture* target = Of(to);
        const Texture* source = Of(from);
        if (!SameTypeGroup(target->desc.Format, source->desc.Format)) {
            return;
        }
        for (UINT y = 0; y < source->desc.Height; ++y) {
            std::memcpy(&target->bytes[y * target->pitch], &source->bytes[y * source->pitch],
                        4 * source->desc.Width);
        }
    }
    void STDMETHODCALLTYPE CopySubresourceRegion(ID3D11Resource* to, UINT, UINT x, UINT y, UINT,
                                                 ID3D11Resource* from, UINT,
                                                 const D3D11_BOX* box) override {
        ++regionCopies;
        Texture* target = Of(to);
        const Texture* source = Of(from);
        if (!SameTypeGroup(target->desc.Format, source->desc.Format)) {
            return;
        }
        for (UINT row = 0; row < box->bottom - box->top; ++row) {
            std::memcpy(&target->bytes[(y + row) * target->pitch + 4 * x],
                        &source->bytes[(box->top + row) * source->pitch + 4 * box->left],
                        4 * (box->right - box->left));
        }
    }
    HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* resource, UINT, D3D11_MAP type, UINT,
                                  D3D11_MAPPED_SUBRESOURCE* mapped) override {
        if (FAILED(mapResult) || type != D3D11_MAP_READ) {
            return FAILED(mapResult) ? mapResult : E_INVALIDARG;
        }
        ++maps;
        Texture* texture = Of(resource);
        mapped->pData = texture->bytes.data();
        mapped->RowPitch = texture->pitch;
        mapped->DepthPitch = 0;
        return S_OK;
    }
    void STDMETHODCALLTYPE Unmap(ID3D11Resource*, UINT) override { ++unmaps; }
};

struct Device : ComStubs::D3D11Device {
    Texture staging;
    D3D11_TEXTURE2D_DESC stagingDesc{};
    int texturesMade = 0;
    HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc,
                                              const D3D11_SUBRESOURCE_DATA*,
                                              ID3D11Texture2D** out) override {
        ++texturesMade;
        stagingDesc = *desc;
        staging.Size(desc->Width, desc->Height);
        staging.desc = *desc;
        staging.AddRef();
        *out = &staging;
        return S_OK;
    }
};

// One scripted answer of AcquireNextFrame.
struct Frame {
    HRESULT result = S_OK;
    Image image;                // the whole desktop after this frame
    bool desktopUpdated = true; // false: LastPresentTime 0, a pointer-only update
    std::vector<DXGI_OUTDUPL_MOVE_RECT> moves;
    std::vector<RECT> regions;
    UINT reportedMetadataSize = 0;                   // 0: the true size of moves and regions
    DXGI_FORMAT format = DXGI_FORMAT_B8G8R8A8_UNORM; // the surface's, with the image
    bool lostAtRegions = false;                      // access is lost while the rectangles are read
};

// After DXGI_ERROR_ACCESS_LOST every call of the duplication fails with it
// until the output is duplicated again (AcquireNextFrame's documentation:
// the application must release the interface and create a new one).
struct Duplication : ComStubs::DXGIOutputDuplication {
    Texture desktop;
    Resource resource;
    DXGI_MODE_ROTATION rotation = DXGI_MODE_ROTATION_IDENTITY;
    std::deque<Frame> frames; // none left: the time-out
    Frame current;
    bool held = false;
    bool lost = false;
    int acquires = 0, releases = 0, wrongCalls = 0, callsAfterLoss = 0;
    UINT lastTimeout = 99;

    // A call of a lost duplication: counted, and answered with the loss.
    bool Lost() {
        callsAfterLoss += lost ? 1 : 0;
        return lost;
    }

    // The real device the output was duplicated on, if it was one; each
    // desktop image is then a texture of that device.
    ID3D11Device* realDevice = nullptr;

    Duplication() { resource.texture = &desktop; }
    ~Duplication() { UseRealDevice(nullptr); }
    Duplication(const Duplication&) = delete;
    Duplication& operator=(const Duplication&) = delete;
    void UseRealDevice(ID3D11Device* device) {
        if (resource.real != nullptr) {
            resource.real->Release();
            resource.real = nullptr;
        }
        if (realDevice != nullptr) {
            realDevice->Release();
        }
        realDevice = device;
        if (realDevice != nullptr) {
            realDevice->AddRef();
        }
    }
    // The image as the duplication's surface on the real device: a default
    // texture, its rows handed over with a padded pitch.
    bool ShowOnRealDevice(const Image& image, DXGI_FORMAT format) {
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = image.width;
        desc.Height = image.height;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = format;
        desc.SampleDesc.Count = 1;
        desc.Usage = D3D11_USAGE_DEFAULT;
        const UINT pitch = 4 * image.width + 64;
        std::vector<std::uint8_t> rows(std::size_t(pitch) * image.height, 0xCD);
        for (UINT y = 0; y < image.height; ++y) {
            std::memcpy(&rows[std::size_t(y) * pitch], &image.pixels[std::size_t(y) * image.width],
                        4 * image.width);
        }
        const D3D11_SUBRESOURCE_DATA data{rows.data(), pitch, 0};
        if (resource.real != nullptr) {
            resource.real->Release();
            resource.real = nullptr;
        }
        return SUCCEEDED(realDevice->CreateTexture2D(&desc, &data, &resource.real));
    }

    void STDMETHODCALLTYPE GetDesc(DXGI_OUTDUPL_DESC* desc) override {
        *desc = {};
        desc->ModeDesc.Width = desktop.desc.Width;
        desc->ModeDesc.Height = desktop.desc.Height;
        desc->ModeDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        desc->Rotation = rotation;
    }
    HRESULT STDMETHODCALLTYPE AcquireNextFrame(UINT timeout, DXGI_OUTDUPL_FRAME_INFO* info,
                                               IDXGIResource** out) override {
        ++acquires;
        lastTimeout = timeout;
        *out = nullptr;
        *info = {};
        if (Lost()) {
            return DXGI_ERROR_ACCESS_LOST;
        }
        if (held) {
            ++wrongCalls;
            return DXGI_ERROR_INVALID_CALL;
        }
        if (frames.empty()) {
            return DXGI_ERROR_WAIT_TIMEOUT;
        }
        current = std::move(frames.front());
        frames.pop_front();
        if (FAILED(current.result)) {
            lost = current.result == DXGI_ERROR_ACCESS_LOST;
            return current.result;
        }
        held = true;
        if (!current.image.pixels.empty()) {
            desktop.Show(current.image);
            desktop.desc.Format = current.format;
            if (realDevice != nullptr && !ShowOnRealDevice(current.image, current.format)) {
                held = false;
                return E_OUTOFMEMORY;
            }
        }
        info->LastPresentTime.QuadPart = current.desktopUpdated ? 1000 + acquires : 0;
        info->AccumulatedFrames = current.desktopUpdated ? 1 : 0;
        const UINT size = UINT(current.moves.size() * sizeof(DXGI_OUTDUPL_MOVE_RECT) +
                               current.regions.size() * sizeof(RECT));
        info->TotalMetadataBufferSize =
            current.reportedMetadataSize != 0 ? current.reportedMetadataSize : size;
        resource.AddRef();
        *out = &resource;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFrameMoveRects(UINT size, DXGI_OUTDUPL_MOVE_RECT* buffer,
                                                UINT* required) override {
        if (Lost()) {
            return DXGI_ERROR_ACCESS_LOST;
        }
        if (current.lostAtRegions) {
            lost = true;
            return DXGI_ERROR_ACCESS_LOST;
        }
        if (!held) {
            ++wrongCalls;
            return DXGI_ERROR_INVALID_CALL;
        }
        *required = UINT(current.moves.size() * sizeof(DXGI_OUTDUPL_MOVE_RECT));
        if (*required > size) {
            return DXGI_ERROR_MORE_DATA;
        }
        std::memcpy(buffer, current.moves.data(), *required);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFrameDirtyRects(UINT size, RECT* buffer, UINT* required) override {
        if (Lost()) {
            return DXGI_ERROR_ACCESS_LOST;
        }
        if (!held) {
            ++wrongCalls;
            return DXGI_ERROR_INVALID_CALL;
        }
        *required = UINT(current.regions.size() * sizeof(RECT));
        if (*required > size) {
            return DXGI_ERROR_MORE_DATA;
        }
        std::memcpy(buffer, current.regions.data(), *required);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseFrame() override {
        ++releases;
        if (lost) { // harmless: the frame goes with the duplication
            held = false;
            return DXGI_ERROR_ACCESS_LOST;
        }
        if (!held) {
            ++wrongCalls;
            return DXGI_ERROR_INVALID_CALL;
        }
        held = false;
        return S_OK;
    }
};

struct Output : ComStubs::DXGIOutput1 {
    DXGI_OUTPUT_DESC desc{};
    ID3D11Device* realDevice = nullptr; // the System's, when it makes real devices
    bool dxgi12 = true;                 // false: no IDXGIOutput1 (before Windows 8)
    Duplication* duplication = nullptr;
    std::deque<HRESULT> duplicateResults; // none left: success
    int duplicates = 0;
    IUnknown* duplicatedDevice = nullptr;

    Output(LONG left, LONG top, LONG width, LONG height, bool attached = true) {
        desc.DesktopCoordinates = {left, top, left + width, top + height};
        desc.AttachedToDesktop = attached;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IDXGIOutput1) && dxgi12) {
            AddRef();
            *object = static_cast<IDXGIOutput1*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC* out) override {
        *out = desc;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DuplicateOutput(IUnknown* device,
                                              IDXGIOutputDuplication** out) override {
        ++duplicates;
        duplicatedDevice = device;
        *out = nullptr;
        if (duplication == nullptr) {
            return DXGI_ERROR_UNSUPPORTED; // an output that is not to be duplicated
        }
        if (!duplicateResults.empty()) {
            const HRESULT result = duplicateResults.front();
            duplicateResults.pop_front();
            if (FAILED(result)) {
                return result;
            }
        }
        duplication->lost = false; // made again
        duplication->held = false;
        ID3D11Device* real = nullptr;
        if (SUCCEEDED(
                device->QueryInterface(__uuidof(ID3D11Device), reinterpret_cast<void**>(&real)))) {
            // The recording double answers with itself; a real device is another.
            duplication->UseRealDevice(real == realDevice ? real : nullptr);
            real->Release();
        }
        duplication->AddRef();
        *out = duplication;
        return S_OK;
    }
};

struct Adapter : ComStubs::DXGIAdapter1 {
    std::vector<Output*> outputs;
    HRESULT STDMETHODCALLTYPE EnumOutputs(UINT index, IDXGIOutput** out) override {
        if (index >= outputs.size()) {
            *out = nullptr;
            return DXGI_ERROR_NOT_FOUND;
        }
        outputs[index]->AddRef();
        *out = outputs[index];
        return S_OK;
    }
};

// The factory of Windows 10 version 1803 and later, which lists the adapters
// by power use; the one that uses the least first, asked for minimum power.
struct FactoryByPower : ComStubs::DXGIFactory6 {
    std::vector<Adapter*> leastPowerFirst;
    std::vector<DXGI_GPU_PREFERENCE> asked;
    HRESULT STDMETHODCALLTYPE EnumAdapterByGpuPreference(UINT index, DXGI_GPU_PREFERENCE preference,
                                                         REFIID id, void** out) override {
        asked.push_back(preference);
        *out = nullptr;
        if (id != __uuidof(IDXGIAdapter1)) {
            return E_NOINTERFACE;
        }
        if (index >= leastPowerFirst.size()) {
            return DXGI_ERROR_NOT_FOUND;
        }
        const std::size_t at = preference == DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE
                                   ? leastPowerFirst.size() - 1 - index
                                   : index;
        leastPowerFirst[at]->AddRef();
        *out = static_cast<IDXGIAdapter1*>(leastPowerFirst[at]);
        return S_OK;
    }
};

struct Factory : ComStubs::DXGIFactory1 {
    std::vector<Adapter*> adapters;
    // Set: the factory is also an IDXGIFactory6 (another object here).
    FactoryByPower* byPower = nullptr;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IDXGIFactory6) && byPower != nullptr) {
            byPower->AddRef();
            *object = static_cast<IDXGIFactory6*>(byPower);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** out) override {
        if (index >= adapters.size()) {
            *out = nullptr;
            return DXGI_ERROR_NOT_FOUND;
        }
        adapters[index]->AddRef();
        *out = adapters[index];
        return S_OK;
    }
};

// What the system table hands out and records; one lives at a time.
struct System {
    Factory factory;
    Device device;
    Context context;
    HRESULT factoryResult = S_OK;
    HRESULT deviceResult = S_OK;
    int factoriesMade = 0, devicesMade = 0;
    IDXGIAdapter* deviceAdapter = nullptr;
    D3D_DRIVER_TYPE driverType = D3D_DRIVER_TYPE_HARDWARE;
    DWORD now = 5000;
    DWORD build = 19041;

    // Where set (UseRealDirect3D11), devices are made by the system's own
    // Direct3D 11 on its default adapter, whatever adapter is asked for.
    Orvex::DirectX::Dxgi::DuplicationSystem real;
    ID3D11Device* lastRealDevice = nullptr; // not owned

    System() { current = this; }
    ~System() { current = nullptr; }
    // False, with the reason, when the system's Direct3D 11 cannot make a
    // device here.
    bool UseRealDirect3D11(std::string& reason) {
        real = Orvex::DirectX::Dxgi::SystemDuplicationEntries();
        if (real.createDevice == nullptr) {
            reason = "no D3D11CreateDevice in the system's d3d11.dll";
            return false;
        }
        ID3D11Device* device = nullptr;
        ID3D11DeviceContext* context = nullptr;
        const HRESULT made =
            real.createDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                              D3D11_SDK_VERSION, &device, nullptr, &context);
        if (FAILED(made)) {
            reason = "D3D11CreateDevice failed with " + std::to_string(unsigned(made));
            real.createDevice = nullptr;
            return false;
        }
        context->Release();
        device->Release();
        return true;
    }
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    Orvex::DirectX::Dxgi::DuplicationSystem Entries() {
        Orvex::DirectX::Dxgi::DuplicationSystem entries;
        entries.createFactory = &CreateFactory;
        entries.createDevice = &CreateDevice;
        entries.tickCount = &TickCount;
        entries.buildNumber = &BuildNumber;
        return entries;
    }

    static inline System* current = nullptr;

    static HRESULT WINAPI CreateFactory(REFIID id, void** out) {
        ++current->factoriesMade;
        *out = nullptr;
        if (FAILED(current->factoryResult)) {
            return current->factoryResult;
        }
        if (id != __uuidof(IDXGIFactory1)) {
            return E_NOINTERFACE;
        }
        current->factory.AddRef();
        *out = static_cast<IDXGIFactory1*>(&current->factory);
        return S_OK;
    }
    static HRESULT WINAPI CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE type, HMODULE, UINT,
                                       const D3D_FEATURE_LEVEL*, UINT, UINT, ID3D11Device** device,
                                       D3D_FEATURE_LEVEL*, ID3D11DeviceContext** context) {
        ++current->devicesMade;
        current->deviceAdapter = adapter;
        current->driverType = type;
        *device = nullptr;
        *context = nullptr;
        if (FAILED(current->deviceResult)) {
            return current->deviceResult;
        }
        if (current->real.createDevice != nullptr) {
            const HRESULT made =
                current->real.createDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr,
                                           0, D3D11_SDK_VERSION, device, nullptr, context);
            current->lastRealDevice = SUCCEEDED(made) ? *device : nullptr;
            for (Adapter* a : current->factory.adapters) {
                for (Output* o : a->outputs) {
                    o->realDevice = current->lastRealDevice;
                }
            }
            return made;
        }
        current->device.AddRef();
        current->context.AddRef();
        *device = &current->device;
        *context = &current->context;
        return S_OK;
    }
    static DWORD WINAPI TickCount() { return current->now; }
    static DWORD BuildNumber() { return current->build; }
};

} // namespace DuplicationDoubles
