#pragma once
// The application object: the main window, and the owner of everything that
// runs (the hook and render threads, capture and output, the lens and its
// settings, the tray icon, the saved display mode and the controls).
// Windows only.

#include "app/ColourDepth.h"
#include "app/DesktopSwitchNotification.h"
#include "app/FocusTracker.h"
#include "app/Frame.h"
#include "app/LensFactory.h"
#include "app/RenderThread.h"
#include "app/SessionNotification.h"
#include "app/SystemCursors.h"
#include "app/TrayIcon.h"
#include "directx/FrameCapture.h"
#include "directx/FrameOutputChoice.h"
#include "hookclient/HookThread.h"
#include "lens/Lens.h"
#include "ui/CriticalSection.h"
#include "ui/DropList.h"
#include "ui/SDIAppWnd.h"
#include "ui/Static.h"
#include "ui/UniqueHandle.h"

#include <atomic>
#include <memory>
#include <optional>
#include <windows.h>

namespace Dededid {

class App : public Orvex::GUI::SDIAppWnd, private HookThreadOwner, private RenderThreadOwner {
public:
    // The two worker threads the application owns, by the names it knows them.
    using HookThread = ::Dededid::HookThread;
    using RenderThread = ::Dededid::RenderThread;

    // Creates the main window; the whole start-up runs inside (OnCreate).
    // makeDuplication makes the Output Duplication capture the start-up may
    // choose (Orvex::DirectX::ChooseFramePath).
    explicit App(HINSTANCE instance,
                 Orvex::DirectX::DuplicationMaker makeDuplication = DefaultDuplication());

    // The system's Output Duplication.
    static Orvex::DirectX::DuplicationMaker DefaultDuplication();
    // The shutdown: puts back everything the program changed in the system.
    ~App() override;

    // False when the capture or the output could not be made at start-up.
    bool StartupOk() const { return startupOk; }

    // Replaces the lens between two frames. An index outside 0 … 5 keeps the
    // current lens and leaves frames running.
    void SelectLens(int index);

    // Posted by the render thread when the pointer leaves the primary display
    // (wParam 1) or comes back to it (wParam 0).
    static constexpr UINT kPointerCrossedMessage = WM_APP + 1;
    // Posted at every switch of the input desktop.
    static constexpr UINT kDesktopSwitchedMessage = WM_APP + 2;
    // Posted by the render thread when the frames have had no picture for a
    // while (wParam 1) and when one is shown again (wParam 0).
    static constexpr UINT kPictureMissingMessage = WM_APP + 3;
    // Posted by the render thread when the capture read the output window.
    static constexpr UINT kCaptureSeesOutputMessage = WM_APP + 4;

    // Whether the system's own pointers show now. Read by tests.
    bool SystemCursorsShown() const { return systemCursorsShown; }

protected:
    void OnCreate() override;
    bool OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                   LRESULT& result) override;
    bool OnControlCommand(HWND control, UINT code, WPARAM value, LRESULT& result) override;

private:
    struct Controls {
        Orvex::GUI::Control::Static cursorColourLabel;
        Orvex::GUI::Control::DropList cursorColourList;
        Orvex::GUI::Control::Static lensModeLabel;
        Orvex::GUI::Control::DropList lensModeList;
        Orvex::GUI::Control::Static glassTintLabel;
        Orvex::GUI::Control::DropList glassTintList;
        Orvex::GUI::Control::Static backgroundTintLabel;
        Orvex::GUI::Control::DropList backgroundTintList;
        Orvex::GUI::Control::Static smoothingLabel;
        Orvex::GUI::Control::DropList smoothingList;
        Orvex::GUI::Control::Static helpText;
    };

    // HookThreadOwner
    HWND HookTargetWindow() const override { return hwnd; }
    void SetRefreshMessage(UINT message) override { refreshMessage.store(message); }

    // RenderThreadOwner
    FrameGate& Gate() override { return frameGate; }
    bool HasCursorPoll() const override;
    const Pellomarck::CursorReport* PollCursor(DWORD milliseconds) override;
    DWORD PollMilliseconds() const override;
    Orvex::DirectX::CaptureLease CaptureScreen() override;
    bool PresentFrame(const Raster::PixelBuffer& frame) override;
    bool OutputLendsPicture() const override;
    bool PresentDrawn(Orvex::DirectX::FrameDraw& draw) override;
    bool AwaitShown() override;
    Lens::_Base* CurrentLens() const override { return lens.load(); }
    const Lens::LensSettings& Settings() const override { return settings; }
    const FocusBounds& Bounds() const override { return focusBounds; }
    Raster::ColourEffect CursorColour() const override { return cursorColour.load(); }
    bool ReadFocusNews(Focus::FocusNews& news) const override { return focusTracker.Read(news); }
    void PointerCrossed(bool outside) override;
    void PictureMissing(bool missing) override;
    void CaptureSeesOutput() override;
    // Only where the poll cannot wait for the focus slot's news itself.
    bool FollowsFocus() const override { return followsFocus.load() && !PollSeesFocusNews(); }

