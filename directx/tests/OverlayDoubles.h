/*
 * Plays a DirectDraw driver in memory, so that the overlay code runs without hardware. Installed
 * puts Create in place of the real creation function, Create hands out the object in next, and
 * CreateSurface of that object shapes its member surfaces and hands them out. The calls store
 * their arguments and counts for a test to read, and the result fields, set by the test
 * beforehand, decide what the calls return. The surfaces are members, so reference counts are
 * there to be compared, and the DirectDraw object must outlive the code that uses it.
 */
#pragma once
// Recording doubles of IDirectDraw7 and IDirectDrawSurface7 for the overlay
// and the output chooser: one primary surface, one overlay with one back
// buffer, and a configurable set of overlay formats the "hardware" accepts.
#include "ComStubsDirectDraw7.h"
#include "directx/ScreenOverlay.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace OverlayDoubles {

// Shape fills a surface with this byte, so a byte that still holds it counts as not written.
inline constexpr std::uint8_t sentinel = 0xC3;

// One type plays the primary surface, the overlay's front and its back buffer; which fields matter
// depends on the role.
struct Surface : ComStubs::DirectDrawSurface7 {
    // What Lock reports.
    DWORD width = 0, height = 0;
    LONG pitch = 0;
    DDPIXELFORMAT format{};
    std::vector<std::uint8_t> memory;
    HRESULT lockResult = DD_OK;
    int locks = 0, unlocks = 0;
    DWORD lockFlags = 0;
    HRESULT isLostResult = DD_OK;
    // The overlay front surface.
    Surface* backBuffer = nullptr;
    // A failure here is returned as it is; with DD_OK and no back buffer the answer is
    // DDERR_NOTFOUND.
    HRESULT attachResult = DD_OK;
    DWORD attachCaps = 0;
    int updates = 0;
    HRESULT updateResult = DD_OK;
    // Starts as an impossible pointer, not as null, because null is a value the tests expect: this
    // way a recorded null proves that the call was made.
    const RECT* updateSource = reinterpret_cast<const RECT*>(1);
    IDirectDrawSurface7* updateDestination = nullptr;
    RECT updateRect{};
    DWORD updateFlags = 0;
    DDOVERLAYFX* updateEffects = reinterpret_cast<DDOVERLAYFX*>(1);
    int zOrders = 0;
    HRESULT zOrderResult = DD_OK;
    // Starts with a value other than 0, because 0 is the flag value the tests expect from a call.
    DWORD zOrderFlags = 0xFFFF;
    IDirectDrawSurface7* zOrderReference = reinterpret_cast<IDirectDrawSurface7*>(1);
    HRESULT flipResult = DD_OK;
    DWORD flipFlags = 0;
    IDirectDrawSurface7* flipTarget = reinterpret_cast<IDirectDrawSurface7*>(1);
    std::vector<std::vector<std::uint8_t>> flipped; // the back buffer at each flip
    // A flip is made at a vertical blank: each flip stays pending for this
    // many of them (DirectDraw::WaitForVerticalBlank counts them down).
    int flipBlanks = 0;
    int pendingBlanks = 0;
    HRESULT flipStatusResult = DD_OK;
    std::vector<DWORD> flipStatusFlags;

    // Gives the surface a new size and wipes it: pitch times height bytes, with no spare byte
    // behind the last row. The pitch must not be negative, since it is cast to an unsigned size.
    void Shape(DWORD w, DWORD h, LONG rowPitch, const DDPIXELFORMAT& pixelFormat) {
        width = w;
        height = h;
        pitch = rowPitch;
        format = pixelFormat;
        memory.assign(static_cast<std::size_t>(pitch) * height, sentinel);
    }

