// ScreenCapture and its shared Direct3D interface against recording doubles of
// IDirect3D9, IDirect3DDevice9 and IDirect3DSurface9.
#include "ComStubsDirect3D9.h"
#include "directx/ScreenCapture.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Orvex::DirectX::Direct3D::Direct3DBase;
using Orvex::DirectX::Direct3D::ScreenCapture;

struct FakeSurface : ComStubs::Direct3DSurface9 {
    // What the last front-buffer read wrote; every locked pixel shows it.
    std::uint8_t content = 0;
    HRESULT lockResult = D3D_OK;
    INT pitch = 0; // 0: 4 * width
    UINT width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> memories{2}; // alternate per lock
    int locks = 0, unlocks = 0;
    bool locked = false;
    DWORD lockFlags = 0;
    const RECT* lockRect = reinterpret_cast<const RECT*>(1);

    // Set: one memory that keeps its bytes from lock to lock, as a real
    // surface's does; reads write the screen into it. Else each lock hands
    // out other, black memory.
    bool lasting = false;
    std::vector<std::uint8_t> lastingMemory;

    INT RowBytes() const { return pitch != 0 ? pitch : static_cast<INT>(4 * width); }
    STDMETHOD(LockRect)(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) override {
        lockFlags = flags;
        lockRect = rect;
        if (FAILED(lockResult)) {
            return lockResult;
        }
        const INT rowBytes = RowBytes();
        auto& memory = lasting ? lastingMemory : memories[locks % 2];
        if (!lasting || memory.empty()) {
            memory.assign(static_cast<std::size_t>(rowBytes) * height, lasting ? 0 : content);
        }
        ++locks;
        locked = true;
        out->Pitch = rowBytes;
        out->pBits = memory.data();
        return D3D_OK;
    }
    STDMETHOD(UnlockRect)() override {
        ++unlocks;
        if (!locked) {
            return D3DERR_INVALIDCALL;
        }
        locked = false;
        return D3D_OK;
    }
};

// A device that another program can take away, as "Lost Devices
// (Direct3D 9)" describes: TestCooperativeLevel answers lost, then not
// reset; meanwhile reads answer success and write nothing, until Reset or a
// new device.
template <class Interface> struct FakeDeviceOf : Interface {
    FakeSurface* surface = nullptr;
    HRESULT cooperative = D3D_OK;
    HRESULT resetResult = D3D_OK;
    int checks = 0, resets = 0;
    HRESULT surfaceResult = D3D_OK;
    HRESULT frontBufferResult = D3D_OK;
    UINT surfaceWidth = 0, surfaceHeight = 0;
    D3DFORMAT surfaceFormat = D3DFMT_UNKNOWN;
    D3DPOOL surfacePool = D3DPOOL_DEFAULT;
    HANDLE* sharedHandle = reinterpret_cast<HANDLE*>(1);
    int frontBufferReads = 0;
    UINT frontBufferSwapChain = 99;
    IDirect3DSurface9* frontBufferTarget = nullptr;

    STDMETHOD(CreateOffscreenPlainSurface)
    (UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
     HANDLE* shared) override {
        surfaceWidth = width;
        surfaceHeight = height;
        surfaceFormat = format;
        surfacePool = pool;
        sharedHandle = shared;
        if (FAILED(surfaceResult)) {
            *out = nullptr;
            return surfaceResult;
        }
        surface->width = width;
        surface->height = height;
        surface->AddRef();
        *out = surface;
        return D3D_OK;
    }
    // What the display shows, 32-bit rows of the surface's width: a read
    // that succeeds writes it into a lasting surface.
    std::vector<std::uint32_t> screen;

    STDMETHOD(GetFrontBufferData)(UINT swapChain, IDirect3DSurface9* target) override {
        ++frontBufferReads;
        frontBufferSwapChain = swapChain;
        frontBufferTarget = target;
        if (SUCCEEDED(frontBufferResult) && cooperative == D3D_OK && surface->lasting) {
            surface->lastingMemory.resize(std::size_t(surface->RowBytes()) * surface->height);
            for (UINT y = 0; y < surface->height; ++y) {
                std::memcpy(surface->lastingMemory.data() + y * surface->RowBytes(),
                            screen.data() + y * surface->width, 4 * surface->width);
            }
        } else if (SUCCEEDED(frontBufferResult) && cooperative == D3D_OK) {
            ++surface->content;
        }
        return frontBufferResult;
    }
    STDMETHOD(TestCooperativeLevel)() override {
        ++checks;
        checkThread = GetCurrentThreadId();
        return cooperative;
    }
    DWORD checkThread = 0;
    STDMETHOD(Reset)(D3DPRESENT_PARAMETERS*) override {
        ++resets;
        if (cooperative == D3DERR_DEVICENOTRESET && SUCCEEDED(resetResult)) {
            cooperative = D3D_OK;
            return D3D_OK;
        }
        return FAILED(resetResult) ? resetResult : D3DERR_INVALIDCALL;
    }
};
using FakeDevice = FakeDeviceOf<ComStubs::Direct3DDevice9>;

