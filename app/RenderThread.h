#pragma once
// The thread that makes the magnified picture: one frame per turn, at the
// lowest priority, paused while a lens switch closes the frame gate.
// Windows only.

#include "app/ExclusionCheck.h"
#include "app/FocusNews.h"
#include "app/Frame.h"
#include "app/FrameGate.h"
#include "app/FramePacing.h"
#include "app/FrameRest.h"
#include "app/MonitorLayout.h"
#include "app/PacingWait.h"
#include "app/StandardPointers.h"
#include "directx/FrameCapture.h"
#include "directx/FrameOutput.h"
#include "hooklib/CursorReport.h"
#include "lens/Lens.h"
#include "raster/ColourEffect.h"
#include "raster/PixelBuffer.h"
#include "ui/BaseThread.h"

#include <atomic>
#include <windows.h>

namespace Dededid {

// What a frame reads from the object that starts the thread. Every call comes
// from the render thread.
class RenderThreadOwner {
public:
    // The gate each frame enters once it has its report; only a frame that
    // found it open uses the lens, the capture and the output.
    virtual FrameGate& Gate() = 0;
    // Waits up to milliseconds for news from the hook library (and, where
    // the owner can, from the focus slot). Answers false when the library
    // cannot be asked (then the frame waits itself).
    virtual bool HasCursorPoll() const = 0;
    virtual const Pellomarck::CursorReport* PollCursor(DWORD milliseconds) = 0;
    // How long a frame waits for news before it captures (the capture's word).
    virtual DWORD PollMilliseconds() const = 0;
    // The screen, lent until the lease ends; an empty lease: nothing captured.
    // Asked only by a frame that entered the gate while it was open.
    virtual Orvex::DirectX::CaptureLease CaptureScreen() = 0;
    // True only when the output took the frame and shows it.
    virtual bool PresentFrame(const Raster::PixelBuffer& frame) = 0;
    // Whether the output lends its own picture (FrameOutput::LendsPicture),
    // and PresentDrawn's answer.
    virtual bool OutputLendsPicture() const { return false; }
    virtual bool PresentDrawn(Orvex::DirectX::FrameDraw& /*draw*/) { return false; }
    // Waits until the frame last presented is on the display; true when the
    // wait ended at the display's refresh that shows it, false when the
    // output cannot tell (then it need not wait).
    virtual bool AwaitShown() { return false; }
    virtual Lens::_Base* CurrentLens() const = 0;
    // The words the lens reads, written by the window thread.
    virtual const Lens::LensSettings& Settings() const = 0;
    virtual const FocusBounds& Bounds() const = 0;
    virtual Raster::ColourEffect CursorColour() const = 0;
    // Once when no frame has had a current picture for kNoPictureMilliseconds
    // (missing true: the output should be off the screen and the system's
    // pointers shown), and once when a picture is shown again (false). The
    // answer must not wait for anything.
    virtual void PictureMissing(bool /*missing*/) {}
    // Once when the check of the output's exclusion found the output in
    // what the capture read: the path magnifies itself and must change.
    // Frames present nothing meanwhile. The answer must not wait for anything.
    virtual void CaptureSeesOutput() {}
    // The focus slot's latest record; false, without waiting, when there is
    // none to read now.
    virtual bool ReadFocusNews(Focus::FocusNews&) const { return false; }
    // Once per crossing of the pointer from the primary display to another
    // one (outside true) and back; the answer must not wait for anything.
    virtual void PointerCrossed(bool /*outside*/) {}
    // True while the focus slot may bring news that PollCursor's wait does
    // not end for; frames then poll the slot in short slices.
    virtual bool FollowsFocus() const { return false; }
    // The pointer the system shows now and where (CurrentPointer).
    virtual SystemPointer PointerNow() const;
    // Where the pointer is now in this process's coordinates (GetCursorPos),
    // those of the hook library's reports.
    virtual Point PointerPositionNow() const;

protected:
    ~RenderThreadOwner() = default;
};

class RenderThread : public Orvex::Core::Thread::BaseThread {
public:
    // The focus point starts at the pointer's position.
    RenderThread();
    ~RenderThread() override;

