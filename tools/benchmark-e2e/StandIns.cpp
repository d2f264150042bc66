#include "tools/benchmark-e2e/StandIns.h"

#include "directx/Direct3DBase.h"
#include "directx/ScreenOverlay.h"
#include "directx/WindowOutput.h"
#include "directx/tests/ComStubsDirect3D9.h"
#include "directx/tests/OverlayDoubles.h"
#include "tests/support/ImportTable.h"
#include "tests/support/ProcessCounts.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>
#include <wchar.h>
#include <windows.h>

namespace GlimraBench {

namespace {

// The sequence of PatternPixel: an 11-bit shift register with feedback from
// bits 0 and 2 runs through all 2,047 non-zero states, so each run of 11 bits
// of its output occurs once in a period.
struct Sequence {
    static constexpr int kPeriod = 2047;
    std::uint8_t bits[kPeriod + kRunBits] = {};
    std::int16_t positions[1 << kRunBits] = {};

    Sequence() {
        unsigned state = 0x7FF;
        for (std::uint8_t& bit : bits) {
            bit = std::uint8_t(state & 1);
            state = state >> 1 | ((state ^ state >> 2) & 1) << (kRunBits - 1);
        }
        for (std::int16_t& position : positions) {
            position = -1;
        }
        for (int p = 0; p < kPeriod; ++p) {
            std::uint32_t run = 0;
            for (int k = 0; k < kRunBits; ++k) {
                run |= std::uint32_t(bits[p + k]) << k;
            }
            positions[run] = std::int16_t(p);
        }
    }
};
const Sequence& TheSequence() {
    static const Sequence sequence;
    return sequence;
}

void Report(const char* line, int length) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, DWORD(length), &written, nullptr);
}

// One line per presented frame, and the process's counts now and then.
class FrameReports {
public:
    void Frame(std::uint32_t topLeft, long long delayMicroseconds) {
        ++frames;
        char line[128];
        Report(line, std::snprintf(line, sizeof(line), "F %u %d %d %lld\n", frames,
                                   PixelX(topLeft & 0xFFFFFF), PixelY(topLeft & 0xFFFFFF),
                                   delayMicroseconds));
        if (frames == 1 || frames % 1000 == 0) {
            Counts();
        }
    }

private:
    void Counts() {
        const GlimraDriver::ProcessCounts counts =
            GlimraDriver::ReadProcessCounts(GetCurrentProcess());
        char line[160];
        Report(line,
               std::snprintf(line, sizeof(line), "C %u %lu %lu %lu %lu %lu\n", frames,
                             counts.handles, counts.gdiObjects, counts.userObjects,
                             (unsigned long)counts.privateBytes, (unsigned long)counts.workingSet));
    }

    unsigned frames = 0;
};

// A 60 Hz display's refresh: ticks every 1/60 s from the first use.
class DisplayClock {
public:
    DisplayClock() {
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&origin);
    }
    long long Now() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return (now.QuadPart - origin.QuadPart) * 1000000 / frequency.QuadPart;
    }
    // The first tick after the time (microseconds since the origin).
    static long long NextTick(long long time) {
        const long long tick = (time * 60 / 1000000 + 1) * 1000000 / 60;
        return tick > time ? tick : NextTick(time + 1);
    }
    // Sleeps to the millisecond, the rest by yielding.
    void WaitUntil(long long time) const {
        for (long long left = time - Now(); left > 0; left = time - Now()) {
            if (left > 1500) {
                Sleep(DWORD(left / 1000 - 1));
            } else {
                SwitchToThread();
            }
        }
    }

private:
    LARGE_INTEGER frequency{}, origin{};
};