struct FakeDirect3D : ComStubs::Direct3D9 {
    FakeDevice* device = nullptr;
    HRESULT modeResult = D3D_OK;
    HRESULT deviceResult = D3D_OK;
    D3DDISPLAYMODE mode{1920, 1080, 60, D3DFMT_X8R8G8B8};
    UINT modeAdapter = 99;
    UINT deviceAdapter = 99;
    D3DDEVTYPE deviceType{};
    HWND focusWindow = nullptr;
    DWORD behaviour = 0;
    D3DPRESENT_PARAMETERS parameters{};
    int devicesCreated = 0;
    DWORD createThread = 0;

    STDMETHOD(GetAdapterDisplayMode)(UINT adapter, D3DDISPLAYMODE* out) override {
        modeAdapter = adapter;
        if (FAILED(modeResult)) {
            return modeResult;
        }
        *out = mode;
        return D3D_OK;
    }
    STDMETHOD(CreateDevice)
    (UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* presentation,
     IDirect3DDevice9** out) override {
        deviceAdapter = adapter;
        deviceType = type;
        focusWindow = focus;
        behaviour = flags;
        parameters = *presentation;
        if (FAILED(deviceResult)) {
            *out = nullptr;
            return deviceResult;
        }
        ++devicesCreated;
        createThread = GetCurrentThreadId();
        device->cooperative = D3D_OK; // a new device is not lost
        device->AddRef();
        *out = device;
        return D3D_OK;
    }
};

// The doubles live in the fixture; the creation function hands out the
// fixture's interface (or none) with one reference for the shared pointer.
FakeDirect3D* nextInterface = nullptr;
int interfacesCreated = 0;
UINT requestedVersion = 0;

IDirect3D9* WINAPI CreateFake(UINT version) {
    ++interfacesCreated;
    requestedVersion = version;
    return nextInterface;
}

DWORD now = 1000;
DWORD WINAPI Now() {
    return now;
}

class Capture : public testing::Test {
protected:
    void SetUp() override {
        direct3D.device = &device;
        device.surface = &surface;
        nextInterface = &direct3D;
        interfacesCreated = 0;
        previous = Direct3DBase::SetCreateFunction(&CreateFake);
        previousClock = ScreenCapture::SetTickCountFunction(&Now);
    }
    void TearDown() override {
        Direct3DBase::SetCreateFunction(previous);
        ScreenCapture::SetTickCountFunction(previousClock);
    }
    // A 64 x 16 screen of distinct pixels read into a surface that keeps
    // what frames draw into it, with rows padded.
    void StillScreen() {
        direct3D.mode = {64, 16, 60, D3DFMT_X8R8G8B8};
        surface.lasting = true;
        surface.pitch = 4 * 64 + 16;
        device.screen.assign(64 * 16, 0);
        for (std::size_t i = 0; i < device.screen.size(); ++i) {
            device.screen[i] = std::uint32_t(i * 2654435761u);
        }
    }
    ScreenCapture::TickCountFunction previousClock = nullptr;

