#include "app/RenderThread.h"

#include "app/FocusSlot.h"
#include "app/PointerFollow.h"
#include "app/SystemMonitors.h"

#include <optional>
#include <utility>

namespace Dededid {

namespace {

// Microseconds of the performance counter, the pacing's clock.
std::int64_t Microseconds() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER value{};
        QueryPerformanceFrequency(&value);
        return value.QuadPart > 0 ? value.QuadPart : 1;
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart / frequency * 1000000 + now.QuadPart % frequency * 1000000 / frequency;
}

Point CursorPosition() {
    POINT position{0, 0};
    GetCursorPos(&position);
    return {position.x, position.y};
}

// A frame drawn from the capture's desktop straight into the output's picture.
class ComposedInto final : public Orvex::DirectX::FrameDraw {
public:
    ComposedInto(FrameState& state, const FocusBounds& bounds, Raster::ColourEffect cursorColour,
                 const Pellomarck::CursorReport* report, Raster::PixelBuffer& desktop,
                 Lens::_Base* lens)
        : state(state), bounds(bounds), cursorColour(cursorColour), report(report),
          desktop(desktop), lens(lens) {}
    bool Draw(Raster::PixelBuffer& target) override {
        return ComposeFrameInto(state, bounds, cursorColour, report, desktop, target, lens);
    }

private:
    FrameState& state;
    const FocusBounds& bounds;
    Raster::ColourEffect cursorColour;
    const Pellomarck::CursorReport* report;
    Raster::PixelBuffer& desktop;
    Lens::_Base* lens;
};

} // namespace

SystemPointer RenderThreadOwner::PointerNow() const {
    return CurrentPointer();
}

Point RenderThreadOwner::PointerPositionNow() const {
    return CursorPosition();
}

RenderThread::RenderThread() {
    state.focusPoint = CursorPosition();
    drawnPointer = state.focusPoint;
}

RenderThread::~RenderThread() {
    // The thread reads the state; it must be gone before the images are.
    Stop();
}

void RenderThread::SetPointers(PointerShapes pointers) {
    state.pointers = std::move(pointers);
    PictureLost();
}

void RenderThread::WatchCrossing(const Pellomarck::CursorReport& report) {
    if (monitorsStale.exchange(false) && !ReadMonitorLayout(monitors)) {
        monitorsStale.store(true); // tried again by the next frame
    }
    if (monitorsStale.load()) {
        return;
    }
    switch (crossing.Update(PlaceOf(monitors, {report.pointerX, report.pointerY}))) {
    case MonitorCrossing::Change::LeftPrimary:
        Owner().PointerCrossed(true);
        break;
    case MonitorCrossing::Change::ReturnedToPrimary:
        Owner().PointerCrossed(false);
        break;
    case MonitorCrossing::Change::None:
        break;
    }
}

const Pellomarck::CursorReport* RenderThread::PollReport() {
    RenderThreadOwner& app = Owner();
    const DWORD poll = app.PollMilliseconds();
    if (!app.FollowsFocus()) {
        return app.PollCursor(poll);
    }
    const Pellomarck::CursorReport* report = nullptr;
    for (DWORD waited = 0; waited < poll; waited += kFocusSliceMilliseconds) {
        report = app.PollCursor(kFocusSliceMilliseconds);
        Focus::FocusNews news;
        if (report == nullptr || report->kind != Pellomarck::None ||
            (app.ReadFocusNews(news) && news.sequence != focusOrder.seenSequence)) {
            break;
        }
    }
    return report;
}

Point RenderThread::CursorAt(const SystemPointer& shownNow) {
    const bool moved = !shownNow.placed || shownNow.position.x != cursorShownAt.x ||
                       shownNow.position.y != cursorShownAt.y;
    if (cursorStale.exchange(false) || !cursorKnown || moved) {
        cursor = Owner().PointerPositionNow();
        cursorShownAt = shownNow.position;
        cursorKnown = shownNow.placed;
    }
    return cursor;
}

const Pellomarck::CursorReport*
RenderThread::WithFocusNews(const Pellomarck::CursorReport* report) {
    if (report == nullptr) {
        return nullptr; // without the library nothing moves the focus point
    }
    const std::uint64_t polled = Focus::FocusStamp();
    mergedReport = *report;
    Focus::FocusNews news;
    if (!Owner().ReadFocusNews(news)) {
        news = Focus::FocusNews{}; // still dates the report's news
    }
    Focus::MergeFocusNews(focusOrder, mergedReport, previousPoll, news);
    previousPoll = polled;
    return &mergedReport;
}