DisplayClock* displayClock = nullptr;
FrameReports* reports = nullptr;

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
    bool pattern = false; // PatternPixel instead of CoordinatePixel
    STDMETHOD(CreateOffscreenPlainSurface)
    (UINT width, UINT height, D3DFORMAT, D3DPOOL, IDirect3DSurface9** out, HANDLE*) override {
        surface.width = width;
        surface.memory.assign(std::size_t(width) * height, 0);
        picture.resize(surface.memory.size());
        for (UINT y = 0; y < height; ++y) {
            for (UINT x = 0; x < width; ++x) {
                picture[std::size_t(y) * width + x] =
                    pattern ? PatternPixel(int(x), int(y)) : CoordinatePixel(int(x), int(y));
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

// The grey level of a YUY2 pixel's luminance (16 to 235), 0 to 3.
int GreyLevel(std::uint8_t luminance) {
    const int level = ((int(luminance) - 16) * 3 + 109) / 219;
    return level < 0 ? 0 : level > 3 ? 3 : level;
}

// The picture coordinates at the top-left of a YUY2 frame of the pattern
// (zoom 2: each picture pixel is two frame pixels wide and two high), as a
// coordinate pixel; 0 when they cannot be read.
std::uint32_t PatternTopLeft(const std::vector<std::uint8_t>& frame, LONG pitch, DWORD height) {
    if (pitch < 4 * kRunBits || height < 2 * kRunBits) {
        return 0;
    }
    std::uint32_t row = 0, column = 0;
    for (int k = 0; k < kRunBits; ++k) {
        // Luminance comes first in each YUY2 pair: byte 2 * x of a row.
        row |= std::uint32_t(GreyLevel(frame[std::size_t(4 * k)]) & 1) << k;
        column |= std::uint32_t(GreyLevel(frame[std::size_t(2 * k) * std::size_t(pitch)]) >> 1)
                  << k;
    }
    const int x = PatternPosition(row), y = PatternPosition(column);
    return x < 0 || y < 0 ? 0 : CoordinatePixel(x, y);
}

// The overlay's front surface: a flip copies the back buffer here and
// reports what the frame shows.
struct ReportingOverlay : OverlayDoubles::Surface {
    std::vector<std::uint8_t> front;
    bool yuy2 = false;
    bool sixtyHertz = false;
    long long pendingUntil = 0; // when the last flipped frame is shown

    STDMETHOD(Flip)(LPDIRECTDRAWSURFACE7, DWORD flags) override {
        if (backBuffer == nullptr || backBuffer->memory.size() < 4) {
            return DDERR_GENERIC;
        }
        long long delay = 0;
        if (sixtyHertz) {
            if (displayClock->Now() < pendingUntil) {
                if ((flags & DDFLIP_WAIT) == 0) {
                    return DDERR_WASSTILLDRAWING;
                }
                displayClock->WaitUntil(pendingUntil);
            }
            const long long now = displayClock->Now();
            pendingUntil = DisplayClock::NextTick(now);
            delay = pendingUntil - now;
        }
        front = backBuffer->memory; // the one copy a flip costs here
        std::uint32_t topLeft = 0;
        if (yuy2) {
            topLeft = PatternTopLeft(front, backBuffer->pitch, backBuffer->height);
        } else {
            std::memcpy(&topLeft, front.data(), 4);
        }
        reports->Frame(topLeft, delay);
        return DD_OK;
    }
    // Done once the flipped frame's tick has come; at 60 Hz not before.
    STDMETHOD(GetFlipStatus)(DWORD flags) override {
        if (flags != DDGFS_ISFLIPDONE && flags != DDGFS_CANFLIP) {
            return DDERR_INVALIDPARAMS;
        }
        return sixtyHertz && displayClock->Now() < pendingUntil ? DDERR_WASSTILLDRAWING : DD_OK;
    }
};

struct OverlayDirectDraw : OverlayDoubles::DirectDraw {
    ReportingOverlay reporting;
    // The display's vertical blanks are the ticks of the clock.
    STDMETHOD(WaitForVerticalBlank)(DWORD flags, HANDLE) override {
        if (flags != DDWAITVB_BLOCKBEGIN) {
            return DDERR_UNSUPPORTED;
        }
        displayClock->WaitUntil(DisplayClock::NextTick(displayClock->Now()));
        return DD_OK;
    }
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

// Output Duplication over the excluded window output: after each present the
// system reports the whole desktop changed, and the capture compares it all
// with its desktop copy (copying from the first row that differs), so only
// a real change counts. Like the real capture it lends that copy, or a
// working picture made from it at every lease that asks for one, so nothing
// a frame drew (the exclusion check's marker) outlives its lease.
std::atomic<unsigned> presents{0};
int screenWidth = 0, screenHeight = 0;

class DuplicationStandIn : public Orvex::DirectX::FrameCapture {
public:
    bool Create() override {
        desktop.resize(std::size_t(screenWidth) * screenHeight);
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                desktop[std::size_t(y) * screenWidth + x] = CoordinatePixel(x, y);
            }
        }
        kept.assign(desktop.size(), 0);
        working.assign(desktop.size(), 0);
        const auto width = std::uint16_t(screenWidth), height = std::uint16_t(screenHeight);
        Raster::Wrap(desktopPicture, width, height, desktop.data(), 0);
        Raster::Wrap(keptPicture, width, height, kept.data(), 0);
        Raster::Wrap(workingPicture, width, height, working.data(), 0);
        reported = false;
        return true;
    }
    Orvex::DirectX::CaptureLease Acquire() override {
        const unsigned now = presents.load();
        bool changed = false;
        if (!reported || now != seen) { // every pixel reported changed
            changed = Raster::CopyIfChanged(desktopPicture, keptPicture);
            reported = true;
        }
        seen = now;
        return Orvex::DirectX::CaptureLease(*this, changed);
    }
    unsigned PollMilliseconds() const override { return 33; }

private:
    Raster::PixelBuffer* LeasePicture() override {
        std::memcpy(working.data(), kept.data(), kept.size() * 4);
        return &workingPicture;
    }
    Raster::PixelBuffer* LeaseDesktop() override { return &keptPicture; }
    void EndLease() override {}

    std::vector<std::uint32_t> desktop, kept, working;
    Raster::PixelBuffer desktopPicture{}, keptPicture{}, workingPicture{};
    unsigned seen = 0;
    bool reported = false; // the first frame, reported once the capture is made
};

Orvex::DirectX::FrameCapturePtr MakeDuplicationStandIn() {
    return std::make_unique<DuplicationStandIn>();
}

// The window output's frame: the screen-sized DIB section it writes each
// frame into, found as it is made.
std::atomic<const std::uint32_t*> outputBits{nullptr};
decltype(&::CreateDIBSection) realCreateDIBSection = nullptr;
HBITMAP WINAPI NoteDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, VOID** bits,
                              HANDLE section, DWORD offset) {
    const HBITMAP bitmap = realCreateDIBSection(dc, info, usage, bits, section, offset);
    if (bitmap != nullptr && info->bmiHeader.biWidth == screenWidth &&
        info->bmiHeader.biHeight == -screenHeight && info->bmiHeader.biBitCount == 32) {
        outputBits.store(static_cast<const std::uint32_t*>(*bits));
    }
    return bitmap;
}

// The desktop's next composition: at the next tick of the display clock.
HRESULT WINAPI FlushAtNextTick() {
    const long long now = displayClock->Now();
    const long long shown = DisplayClock::NextTick(now);
    const std::uint32_t* bits = outputBits.load();
    reports->Frame(bits != nullptr ? bits[0] : 0, shown - now);
    ++presents;
    displayClock->WaitUntil(shown);
    return S_OK;
}

decltype(&::GetProcAddress) realGetProcAddress = nullptr;
FARPROC WINAPI StandInProcAddress(HMODULE module, LPCSTR name) {
    if (HIWORD(reinterpret_cast<std::uintptr_t>(name)) != 0 && std::strcmp(name, "DwmFlush") == 0) {
        return reinterpret_cast<FARPROC>(&FlushAtNextTick);
    }
    return realGetProcAddress(module, name);
}

BOOL WINAPI AcceptAffinity(HWND, DWORD) {
    return TRUE;
}
BOOL WINAPI RefuseAttribute(HWND, Orvex::DirectX::CompositionAttributeData*) {
    return FALSE;
}
DWORD Windows11() {
    return 22621;
}

CaptureDirect3D* direct3D = nullptr;
IDirect3D9* WINAPI CreateCaptureDirect3D(UINT) {
    return direct3D;
}

OverlayDirectDraw* directDraw = nullptr;
OverlayDoubles::Installed* installedDirectDraw = nullptr;
Orvex::DirectX::Direct3D::Direct3DCreateFunction previousDirect3D = nullptr;

void* Entry(const wchar_t* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(library), name));
}

} // namespace