    FakeSurface surface;
    FakeDevice device;
    FakeDirect3D direct3D;
    Orvex::DirectX::Direct3D::Direct3DCreateFunction previous = nullptr;
};

TEST_F(Capture, CreateAsksForAFrontBufferReadingDeviceAndScratchSurface) {
    ScreenCapture capture;
    EXPECT_EQ(requestedVersion, 32u);
    ASSERT_TRUE(capture.Create(0));
    EXPECT_EQ(direct3D.modeAdapter, 0u);
    EXPECT_EQ(direct3D.deviceAdapter, 0u);
    EXPECT_EQ(direct3D.deviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(direct3D.focusWindow, GetDesktopWindow());
    EXPECT_EQ(direct3D.behaviour, DWORD(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    const D3DPRESENT_PARAMETERS& p = direct3D.parameters;
    EXPECT_EQ(p.BackBufferWidth, 1920u);
    EXPECT_EQ(p.BackBufferHeight, 1080u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_UNKNOWN);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(p.MultiSampleQuality, 0u);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(p.hDeviceWindow, GetDesktopWindow());
    EXPECT_TRUE(p.Windowed);
    EXPECT_FALSE(p.EnableAutoDepthStencil);
    EXPECT_EQ(p.Flags, DWORD(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER));
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(p.PresentationInterval, 0u);
    EXPECT_EQ(device.surfaceWidth, 1920u);
    EXPECT_EQ(device.surfaceHeight, 1080u);
    EXPECT_EQ(device.surfaceFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(device.surfacePool, D3DPOOL_SCRATCH);
    EXPECT_EQ(device.sharedHandle, nullptr);
}

TEST_F(Capture, FramesShareOneRecordWithTheNewlyLockedBits) {
    ScreenCapture capture;
    ASSERT_TRUE(capture.Create(0));
    Raster::PixelBuffer* first = capture.Capture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 1920);
    EXPECT_EQ(first->height, 1080);
    EXPECT_EQ(first->pitch, 7680);
    EXPECT_EQ(first->bitsPerPixel, 32);
    EXPECT_EQ(first->bytesPerPixel, 4);
    EXPECT_TRUE(first->borrowed);
    EXPECT_EQ(first->bits, surface.memories[0].data());
    EXPECT_EQ(device.frontBufferReads, 1);
    EXPECT_EQ(device.frontBufferSwapChain, 0u);
    EXPECT_EQ(device.frontBufferTarget, &surface);
    EXPECT_EQ(surface.lockFlags, DWORD(0x8800));
    EXPECT_EQ(surface.lockRect, nullptr);
    capture.Unlock();
    EXPECT_FALSE(surface.locked);

    Raster::PixelBuffer* second = capture.Capture();
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->bits, surface.memories[1].data());
    capture.Unlock();
}

TEST_F(Capture, LeaseLendsTheLockedSurfaceAndItsEndUnlocks) {
    ScreenCapture capture;
    Orvex::DirectX::FrameCapture& frames = capture;
    EXPECT_EQ(frames.PollMilliseconds(), 100u);
    ASSERT_TRUE(frames.Create());
    EXPECT_EQ(direct3D.deviceAdapter, 0u);
    for (int frame = 0; frame < 2; ++frame) {
        Orvex::DirectX::CaptureLease lease = frames.Acquire();
        ASSERT_TRUE(lease);
        EXPECT_TRUE(lease.DesktopChanged()) << "each read writes a new picture";
        EXPECT_EQ(device.frontBufferReads, frame + 1);
        Raster::PixelBuffer* picture = lease.Picture();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->bits, surface.memories[frame].data());
        EXPECT_TRUE(surface.locked);
        lease.End();
        EXPECT_FALSE(surface.locked);
        EXPECT_EQ(surface.unlocks, frame + 1);
    }
}

TEST_F(Capture, FailedLockGivesAnEmptyLeaseWithNothingToUnlock) {
    ScreenCapture capture;
    ASSERT_TRUE(capture.Create());
    surface.lockResult = D3DERR_INVALIDCALL;
    {
        Orvex::DirectX::CaptureLease lease = capture.Acquire();
        EXPECT_FALSE(lease);
        EXPECT_EQ(lease.Picture(), nullptr);
    }
    EXPECT_EQ(surface.unlocks, 0);
    surface.lockResult = D3D_OK;
    EXPECT_TRUE(capture.Acquire());
    EXPECT_EQ(surface.unlocks, 1);
}

TEST_F(Capture, RowsLieThePitchTheLockReportsApart) {
    surface.pitch = 8192;
    ScreenCapture capture;
    ASSERT_TRUE(capture.Create(0));
    Raster::PixelBuffer* frame = capture.Capture();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->pitch, 8192);
    EXPECT_EQ(frame->size, 8192u * 1080);
    EXPECT_EQ(frame->width, 1920);
    capture.Unlock();
}