void RenderThread::Turn() {
    RenderThreadOwner& app = Owner();
    FrameGate& gate = app.Gate();
    // A gate the last frame found closed is waited for; a stop request ends
    // the wait at once. One it found open is entered again once this frame
    // has its report (below), which is the pass that counts.
    if (!gateWasOpen && !gate.AwaitOpen(GetStopEvent())) {
        NoteStop();
        return;
    }
    // Without the library the frame waits as long itself, so frames do not spin.
    const Pellomarck::CursorReport* report = nullptr;
    Pellomarck::CursorReport followed{};
    std::optional<SystemPointer> shown; // read once a frame, where it is needed first
    if (app.HasCursorPoll()) {
        std::int64_t planned = 0;
        if (!WaitForPacing(planned)) {
            NoteStop();
            return;
        }
        report = planned != 0 ? PollAfterPacing(planned) : PollReport();
        // Moves that reached no hook still move the arrow and the focus. A
        // pointer report is drawn where it says: the system is not asked.
        if (report != nullptr) {
            Point now = drawnPointer;
            if (report->kind != Pellomarck::Pointer) {
                shown = app.PointerNow();
                now = CursorAt(*shown);
            }
            followed = FollowPointer(drawnPointer, *report, now);
            report = &followed;
        }
    } else {
        WaitForSingleObject(GetStopEvent(), app.PollMilliseconds());
    }
    report = WithFocusNews(report);
    const std::int64_t taken = Microseconds();
    // A switch that closed the gate while this frame polled found the frame
    // idle and may be replacing the lens, the capture or the output now. A
    // frame asked to stop draws nothing either.
    const bool entered = gate.Enter();
    stopSeen = StopRequested();
    gateWasOpen = entered && !stopSeen;
    Orvex::DirectX::CaptureLease lease;
    if (gateWasOpen) {
        lease = app.CaptureScreen();
    }
    if (pictureLost.exchange(false)) {
        rest.Forget();
    }
    // A capture that compares when asked is asked by the frame that draws,
    // about what it draws from; one that did not compare keeps what changed
    // for a later ask.
    if (!lease.ComparesWhenAsked()) {
        rest.NoteDesktop(lease.DesktopChanged());
    }
    bool presented = false;
    if (gateWasOpen) {
        WatchPicture(app, lease);
        // Read every frame: a new shape shows also when the pointer rests.
        state.pointerShape = (shown ? *shown : app.PointerNow()).shape;
        presented = Compose(app, report, lease);
        if (presented) {
            // Still a busy frame: the output is not rebuilt while it is awaited.
            Pace(app, taken);
        }
        if (presented && pictureMissing) {
            pictureMissing = false;
            app.PictureMissing(false);
        }
        if (report != nullptr) {
            WatchCrossing(*report);
        }
    }
    if (!presented) {
        pacing.Unknown();
    }
    lease.End();
    gate.Leave();
    SwitchToThread();
}

void RenderThread::RunLoop() {
    stopSeen = false;
    while (!stopSeen) {
        Turn();
    }
}

void RenderThread::NoteStop() {
    stopSeen = WaitForSingleObject(GetStopEvent(), 0) != WAIT_TIMEOUT;
}

bool RenderThread::WaitForPacing(std::int64_t& planned) {
    const std::int64_t now = Microseconds();
    const std::int64_t delay = pacingWait.Usable(pacing.Delay(now));
    if (delay == 0) {
        return true;
    }
    if (!pacingWait.Wait(GetStopEvent(), delay)) {
        return false;
    }
    planned = now + delay;
    return true;
}

const Pellomarck::CursorReport* RenderThread::PollAfterPacing(std::int64_t planned) {
    // News that came during the wait is taken at once, and the time since
    // the wait was meant to end counts as the frame's; without news the
    // frame waits for it as ever, and that wait is no part of its time.
    const Pellomarck::CursorReport* report = Owner().PollCursor(0);
    if (report != nullptr && report->kind != Pellomarck::None) {
        pacing.Woke(planned, Microseconds());
        return report;
    }
    return PollReport();
}