    // Whether the poll's wait ends also on the focus slot's news.
    bool PollSeesFocusNews() const;
    // Keeps the window reachable after the tray icon was added or refused:
    // while the icon is missing, adding is retried on a timer and a hidden
    // window comes back minimised on the taskbar.
    void AfterTrayChange();
    // WM_DISPLAYCHANGE: pauses frames and makes the capture, the focus
    // limits and the output anew for the new mode; a failure is tried again
    // for a few seconds, then ends the program as a failed start-up.
    void OnDisplayChange();
    // The output window was found in the capture: the next frame path, or
    // the end of the program when none is left.
    void OnCaptureSeesOutput();
    // Frames check that the output is left out of the capture when it is
    // the window output.
    void CheckExclusion();
    void TryRebuildDisplay();
    // Null when done, else the start-up message of the part that failed.
    const wchar_t* RebuildDisplay();
    void CreateControls();
    // The system's own pointers show while any reason holds: the pointer is
    // on another display (the system draws it there), or no magnified
    // picture is on the screen (the user sees the plain desktop).
    enum class PointersShown { Outside, NoPicture };
    void SetPointersShown(PointersShown reason, bool shown);
    void ShowSystemCursors(bool show);
    // The user's pointer scheme changed: new pictures, replaced again.
    void RecapturePointers();
    void OnShortcut(WPARAM code);
    void OnSessionChange(WPARAM change);
    // Asks the capture to try again at once if the system refused it.
    void RetryRefusedCapture();
    void RestoreFromTray();
    void StepLensMode(int delta);
    // Selects the next item of a tint list and stores its value in word.
    void StepTint(Orvex::GUI::Control::DropList& list, Raster::ColourEffect& word);
    // Stops a worker thread while still answering messages sent to this
    // thread's windows (a failure box on the hook thread sends some).
    void StopPumping(Orvex::Core::Thread::BaseThread& thread);

    HINSTANCE instance;
    bool startupOk = true;
    HookThread hookThread;
    // Outlives the render thread, which passes it.
    FrameGate frameGate;
    RenderThread renderThread;
    // Keyboard focus and carets reported for assistive technology.
    Focus::FocusTracker focusTracker;
    std::atomic<bool> followsFocus{false};
    std::atomic<UINT> refreshMessage{0};
    SavedSystemCursors savedCursors;
    bool systemCursorsShown = false;
    unsigned pointersShownFor = 0; // bits of PointersShown
    // Set while this program has the scheme reloaded, whose settings change
    // then reaches its own window.
    bool reloadingCursors = false;
    FocusBounds focusBounds{0, 0, 0, 0};
    bool screenSaverWasActive = true;
    // Set once start-up has read the flag: a main window that could not be
    // made never ran start-up, and shutdown must not write a guess back.
    bool screenSaverRecorded = false;
    Orvex::DirectX::DuplicationMaker makeDuplication;
    // The output and the capture, chosen together at start-up
    // (Orvex::DirectX::ChooseFramePath); a display change rebuilds them with
    // Orvex::DirectX::RebuildFramePath, which keeps that choice while it can.
    Orvex::DirectX::FramePath framePath;
    HICON appIcon = nullptr;
    std::optional<TrayIcon> trayIcon;
    UINT trayMessage = 0;
    UINT taskbarCreatedMessage = 0;
    static constexpr UINT_PTR kTrayRetryTimer = 1;
    static constexpr UINT_PTR kDisplayRetryTimer = 2;
    enum class DisplayState { Ready, Rebuilding, GivenUp };
    DisplayState display = DisplayState::Ready;
    DWORD rebuildStart = 0;
    bool shuttingDown = false;
    // Held while the capture is rebuilt, and while the render thread reads
    // it outside its busy mark (the frame's poll time).
    mutable Orvex::Core::CriticalSection captureLock;
    UINT activateMessage = 0; // a second start asks this instance to come to the front
    std::atomic<Raster::ColourEffect> cursorColour{Raster::kNoEffect};
    std::optional<Orvex::GUI::Tools::ColourDepth> colourDepth;
    Lens::LensSettings settings;
    std::atomic<Lens::_Base*> lens{nullptr};
    std::optional<Controls> controls;
    // Lock, unlock and session switches reach the main window while it exists.
    std::optional<SessionNotification> sessionNotification;
    std::optional<DesktopSwitchNotification> desktopSwitchNotification;
    // False while the controls are being made or destroyed: their
    // notifications then reach no half-made or half-gone object.
    bool controlsReady = false;
};

// Constructs the App, runs the message loop when start-up succeeded, shuts
// down and answers the exit code (1 after a failed start-up).
int RunApplication(HINSTANCE instance);

} // namespace Dededid