TEST_F(Capture, PitchTheRecordCannotHoldIsRefusedAndUnlocked) {
    for (INT pitch : {4 * 1920 - 4, 0x10000}) {
        surface.pitch = pitch;
        ScreenCapture capture;
        ASSERT_TRUE(capture.Create(0));
        EXPECT_EQ(capture.Capture(), nullptr) << pitch;
        EXPECT_FALSE(surface.locked) << pitch;
    }
}

TEST_F(Capture, LockFailureReturnsNullAndKeepsTheRecord) {
    ScreenCapture capture;
    ASSERT_TRUE(capture.Create(0));
    Raster::PixelBuffer* first = capture.Capture();
    ASSERT_NE(first, nullptr);
    capture.Unlock();
    surface.lockResult = D3DERR_INVALIDCALL;
    EXPECT_EQ(capture.Capture(), nullptr);
    capture.Unlock(); // refused by the surface, no harm
    surface.lockResult = D3D_OK;
    EXPECT_EQ(capture.Capture(), first);
    capture.Unlock();
}

TEST_F(Capture, FailedFrontBufferReadStillLocksThePreviousPicture) {
    device.frontBufferResult = D3DERR_INVALIDCALL;
    ScreenCapture capture;
    ASSERT_TRUE(capture.Create(0));
    EXPECT_NE(capture.Capture(), nullptr);
    capture.Unlock();
}

// What one frame's lease shows: nothing, or the content of that read.
int LeaseContent(ScreenCapture& capture) {
    Orvex::DirectX::CaptureLease lease = capture.Acquire();
    return lease && lease.Picture() != nullptr ? lease.Picture()->bits[0] : -1;
}