void RenderThread::Pace(RenderThreadOwner& app, std::int64_t taken) {
    pacing.Composed(taken, Microseconds());
    if (pacing.AwaitsDisplay() && app.AwaitShown()) {
        pacing.Shown(Microseconds());
    } else {
        pacing.Unknown();
    }
}

void RenderThread::WatchPicture(RenderThreadOwner& app, const Orvex::DirectX::CaptureLease& lease) {
    const DWORD now = GetTickCount();
    if (pictureHidden.exchange(false)) {
        pictureMissing = true;
        rest.Forget();
    }
    if (!pictureTimed || (lease && lease.Current())) {
        pictureTimed = true;
        pictureAt = now;
    } else if (!pictureMissing && now - pictureAt > kNoPictureMilliseconds) {
        pictureMissing = true;
        rest.Forget(); // the output will show nothing of the frames
        app.PictureMissing(true);
    }
}

bool RenderThread::Compose(RenderThreadOwner& app, const Pellomarck::CursorReport* report,
                           Orvex::DirectX::CaptureLease& lease) {
    Lens::_Base* lens = app.CurrentLens();
    // Once off the screen, the output comes back only with a current picture.
    if (!lease || lens == nullptr || (pictureMissing && !lease.Current())) {
        return false;
    }
    if (!CheckExclusionOf(app, lease)) {
        return false;
    }
    const Raster::ColourEffect cursorColour = app.CursorColour();
    const FocusBounds& bounds = app.Bounds();
    const FrameInputs inputs = InputsOf(state, bounds, cursorColour, report, *lens, app.Settings());
    if (lease.ComparesWhenAsked()) {
        // The screen's size, which the capture checks against its picture's.
        const auto width = static_cast<std::uint16_t>(bounds.right - bounds.left);
        const auto height = static_cast<std::uint16_t>(bounds.bottom - bounds.top);
        rest.NoteDesktop(lease.DesktopChangedWithin(
            lens->SourceRegion(width, height, inputs.focus.x, inputs.focus.y), width, height));
    }
    if (rest.Rests(inputs)) {
        return false; // the output keeps the picture, and the capture copies nothing
    }
    // An output that lends its picture gets the frame drawn from the
    // capture's desktop straight into it, without a working picture.
    Raster::PixelBuffer* desktop = app.OutputLendsPicture() ? lease.Desktop() : nullptr;
    bool presented = false;
    if (desktop != nullptr) {
        ComposedInto draw(state, bounds, cursorColour, report, *desktop, lens);
        presented = app.PresentDrawn(draw);
    } else {
        Raster::PixelBuffer* frame = lease.Picture();
        presented = ComposeFrame(state, bounds, cursorColour, report, frame, lens) &&
                    app.PresentFrame(*frame);
    }
    // A dropped present leaves the output as it was: the next frame tries again.
    if (presented) {
        rest.Presented(inputs);
    }
    return presented;
}

bool RenderThread::CheckExclusionOf(RenderThreadOwner& app, Orvex::DirectX::CaptureLease& lease) {
    switch (exclusionWanted.exchange(0)) {
    case 1:
        exclusion.Arm();
        break;
    case 2:
        exclusion.Reset();
        break;
    default:
        break;
    }
    if (!exclusion.Active()) {
        // Seen: the owner is changing the path.
        return exclusion.Result() != ExclusionCheck::Verdict::Seen;
    }
    // The picture as read, before anything is drawn into it; a frame that
    // waits for a desktop image copies nothing for an unchanged one.
    const bool changed = lease.DesktopChanged();
    rest.NoteDesktop(changed);
    Raster::PixelBuffer* picture = exclusion.MarkerUp() || changed ? lease.Picture() : nullptr;
    switch (exclusion.Frame(picture, changed, GetTickCount())) {
    case ExclusionCheck::Action::ShowMarker: {
        DrawMarker(*picture);
        exclusion.MarkerShown(app.PresentFrame(*picture), GetTickCount());
        rest.Forget(); // the output shows the marker, not a picture
        return false;
    }
    case ExclusionCheck::Action::HoldMarker:
        return false;
    case ExclusionCheck::Action::Compose:
        break;
    }
    if (exclusion.Result() == ExclusionCheck::Verdict::Seen) {
        app.CaptureSeesOutput();
        return false;
    }
    return true;
}

} // namespace Dededid