bool ParseMode(const wchar_t* text, Mode& mode) {
    if (wcscmp(text, L"instant") == 0) {
        mode = Mode::Instant;
    } else if (wcscmp(text, L"overlay-60hz") == 0) {
        mode = Mode::Overlay60;
    } else if (wcscmp(text, L"window-60hz") == 0) {
        mode = Mode::Window60;
    } else {
        return false;
    }
    return true;
}

std::uint32_t PatternPixel(int x, int y) {
    const Sequence& sequence = TheSequence();
    const int level =
        2 * sequence.bits[y % Sequence::kPeriod] + sequence.bits[x % Sequence::kPeriod];
    const std::uint32_t grey = std::uint32_t(85 * level);
    return grey << 16 | grey << 8 | grey;
}

int PatternPosition(std::uint32_t bits) {
    return bits < (1u << kRunBits) ? TheSequence().positions[bits] : -1;
}

StandIns::StandIns(int width, int height, Mode mode) : mode(mode) {
    screenWidth = width;
    screenHeight = height;
    displayClock = new DisplayClock;
    reports = new FrameReports;
    direct3D = new CaptureDirect3D;
    direct3D->mode = {UINT(width), UINT(height), 60, D3DFMT_X8R8G8B8};
    direct3D->device.pattern = mode == Mode::Overlay60;
    previousDirect3D =
        Orvex::DirectX::Direct3D::Direct3DBase::SetCreateFunction(&CreateCaptureDirect3D);
    directDraw = new OverlayDirectDraw;
    directDraw->screenWidth = DWORD(width);
    directDraw->screenHeight = DWORD(height);
    switch (mode) {
    case Mode::Instant:
        directDraw->accepted = {Orvex::DirectX::DirectDraw::Rgb32}; // copied as it is
        break;
    case Mode::Overlay60:
        directDraw->accepted = {Orvex::DirectX::DirectDraw::Yuy2};
        directDraw->reporting.yuy2 = true;
        directDraw->reporting.sixtyHertz = true;
        break;
    case Mode::Window60:
        directDraw->accepted = {}; // no overlay: the window output
        Orvex::DirectX::WindowOutput::SetExclusionSystem(
            {&Windows11, &AcceptAffinity, &RefuseAttribute});
        realCreateDIBSection = reinterpret_cast<decltype(realCreateDIBSection)>(
            Entry(L"gdi32.dll", "CreateDIBSection"));
        TestSupport::ReplaceImports(reinterpret_cast<void*>(realCreateDIBSection),
                                    reinterpret_cast<void*>(&NoteDIBSection));
        realGetProcAddress = reinterpret_cast<decltype(realGetProcAddress)>(
            Entry(L"kernel32.dll", "GetProcAddress"));
        TestSupport::ReplaceImports(reinterpret_cast<void*>(realGetProcAddress),
                                    reinterpret_cast<void*>(&StandInProcAddress));
        break;
    }
    installedDirectDraw = new OverlayDoubles::Installed(directDraw);
}

StandIns::~StandIns() {
    delete installedDirectDraw;
    Orvex::DirectX::Direct3D::Direct3DBase::SetCreateFunction(previousDirect3D);
    delete directDraw;
    delete direct3D;
}

Orvex::DirectX::DuplicationMaker StandIns::Duplication() const {
    return mode == Mode::Window60 ? &MakeDuplicationStandIn : nullptr;
}

} // namespace GlimraBench