// A device lost to another program (a UAC prompt, a full-screen program,
// sleep) answers its reads with success and writes nothing: it is asked
// before a read at most every check interval and after every failed read;
// while lost nothing is read and no picture lent; then it is reset, or made
// anew when that fails or the display mode changed, and frames go on.
TEST_F(Capture, LostDeviceIsWaitedForThenResetOrMadeAnew) {
    struct Row {
        const char* name;
        HRESULT resetResult;
        bool modeChanged;
        int resets, devices;
    };
    const Row rows[] = {
        {"reset", D3D_OK, false, 1, 1},
        {"reset refused", D3DERR_DEVICELOST, false, 1, 2},
        {"display mode changed", D3D_OK, true, 0, 2},
    };
    constexpr DWORD interval = ScreenCapture::kCheckMilliseconds;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        direct3D.mode = {1920, 1080, 60, D3DFMT_X8R8G8B8};
        direct3D.devicesCreated = 0;
        device = FakeDevice{};
        device.surface = &surface;
        device.resetResult = row.resetResult;
        surface.content = 0;
        ScreenCapture capture;
        ASSERT_TRUE(capture.Create(0));
        EXPECT_EQ(LeaseContent(capture), 1);
        EXPECT_EQ(device.checks, 1) << "asked before the first read";

        device.cooperative = D3DERR_DEVICELOST;
        now += interval - 1;
        EXPECT_EQ(LeaseContent(capture), 1) << "read before the next check: nothing written";
        EXPECT_EQ(device.checks, 1);
        now += 1;
        const int reads = device.frontBufferReads;
        EXPECT_EQ(LeaseContent(capture), -1) << "lost";
        now += interval - 1;
        EXPECT_EQ(LeaseContent(capture), -1);
        EXPECT_EQ(device.frontBufferReads, reads) << "read while lost";
        EXPECT_EQ(device.checks, 2) << "asked more often than the interval";

        device.cooperative = D3DERR_DEVICENOTRESET;
        if (row.modeChanged) {
            direct3D.mode = {1280, 1024, 60, D3DFMT_X8R8G8B8};
        }
        now += 1;
        EXPECT_EQ(LeaseContent(capture), 2) << "frames go on";
        EXPECT_EQ(device.resets, row.resets);
        EXPECT_EQ(direct3D.devicesCreated, row.devices);
        EXPECT_EQ(LeaseContent(capture), 3);

        // A failed read is answered by asking at once.
        device.cooperative = D3DERR_DEVICELOST;
        device.frontBufferResult = D3DERR_DEVICELOST;
        now += 1;
        EXPECT_EQ(LeaseContent(capture), -1) << "failed read of a lost device";
        device.frontBufferResult = D3D_OK;
        now += interval;
    }
}