    // Before the first start, or while no frame runs: the pointer pictures.
    // The picture shown may hold the pointer's old one, so the next frame
    // presents.
    void SetPointers(PointerShapes pointers);
    // The output was made anew and shows none of the frames' pictures: the
    // next frame presents even when nothing else changed. Any thread.
    void PictureLost() { pictureLost.store(true); }
    // The owner took the output off the screen itself (a rebuild that
    // failed): frames behave as after PictureMissing(true), and the next
    // picture shown is told with PictureMissing(false). Any thread.
    void PictureHidden() { pictureHidden.store(true); }
    // The output is a window that is meant to be left out of the capture
    // (check true): the frame with the next desktop image checks that it is
    // (ExclusionCheck). False: no check. Any thread.
    void CheckExclusion(bool check) { exclusionWanted.store(check ? 1 : 2); }
    // The displays were changed (added, removed, moved): the next frame reads
    // their layout again. Any thread.
    void MonitorsChanged() {
        monitorsStale.store(true);
        cursorStale.store(true);
    }
    bool Start(RenderThreadOwner& owner, DWORD creationFlags) {
        return BaseThread::Start(&owner, creationFlags);
    }

    // Read by tests between frames.
    const FrameState& State() const { return state; }

    // The frame. Public so tests can run single frames on their own thread.
    void Turn() override;

    // One slice of the poll's wait while the focus slot is followed.
    static constexpr DWORD kFocusSliceMilliseconds = 10;
    // How long frames may go without a current picture before the output
    // goes off the screen: a short loss keeps the last picture.
    static constexpr DWORD kNoPictureMilliseconds = 1000;

protected:
    // Turns until a frame has seen the stop request: each frame reads it
    // right after entering the gate.
    void RunLoop() override;

private:
    RenderThreadOwner& Owner() const { return *static_cast<RenderThreadOwner*>(owner); }
    // After a wait that ended early: whether the stop request is why.
    void NoteStop();
    void WatchCrossing(const Pellomarck::CursorReport& report);
    // Draws and presents the frame unless it rests (its picture would be the
    // one shown). The frame entered the gate while it was open.
    // True when it presented.
    bool Compose(RenderThreadOwner& app, const Pellomarck::CursorReport* report,
                 Orvex::DirectX::CaptureLease& lease);
    // Runs the exclusion check with this frame's picture; false when the
    // frame is to present nothing else (the marker is up or was seen).
    bool CheckExclusionOf(RenderThreadOwner& app, Orvex::DirectX::CaptureLease& lease);
    // Notes whether this frame's lease has a current picture, and tells the
    // owner when there has been none for too long.
    void WatchPicture(RenderThreadOwner& app, const Orvex::DirectX::CaptureLease& lease);

    // Waits up to the owner's poll time for news of the library or of the
    // focus slot, and answers the library's report.
    const Pellomarck::CursorReport* PollReport();
    // Waits as long as the pacing asks before the frame takes its report,
    // and tells when the wait was meant to end (0: no wait); false when the
    // thread is to stop.
    bool WaitForPacing(std::int64_t& planned);
    // The report of a frame that waited for the pacing until planned.
    const Pellomarck::CursorReport* PollAfterPacing(std::int64_t planned);
    // Tells the pacing how the frame that took its report at taken and
    // presented went, awaiting the display where the pacing asks for it.
    void Pace(RenderThreadOwner& app, std::int64_t taken);
    // Where the pointer is in the reports' coordinates, given where the
    // system shows it: asked again (PointerPositionNow) only when that place
    // changed, or the displays did, since it was last asked.
    Point CursorAt(const SystemPointer& shown);
    // Weighs the focus slot against this frame's report; a copy, since the
    // report belongs to the hook library.
    const Pellomarck::CursorReport* WithFocusNews(const Pellomarck::CursorReport* report);

    FrameState state;
    Focus::FocusOrder focusOrder;
    std::uint64_t previousPoll = 0; // FocusStamp when the last poll returned
    Pellomarck::CursorReport mergedReport{};
    MonitorCrossing crossing;
    // Read by the first frame that watches a crossing and after each change.
    MonitorLayout monitors;
    std::atomic<bool> monitorsStale{true};
    FrameRest rest;
    FramePacing pacing;
    PacingWait pacingWait;
    std::atomic<bool> pictureLost{false};
    std::atomic<bool> pictureHidden{false};
    ExclusionCheck exclusion;
    std::atomic<int> exclusionWanted{0}; // 1: arm, 2: reset, 0: as it is
    // The last frame with a current picture; the output is off the screen.
    DWORD pictureAt = 0;
    bool pictureTimed = false;
    bool pictureMissing = false;
    // Where the arrow was last drawn (see FollowPointer).
    Point drawnPointer;
    // The last PointerPositionNow and where the system showed the pointer then.
    Point cursor{0, 0};
    Point cursorShownAt{0, 0};
    bool cursorKnown = false;
    std::atomic<bool> cursorStale{false};
    // What the last frame found when it entered the gate.
    bool gateWasOpen = false;
    bool stopSeen = false; // by this run's last frame
};

} // namespace Dededid