    // Accepts a lock of the whole surface without an event, and only when the caller has set
    // dwSize. The flags are recorded even when the lock is refused.
    STDMETHOD(Lock)(LPRECT rect, LPDDSURFACEDESC2 description, DWORD flags, HANDLE event) override {
        lockFlags = flags;
        if (rect != nullptr || event != nullptr || description->dwSize != 124) {
            return DDERR_INVALIDPARAMS;
        }
        if (FAILED(lockResult)) {
            return lockResult;
        }
        // Counted after the refusals, so locks equals unlocks exactly when the successful locks
        // were each followed by one Unlock and failed ones by none.
        ++locks;
        description->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        description->dwWidth = width;
        description->dwHeight = height;
        description->lPitch = pitch;
        description->ddpfPixelFormat = format;
        description->lpSurface = memory.data();
        return DD_OK;
    }
    STDMETHOD(Unlock)(LPRECT) override {
        ++unlocks;
        return DD_OK;
    }
    STDMETHOD(IsLost)() override { return isLostResult; }
    STDMETHOD(GetAttachedSurface)(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE7* out) override {
        attachCaps = caps->dwCaps;
        if (FAILED(attachResult) || backBuffer == nullptr) {
            *out = nullptr;
            return FAILED(attachResult) ? attachResult : DDERR_NOTFOUND;
        }
        // The caller receives a reference of its own and must release it; the tests compare the
        // count afterwards.
        backBuffer->AddRef();
        *out = backBuffer;
        return DD_OK;
    }
    STDMETHOD(UpdateOverlay)
    (LPRECT source, LPDIRECTDRAWSURFACE7 destination, LPRECT rect, DWORD flags,
     LPDDOVERLAYFX effects) override {
        ++updates;
        updateSource = source;
        updateDestination = destination;
        // The rectangle is copied, since the caller's may be gone when the test looks. A null one
        // is recorded as four times -1, which no screen rectangle of the tests equals.
        updateRect = rect != nullptr ? *rect : RECT{-1, -1, -1, -1};
        updateFlags = flags;
        updateEffects = effects;
        return updateResult;
    }
    STDMETHOD(UpdateOverlayZOrder)(DWORD flags, LPDIRECTDRAWSURFACE7 reference) override {
        ++zOrders;
        zOrderFlags = flags;
        zOrderReference = reference;
        return zOrderResult;
    }
    STDMETHOD(Flip)(LPDIRECTDRAWSURFACE7 target, DWORD flags) override {
        flipTarget = target;
        flipFlags = flags;
        if (FAILED(flipResult)) {
            return flipResult;
        }
        // Keeps a copy of the pixels but does not exchange the buffers: the back buffer holds the
        // same bytes after the flip, which Expected in the overlay tests relies on.
        flipped.push_back(backBuffer != nullptr ? backBuffer->memory : std::vector<std::uint8_t>{});
        pendingBlanks = flipBlanks;
        return DD_OK;
    }
    STDMETHOD(GetFlipStatus)(DWORD flags) override {
        flipStatusFlags.push_back(flags);
        if (FAILED(flipStatusResult)) {
            return flipStatusResult;
        }
        // With flipBlanks 2 this answers DDERR_WASSTILLDRAWING until WaitForVerticalBlank has
        // succeeded twice, then DD_OK.
        return pendingBlanks > 0 ? DDERR_WASSTILLDRAWING : DD_OK;
    }
};

// Compares the whole structure, so a stray value in a field the format does not use also gives -1,
// an index that is not in the default set of accepted formats.
inline int FormatIndexOf(const DDPIXELFORMAT& format) {
    for (int i = 0; i < Orvex::DirectX::DirectDraw::overlayFormatCount; ++i) {
        const DDPIXELFORMAT row = Orvex::DirectX::DirectDraw::OverlayPixelFormat(i);
        if (std::memcmp(&row, &format, sizeof(row)) == 0) {
            return i;
        }
    }
    return -1;
}

// Bytes per row the overlay "hardware" uses: more than the row needs.
inline LONG OverlayPitch(DWORD width, int formatIndex) {
    // For a width of 64 this gives 268 bytes for format 0, whose row needs 256, and 140 for the
    // others, which need 128.
    return static_cast<LONG>(width * (formatIndex == 0 ? 4 : 2) + 12);
}

struct DirectDraw : ComStubs::DirectDraw7 {
    Surface primary;
    Surface overlay;
    Surface back;
    DWORD screenWidth = 64, screenHeight = 8;
    // Indexes into the overlay formats; a test narrows the set to force a later format or to make
    // creation fail.
    std::set<int> accepted{0, 1, 2, 3, 4};
    std::vector<int> tried;
    std::vector<DDSURFACEDESC2> overlayDescriptions;
    DDSURFACEDESC2 primaryDescription{};
    HRESULT primaryResult = DD_OK;
    int primaryCreates = 0;
    int cooperativeCalls = 0;
    HWND cooperativeWindow = reinterpret_cast<HWND>(1);
    DWORD cooperativeFlags = 0;
    HRESULT testCooperativeResult = DD_OK;
    int testCooperativeCalls = 0;
    HRESULT restoreResult = DD_OK;
    int restores = 0;