// "A call to TestCooperativeLevel will fail if called on a different thread
// than that used to create the device": the device made on the start-up
// thread is made anew on the frames' thread before it is asked there.
TEST_F(Capture, DeviceIsAskedOnlyOnTheThreadThatMadeIt) {
    ScreenCapture capture;
    ASSERT_TRUE(capture.Create(0));
    struct Frame {
        static DWORD WINAPI Run(LPVOID parameter) {
            return DWORD(LeaseContent(*static_cast<ScreenCapture*>(parameter)));
        }
    };
    HANDLE thread = CreateThread(nullptr, 0, &Frame::Run, &capture, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD content = 0;
    GetExitCodeThread(thread, &content);
    const DWORD frameThread = GetThreadId(thread);
    CloseHandle(thread);
    EXPECT_EQ(content, 1u);
    EXPECT_EQ(direct3D.devicesCreated, 2);
    EXPECT_EQ(direct3D.createThread, frameThread);
    EXPECT_EQ(device.checkThread, frameThread);
}

// A device that cannot be made again yet (the display still taken) is tried
// again at the pace of the checks, not at every frame.
TEST_F(Capture, DeviceThatCannotBeMadeAgainIsTriedAtTheCheckPace) {
    ScreenCapture capture;
    ASSERT_TRUE(capture.Create(0));
    EXPECT_EQ(LeaseContent(capture), 1);
    device.cooperative = D3DERR_DEVICENOTRESET;
    device.resetResult = D3DERR_DEVICELOST;
    direct3D.deviceResult = D3DERR_NOTAVAILABLE;
    now += ScreenCapture::kCheckMilliseconds;
    EXPECT_EQ(LeaseContent(capture), -1);
    EXPECT_EQ(LeaseContent(capture), -1);
    const int resets = device.resets;
    now += ScreenCapture::kCheckMilliseconds - 1;
    EXPECT_EQ(LeaseContent(capture), -1);
    EXPECT_EQ(device.resets, resets);
    direct3D.deviceResult = D3D_OK;
    now += 1;
    EXPECT_EQ(LeaseContent(capture), 2);
}

// Where the shared interface is IDirect3D9Ex the device is an Ex device,
// made windowed (no full-screen mode), which another program cannot take.
struct FakeDirect3DEx : ComStubs::Direct3D9Ex {
    FakeDeviceOf<ComStubs::Direct3DDevice9Ex>* device = nullptr;
    int exDevices = 0, plainDevices = 0;
    D3DDISPLAYMODEEX* fullScreenMode = reinterpret_cast<D3DDISPLAYMODEEX*>(1);
    STDMETHOD(QueryInterface)(REFIID id, void** object) override {
        if (id == __uuidof(IDirect3D9Ex)) {
            AddRef();
            *object = static_cast<IDirect3D9Ex*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD(GetAdapterDisplayMode)(UINT, D3DDISPLAYMODE* out) override {
        *out = {800, 600, 60, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }
    STDMETHOD(CreateDevice)
    (UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9** out) override {
        ++plainDevices;
        *out = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    STDMETHOD(CreateDeviceEx)
    (UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX* mode,
     IDirect3DDevice9Ex** out) override {
        ++exDevices;
        fullScreenMode = mode;
        EXPECT_TRUE(parameters->Windowed);
        device->AddRef();
        *out = device;
        return D3D_OK;
    }
};

FakeDirect3DEx* nextExInterface = nullptr;
IDirect3D9* WINAPI CreateFakeEx(UINT) {
    return nextExInterface;
}

TEST_F(Capture, ExInterfaceMakesAnExDevice) {
    FakeDirect3DEx direct3DEx;
    FakeDeviceOf<ComStubs::Direct3DDevice9Ex> deviceEx;
    deviceEx.surface = &surface;
    direct3DEx.device = &deviceEx;
    nextExInterface = &direct3DEx;
    Direct3DBase::SetCreateFunction(&CreateFakeEx);
    {
        ScreenCapture capture;
        ASSERT_TRUE(capture.Create(0));
        EXPECT_EQ(direct3DEx.exDevices, 1);
        EXPECT_EQ(direct3DEx.plainDevices, 0);
        EXPECT_EQ(direct3DEx.fullScreenMode, nullptr);
        EXPECT_EQ(LeaseContent(capture), 1);
        EXPECT_EQ(deviceEx.frontBufferReads, 1);
    }
    EXPECT_EQ(deviceEx.references, 1u);
    EXPECT_EQ(direct3DEx.references, 0u);
}

// A desktop at rest lets frames rest: a read counts as changed only when it
// differs from the picture last handed out, whatever the frame drew into the
// surface since; a failed read puts that picture back and changes nothing.
TEST_F(Capture, OnlyAReadThatDiffersFromTheLastPictureCountsAsChanged) {
    StillScreen();
    ScreenCapture capture;
    ASSERT_TRUE(capture.Create());
    auto pixel = [](Raster::PixelBuffer& picture, int x, int y) -> std::uint32_t& {
        return reinterpret_cast<std::uint32_t*>(picture.bits + y * picture.pitch)[x];
    };
    struct Step {
        const char* what;
        int changeX, changeY; // a pixel of the screen changed before the read; -1: none
        bool readFails;
        bool changed;
    };
    const Step steps[] = {
        {"first read", -1, -1, false, true}, {"same screen", -1, -1, false, false},
        {"last pixel", 63, 15, false, true}, {"same again", -1, -1, false, false},
        {"first pixel", 0, 0, false, true},  {"failed read", 5, 5, true, false},
        {"read again", -1, -1, false, true}, // the change made during the failed read
        {"at rest", -1, -1, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.changeX >= 0) {
            device.screen[std::size_t(step.changeY) * 64 + step.changeX] ^= 0x00FF00FFu;
        }
        device.frontBufferResult = step.readFails ? D3DERR_INVALIDCALL : D3D_OK;
        Orvex::DirectX::CaptureLease lease = capture.Acquire();
        ASSERT_TRUE(lease);
        EXPECT_EQ(lease.DesktopChanged(), step.changed);
        Raster::PixelBuffer* picture = lease.Picture();
        ASSERT_NE(picture, nullptr);
        // The picture is the screen last read, not what the frame drew.
        const std::vector<std::uint32_t>& shown = device.screen;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 64; ++x) {
                const bool changedSinceRead = step.readFails && x == 5 && y == 5;
                const std::uint32_t expected =
                    shown[std::size_t(y) * 64 + x] ^ (changedSinceRead ? 0x00FF00FFu : 0u);
                ASSERT_EQ(pixel(*picture, x, y), expected) << x << "," << y;
            }
        }
        // The frame draws into the surface, as the lens and the pointer do.
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 64; ++x) {
                pixel(*picture, x, y) = 0xFFFFFFFFu;
            }
        }
    }
}

// A frame whose picture is made from part of the desktop asks about that
// region alone, and only it is compared: a change elsewhere goes untold then,
// and is told by the first ask that covers it. Before a frame draws, the copy
// is made whole, so a failed read later puts the whole last read back. An
// ask about a picture of another size compares it all.
TEST_F(Capture, LeaseAskedAboutARegionComparesOnlyThere) {
    StillScreen();
    ScreenCapture capture;
    ASSERT_TRUE(capture.Create());
    const Raster::Rect region{16, 4, 48, 12};
    enum class Ask { Region, Whole, OtherSize };
    struct Step {
        const char* what;
        int changeX, changeY; // a pixel of the screen changed before the read; -1: none
        bool readFails;
        Ask ask;
        bool changed;
        bool draws; // the frame takes the picture and draws into it
    };
    const Step steps[] = {
        {"first read", -1, -1, false, Ask::Region, true, true},
        {"outside", 2, 2, false, Ask::Region, false, false},
        {"outside, below", 30, 13, false, Ask::Region, false, false},
        {"inside", 20, 5, false, Ask::Region, true, false},
        {"asked whole: the changes outside", -1, -1, false, Ask::Whole, true, false},
        {"at rest, whole", -1, -1, false, Ask::Whole, false, false},
        {"outside again", 60, 1, false, Ask::Region, false, true},
        {"failed read", 1, 1, true, Ask::Region, false, true},
        {"another size", -1, -1, false, Ask::OtherSize, true, false},
        {"at rest", -1, -1, false, Ask::Region, false, false},
        // Asked about the same region again: compared with a compact copy
        // of it from now on, which must tell every change there and keep the
        // copy that a failed read puts back up to date.
        {"at rest, the same region", -1, -1, false, Ask::Region, false, false},
        {"inside, a later row", 40, 10, false, Ask::Region, true, false},
        {"inside, the first row", 17, 4, false, Ask::Region, true, true},
        {"failed read after them", 3, 3, true, Ask::Region, false, true},
        {"outside after it", -1, -1, false, Ask::Region, false, false},
        {"asked whole: the change outside", -1, -1, false, Ask::Whole, true, false},
    };
    std::vector<std::uint32_t> lastRead;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.changeX >= 0) {
            device.screen[std::size_t(step.changeY) * 64 + step.changeX] ^= 0x00FF00FFu;
        }
        device.frontBufferResult = step.readFails ? D3DERR_INVALIDCALL : D3D_OK;
        if (!step.readFails) {
            lastRead = device.screen;
        }
        Orvex::DirectX::CaptureLease lease = capture.Acquire();
        ASSERT_TRUE(lease);
        switch (step.ask) {
        case Ask::Region:
            EXPECT_EQ(lease.DesktopChangedWithin(region, 64, 16), step.changed);
            break;
        case Ask::Whole:
            EXPECT_EQ(lease.DesktopChanged(), step.changed);
            break;
        case Ask::OtherSize:
            EXPECT_EQ(lease.DesktopChangedWithin(region, 32, 16), step.changed);
            break;
        }
        EXPECT_EQ(lease.DesktopChanged(), step.changed) << "a later ask has the first answer";
        if (!step.draws) {
            continue;
        }
        Raster::PixelBuffer* picture = lease.Picture();
        ASSERT_NE(picture, nullptr);
        for (int y = 0; y < 16; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(picture->bits + y * picture->pitch);
            for (int x = 0; x < 64; ++x) {
                ASSERT_EQ(row[x], lastRead[std::size_t(y) * 64 + x]) << x << "," << y;
                row[x] = 0xFFFFFFFFu; // as the lens and the pointer draw
            }
        }
    }
}

