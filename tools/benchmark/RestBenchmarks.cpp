// 100 frames of the render thread's work on a desktop at rest, with Output
// Duplication (every lease unchanged: a frame that rests asks for no
// picture), next to 100 frames of the Direct3D 9 path, which reads, draws
// and presents every frame. The stand-ins: the Direct3D 9 front-buffer read
// is one frame memcpy into the surface, the present one frame memcpy into
// the output; both are far cheaper than the system's own.

#include "app/Frame.h"
#include "app/FrameRest.h"
#include "directx/FrameCapture.h"
#include "hooklib/CursorReport.h"
#include "lens/Fullscreen.h"
#include "raster/PixelBuffer.h"
#include "tools/benchmark/CentredPointer.h"
#include "tools/benchmark/Harness.h"
#include "tools/benchmark/Picture.h"
#include "tools/benchmark/WrappedPicture.h"

#include <cstring>

namespace GlimraBench {

namespace {

constexpr int kFrames = 100;

// Lends the surface; reads the desktop into it first when it reads every frame.
class StandInCapture : public Orvex::DirectX::FrameCapture {
public:
    StandInCapture(const Picture& desktop, Picture& surface, bool readsEveryFrame)
        : desktop(desktop), surface(surface), frame(WrapPicture(surface)),
          readsEveryFrame(readsEveryFrame) {}
    bool Create() override { return true; }
    Orvex::DirectX::CaptureLease Acquire() override {
        if (readsEveryFrame) {
            std::memcpy(surface.Bits(), desktop.Bits(), desktop.Size());
        }
        return Orvex::DirectX::CaptureLease(*this, readsEveryFrame || firstLease);
    }
    unsigned PollMilliseconds() const override { return readsEveryFrame ? 100 : 33; }

private:
    Raster::PixelBuffer* LeasePicture() override {
        // Direct3D 9 lends the surface it read; Output Duplication makes the
        // working picture from its desktop copy.
        if (!readsEveryFrame) {
            std::memcpy(surface.Bits(), desktop.Bits(), desktop.Size());
        }
        return &frame;
    }
    void EndLease() override { firstLease = false; }

    const Picture& desktop;
    Picture& surface;
    Raster::PixelBuffer frame;
    bool readsEveryFrame;
    bool firstLease = true;
};

// The render thread's frame after its poll: lease, rest or draw and present.
void Frames(benchmark::State& state, Size size, bool readsEveryFrame) {
    Picture desktop(size.width, size.height, 4);
    desktop.FillRandom(11);
    Picture surface(size.width, size.height, 4);
    Picture output(size.width, size.height, 4);
    StandInCapture capture(desktop, surface, readsEveryFrame);
    Dededid::FrameState frameState;
    Dededid::FrameRest rest;
    Dededid::Lens::Fullscreen lens;
    Dededid::Lens::LensSettings settings;
    lens.SetSettings(&settings);
    const Dededid::FocusBounds bounds{0, 0, size.width, size.height};
    const Pellomarck::CursorReport report = CentredPointer(size.width, size.height);
    auto frame = [&] {
        Orvex::DirectX::CaptureLease lease = capture.Acquire();
        rest.NoteDesktop(lease.DesktopChanged());
        const Dededid::FrameInputs inputs =
            Dededid::InputsOf(frameState, bounds, Raster::kNoEffect, &report, lens, settings);
        if (!rest.Rests(inputs)) {
            Raster::PixelBuffer* picture = lease.Picture();
            if (Dededid::ComposeFrame(frameState, bounds, Raster::kNoEffect, &report, picture,
                                      &lens)) {
                std::memcpy(output.Bits(), picture->bits, output.Size());
                rest.Presented(inputs);
            }
        }
    };
    frame(); // the first frame draws in both
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            frame();
        }
        benchmark::ClobberMemory();
    }
}

std::string Direct3D9Name(Size size) {
    return "Frames100/Direct3D9/" + SizeName(size);
}

} // namespace

void RegisterRestBenchmarks() {
    for (const Size size : kSizes) {
        Add(Direct3D9Name(size), MemcpyName(size), 0,
            [size](benchmark::State& s) { Frames(s, size, true); });
        Add("Frames100/AtRest/" + SizeName(size), Direct3D9Name(size),
            IsTargetSize(size) ? 0.02 : 0, [size](benchmark::State& s) { Frames(s, size, false); });
    }
}

} // namespace GlimraBench