    int blanks = 0;
    DWORD blankFlags = 0;
    HRESULT blankResult = DD_OK;

    DirectDraw() { overlay.backBuffer = &back; }

    // Records the flags first, then refuses on blankResult or when an event is given. Refused
    // waits are not counted and leave a pending flip pending.
    STDMETHOD(WaitForVerticalBlank)(DWORD flags, HANDLE event) override {
        blankFlags = flags;
        if (FAILED(blankResult) || event != nullptr) {
            return FAILED(blankResult) ? blankResult : DDERR_INVALIDPARAMS;
        }
        ++blanks;
        if (overlay.pendingBlanks > 0) {
            --overlay.pendingBlanks;
        }
        return DD_OK;
    }

    STDMETHOD(SetCooperativeLevel)(HWND window, DWORD flags) override {
        ++cooperativeCalls;
        cooperativeWindow = window;
        cooperativeFlags = flags;
        return DD_OK;
    }
    // A description with the primary caps gets the primary surface; whatever else is asked for is
    // treated as an attempt to make the overlay.
    STDMETHOD(CreateSurface)
    (LPDDSURFACEDESC2 description, LPDIRECTDRAWSURFACE7* out, IUnknown* outer) override {
        *out = nullptr;
        if (outer != nullptr || description->dwSize != 124) {
            return DDERR_INVALIDPARAMS;
        }
        if (description->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
            // Counted before the result is decided, so failed attempts are included.
            ++primaryCreates;
            primaryDescription = *description;
            if (FAILED(primaryResult)) {
                return primaryResult;
            }
            primary.Shape(screenWidth, screenHeight, static_cast<LONG>(4 * screenWidth),
                          Orvex::DirectX::DirectDraw::OverlayPixelFormat(0));
            primary.AddRef();
            *out = &primary;
            return DD_OK;
        }
        // Recorded before the format is judged, so refused formats appear in the list too, in the
        // order they were tried.
        overlayDescriptions.push_back(*description);
        const int index = FormatIndexOf(description->ddpfPixelFormat);
        tried.push_back(index);
        if (!accepted.count(index)) {
            return DDERR_INVALIDPIXELFORMAT;
        }
        overlay.Shape(description->dwWidth, description->dwHeight,
                      OverlayPitch(description->dwWidth, index), description->ddpfPixelFormat);
        back.Shape(description->dwWidth, description->dwHeight,
                   OverlayPitch(description->dwWidth, index), description->ddpfPixelFormat);
        if (index == 0) {
            // 32-bit RGB surfaces report their depth; FourCC ones report none.
            back.format.dwRGBBitCount = 32;
        }
        // Only the front gets a reference here; the back buffer gets its own in
        // GetAttachedSurface.
        overlay.AddRef();
        *out = &overlay;
        return DD_OK;
    }
    STDMETHOD(TestCooperativeLevel)() override {
        ++testCooperativeCalls;
        return testCooperativeResult;
    }
    // Leaves isLostResult alone: a surface set to lost goes on reporting it until the test changes
    // the field.
    STDMETHOD(RestoreAllSurfaces)() override {
        ++restores;
        return restoreResult;
    }
};

// The creation function hands out this double (or fails when it is null).
inline DirectDraw* next = nullptr;
inline int created = 0;

// Refuses a named driver, an outer object or another interface, and counts those calls too. It
// adds no reference: the one the double starts with is the one handed out, so the count falls to 0
// when the user lets go.
inline HRESULT WINAPI Create(GUID* driver, void** out, REFIID iid, IUnknown* outer) {
    ++created;
    if (next == nullptr || driver != nullptr || outer != nullptr ||
        !IsEqualGUID(iid, IID_IDirectDraw7)) {
        *out = nullptr;
        return DDERR_NODIRECTDRAWSUPPORT;
    }
    *out = static_cast<IDirectDraw7*>(next);
    return DD_OK;
}

// Installs the double's creation function for the lifetime of the object.
class Installed {
public:
    // Resets the count, so a test sees only the creations made since its own installation.
    explicit Installed(DirectDraw* directDraw) {
        next = directDraw;
        created = 0;
        previous = Orvex::DirectX::DirectDraw::DirectDrawBase::SetCreateFunction(&Create);
    }
    ~Installed() { Orvex::DirectX::DirectDraw::DirectDrawBase::SetCreateFunction(previous); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    Orvex::DirectX::DirectDraw::DirectDrawCreateFunction previous = nullptr;
};

} // namespace OverlayDoubles