TEST_F(Capture, CaptureBeforeCreateReturnsNullAndUnlockDoesNothing) {
    ScreenCapture capture;
    EXPECT_EQ(capture.Capture(), nullptr);
    capture.Unlock();
    EXPECT_EQ(surface.unlocks, 0);
    EXPECT_EQ(device.frontBufferReads, 0);
}

enum class FailingStep { Interface, DisplayMode, Device, Surface };

void PrintTo(FailingStep step, std::ostream* os) {
    const char* names[] = {"Interface", "DisplayMode", "Device", "Surface"};
    *os << names[static_cast<int>(step)];
}

class CaptureCreateFailure : public Capture, public testing::WithParamInterface<FailingStep> {};

INSTANTIATE_TEST_SUITE_P(EachStep, CaptureCreateFailure,
                         testing::Values(FailingStep::Interface, FailingStep::DisplayMode,
                                         FailingStep::Device, FailingStep::Surface),
                         [](const auto& info) { return testing::PrintToString(info.param); });

TEST_P(CaptureCreateFailure, CreateFailsAndCaptureReturnsNull) {
    switch (GetParam()) {
    case FailingStep::Interface:
        nextInterface = nullptr;
        break;
    case FailingStep::DisplayMode:
        direct3D.modeResult = D3DERR_NOTAVAILABLE;
        break;
    case FailingStep::Device:
        direct3D.deviceResult = D3DERR_NOTAVAILABLE;
        break;
    case FailingStep::Surface:
        device.surfaceResult = E_OUTOFMEMORY;
        break;
    }
    {
        ScreenCapture capture;
        EXPECT_FALSE(capture.Create(0));
        EXPECT_EQ(capture.Capture(), nullptr);
        capture.Unlock();
        EXPECT_EQ(surface.locks, 0);
        EXPECT_EQ(surface.unlocks, 0);
    }
    // Whatever was made before the failing step is released with the object.
    EXPECT_EQ(device.references, 1u);
    EXPECT_EQ(direct3D.references, GetParam() == FailingStep::Interface ? 1u : 0u);
}

TEST_F(Capture, CreateAgainReleasesTheFirstDeviceAndSurface) {
    ScreenCapture capture;
    ASSERT_TRUE(capture.Create(0));
    ASSERT_NE(capture.Capture(), nullptr);
    capture.Unlock();
    ASSERT_TRUE(capture.Create(1));
    EXPECT_EQ(direct3D.deviceAdapter, 1u);
    EXPECT_EQ(device.references, 2u); // the test's own and the new one
    EXPECT_EQ(surface.references, 2u);
}

TEST_F(Capture, SharedInterfaceIsReleasedOnlyWithTheLastInstance) {
    auto* first = new ScreenCapture;
    auto* second = new ScreenCapture;
    EXPECT_EQ(interfacesCreated, 1);
    EXPECT_EQ(Direct3DBase::Interface(), &direct3D);
    ASSERT_TRUE(first->Create(0));
    ASSERT_TRUE(second->Create(0));
    delete first;
    EXPECT_EQ(direct3D.references, 1u);
    EXPECT_EQ(Direct3DBase::Interface(), &direct3D);
    delete second;
    EXPECT_EQ(direct3D.references, 0u);
    EXPECT_EQ(Direct3DBase::Interface(), nullptr);
    EXPECT_EQ(device.references, 1u);
    EXPECT_EQ(surface.references, 1u);
}

} // namespace
