#include "app/App.h"

#include "app/Commands.h"
#include "app/CrashGuard.h"
#include "app/MessageFilter.h"
#include "app/ScreenSaver.h"
#include "app/SingleInstance.h"
#include "app/StandardPointers.h"
#include "app/SystemCursors.h"
#include "directx/WindowOutput.h"
#include "hooklib/ReservedKey.h"
#include "ui/MessageLoop.h"
#include "ui/WndClass.h"

#include <atomic>
#include <cstdint>
#include <utility>

namespace Dededid {

namespace {

constexpr const wchar_t* kTitle = L"Glimra";
constexpr int kWindowWidth = 500;
constexpr int kWindowHeight = 150;
constexpr int kIconResource = 101;
constexpr DWORD kFocusWorkerWaitMilliseconds = 500;
// The Direct3D 9 capture's pace, kept for frames that have no capture at all.
constexpr DWORD kPollWithoutCapture = 100;

// How often adding the tray icon is tried again while the shell refuses it.
constexpr UINT kTrayRetryMilliseconds = 3000;
// A display that cannot be captured or shown after a mode change is tried
// again this often, for this long: mode changes come in bursts, and making
// the capture or the output can fail for a moment during one.
constexpr UINT kDisplayRetryMilliseconds = 250;
constexpr DWORD kDisplayRetryLimit = 5000;

// Shown instead of the overlay message when Windows scales the program.
constexpr const wchar_t* kScaledByWindowsText =
    L"Windows is scaling Glimra, so its picture cannot match the screen.\n\n"
    L"Open the Properties of Glimra.exe, choose \"Change high DPI settings\" on the "
    L"Compatibility tab, clear \"Override high DPI scaling behavior\" (also under "
    L"\"Change settings for all users\"), and start Glimra again.";

const wchar_t* NoOutputText(const Orvex::DirectX::FramePath& path) {
    return path.scaledByWindows ? kScaledByWindowsText : L"Unable to create overlay interface!";
}

// Shown when the capture read the output window after all.
constexpr const wchar_t* kCaptureSeesOutputText =
    L"Windows does not leave Glimra's window out of the screen capture here, so its picture "
    L"would magnify itself. Glimra cannot run on this system.";

void ShowStartupFailure(const wchar_t* text) {
    MessageBoxW(nullptr, text, kTitle, MB_ICONERROR);
}

RECT ToRect(const LayoutRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

void FillList(Orvex::GUI::Control::DropList& list, const ListItem* items, int count) {
    for (int i = 0; i < count; ++i) {
        list.AddItem(items[i].text, items[i].value, i == 0);
    }
}

// The value of the selected item, or nothing when the list has no window or
// no selection. The selection index decides, never the value: "Inverted"
// carries 0xFFFFFFFF, which is also what CB_ERR reads as.
std::optional<Raster::ColourEffect> SelectedValue(Orvex::GUI::Control::DropList& list) {
    const LRESULT index = list.GetCurSel();
    if (index == CB_ERR) {
        return std::nullopt;
    }
    return Raster::ColourEffect(SendMessageW(list.GetHwnd(), CB_GETITEMDATA, WPARAM(index), 0));
}

// Selects the item delta steps away from the current one, wrapping at both
// ends, and answers its index; CB_ERR for a list without window or items.
// Setting the selection sends no notification.
int StepSelection(Orvex::GUI::Control::DropList& list, int delta) {
    const HWND window = list.GetHwnd();
    const LRESULT count = window != nullptr ? list.GetCount() : CB_ERR;
    if (count == CB_ERR || count <= 0) {
        return CB_ERR;
    }
    const int index = StepItem(int(list.GetCurSel()), int(count), delta);
    SendMessageW(window, CB_SETCURSEL, WPARAM(index), 0);
    return index;
}

// The render thread reads the tint words while frames run; each is written
// whole, as the lenses read it.
void StoreTint(Raster::ColourEffect& word, Raster::ColourEffect value) {
    std::atomic_ref<Raster::ColourEffect>(word).store(value, std::memory_order_relaxed);
}

// The smoothing word likewise.
void StoreSmoothing(Raster::Smoothing& word, std::uint32_t value) {
    std::atomic_ref<Raster::Smoothing>(word).store(Raster::SmoothingFromWord(value),
                                                   std::memory_order_relaxed);
}

} // namespace

App::App(HINSTANCE instance, Orvex::DirectX::DuplicationMaker makeDuplication)
    : instance(instance), makeDuplication(makeDuplication) {
    trayIcon.emplace();
    colourDepth.emplace();
    controls.emplace();

    appIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                            0, 0, LR_SHARED | LR_DEFAULTSIZE));
    activateMessage = RegisterWindowMessageW(kActivateMessageName);
    Create(kTitle, kWindowWidth, kWindowHeight,
           Orvex::GUI::Base::WndClass::RegisterGeneric(instance, kMainWindowClassName), nullptr);
    if (hwnd == nullptr) {
        // Without its window nothing was started and nothing could end the
        // message loop: a failed start-up.
        startupOk = false;
    } else {
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, LPARAM(appIcon));
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, LPARAM(appIcon));
        sessionNotification.emplace(hwnd);
        desktopSwitchNotification.emplace(hwnd, kDesktopSwitchedMessage);
        AllowMessageFromLowerRights(hwnd, activateMessage);
    }
    RepaintChildren();

    trayMessage = RegisterWindowMessageW(L"TrayIcon");
    trayIcon->SetIcon(appIcon);
    trayIcon->SetTip(kTitle);
    trayIcon->SetWindow(hwnd);
    trayIcon->SetCallbackMessage(trayMessage);
    trayIcon->Update();
    // A restarted shell announces itself to every top-level window, also to
    // an elevated one.
    taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    AllowMessageFromLowerRights(hwnd, taskbarCreatedMessage);
    AfterTrayChange();

    hInstance = instance;
    closeQuits = true;
    confirmQuit = true;
    closeOnDriveRemoval = true;
    caption = kTitle;

    CentreOnScreen();
    if (hwnd != nullptr) {
        ShowWindow(hwnd, SW_SHOW);
        RepaintChildren();
    }
}

void App::OnCreate() {
    // The output is made here with the capture that suits it, and shown below.
    framePath = Orvex::DirectX::ChooseFramePath(makeDuplication);
    if (!framePath.captureCreated) {
        ShowStartupFailure(L"Unable to create capture interface!");
        startupOk = false;
    }
    // Shown while the system's pointers still show, as every box of the
    // program's: the user must be able to answer it.
    if (!framePath.output) {
        ShowStartupFailure(NoOutputText(framePath));
        startupOk = false;
    }

    focusBounds = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};

    // The pictures and copies of the standard pointers while they still show.
    renderThread.SetPointers(CaptureStandardPointers());
    savedCursors.Save();

    // From here on a crash must not leave the desktop without pointers.
    InstallCrashGuard();
    HideSystemCursors(instance);

    screenSaverWasActive = ScreenSaverActive();
    screenSaverRecorded = true;
    RecordScreenSaverFlag(screenSaverWasActive);

    if (framePath.output) {
        framePath.output->Show();
        CheckExclusion();
    }

    hookThread.Start(*this);
    // Not following the focus is no reason to stop: the pointer and the
    // caret after a key still lead.
    followsFocus.store(
        focusTracker.Start(GetCurrentProcessId(), hookThread.Loader().MouseButtonTime));

    renderThread.Start(*this, CREATE_SUSPENDED);
    renderThread.SetPriority(THREAD_PRIORITY_LOWEST);
    renderThread.Resume();

    CreateControls();

    SelectLens(kFullscreen);
}

void App::CreateControls() {
    RECT client{0, 0, 0, 0};
    GetClientRect(hwnd, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int column = ColumnWidth(width);
    Controls& c = *controls;

    // The list's closed height is only known once the system has made it.
    const RECT first{0, 0, column, height};
    c.lensModeList.Create(this, &first, nullptr);
    int listHeight = 0;
    if (HWND list = c.lensModeList.GetHwnd()) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        GetWindowPlacement(list, &placement);
        listHeight = placement.rcNormalPosition.bottom;
        SetWindowPos(list, nullptr, 0, listHeight + 2, column, listHeight, SWP_NOZORDER);
        InvalidateRect(list, nullptr, TRUE);
    }
    const ControlLayout layout = LayOutControls(width, height, listHeight);

    struct Column {
        Orvex::GUI::Control::Static& label;
        Orvex::GUI::Control::DropList& list;
        const wchar_t* text;
        const ListItem* items;
        int itemCount;
    };
    const Column columns[kListColumns] = {
        {c.lensModeLabel, c.lensModeList, L"Lens Mode", kLensModeItems, kLensModeCount},
        {c.cursorColourLabel, c.cursorColourList, L"Cursor Colour", kCursorColourItems, 8},
        {c.backgroundTintLabel, c.backgroundTintList, L"Background Tint", kTintItems, 7},
        {c.glassTintLabel, c.glassTintList, L"Glass Tint", kTintItems, 7},
        {c.smoothingLabel, c.smoothingList, L"Smoothing", kSmoothingItems, 3},
    };
    for (int i = 0; i < kListColumns; ++i) {
        const Column& column = columns[i];
        const RECT labelRect = ToRect(layout.labels[i]);
        column.label.Create(this, &labelRect, column.text);
        column.label.SetHorizontalAlignment(1);
        column.label.SetVerticalAlignment(1);
        if (i > 0) { // the first list exists already
            const RECT listRect = ToRect(layout.lists[i]);
            column.list.Create(this, &listRect, nullptr);
        }
        FillList(column.list, column.items, column.itemCount);
        if (&column.list == &c.cursorColourList) {
            cursorColour.store(Raster::kNoEffect); // its first item
        }
        if (&column.list == &c.smoothingList) {
            StoreSmoothing(settings.smoothing, 0); // its first item, Pixels
        }
    }
    const RECT helpRect = ToRect(layout.help);
    c.helpText.Create(this, &helpRect, kHelpText);
    c.helpText.SetHorizontalAlignment(1);
    c.helpText.SetVerticalAlignment(1);
    controlsReady = true;
}

void App::SelectLens(int index) {
    if (index < 0 || index >= kLensModeCount) {
        return;
    }
    frameGate.CloseAndAwaitIdle();
    // No frame uses the lens until the gate opens again.
    delete lens.exchange(nullptr);
    LensPtr next = CreateLens(index);
    if (next) {
        if (controlsReady) {
            controls->backgroundTintList.Enable(next->ShowsBackground());
        }
        next->SetSettings(&settings);
    }
    lens.store(next.release());
    // Frames stay paused while the display is being rebuilt.
    if (display == DisplayState::Ready) {
        frameGate.Open();
    }
}

void App::OnDisplayChange() {
    // Shutdown changes the mode itself, twice, while the window still exists;
    // after a rebuild has given up the program is ending anyway.
    if (shuttingDown || display == DisplayState::GivenUp) {
        return;
    }
    renderThread.MonitorsChanged();
    frameGate.CloseAndAwaitIdle();
    // A burst of changes keeps the time of the first failure.
    if (display == DisplayState::Ready) {
        display = DisplayState::Rebuilding;
        rebuildStart = GetTickCount();
    }
    TryRebuildDisplay();
}

void App::TryRebuildDisplay() {
    const wchar_t* failure = RebuildDisplay();
    if (failure == nullptr) {
        display = DisplayState::Ready;
        KillTimer(hwnd, kDisplayRetryTimer);
        frameGate.Open();
        return;
    }
    // The output went with the old display and no new one shows: the user
    // sees the desktop, with the system's pointers, until a picture comes.
    renderThread.PictureHidden();
    SetPointersShown(PointersShown::NoPicture, true);
    if (GetTickCount() - rebuildStart < kDisplayRetryLimit) {
        SetTimer(hwnd, kDisplayRetryTimer, kDisplayRetryMilliseconds, nullptr);
        return;
    }
    // Given up: the end of a failed start-up, with the gate left closed.
    display = DisplayState::GivenUp;
    KillTimer(hwnd, kDisplayRetryTimer);
    ShowStartupFailure(failure);
    PostQuitMessage(1);
}

const wchar_t* App::RebuildDisplay() {
    // The frame asks the capture how long to wait for news before it marks
    // itself busy: the capture is rebuilt or replaced only under
    // captureLock, which that read takes too.
    {
        Orvex::Core::CriticalSectionHeld held(captureLock);
        Orvex::DirectX::RebuildFramePath(framePath, makeDuplication);
    }
    if (!framePath.captureCreated) {
        return L"Unable to create capture interface!";
    }
    focusBounds = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!framePath.output) {
        return NoOutputText(framePath);
    }
    framePath.output->Show();
    // The new output shows nothing of the last picture, unchanged desktop or not.
    renderThread.PictureLost();
    CheckExclusion();
    return nullptr;
}

void App::CheckExclusion() {
    renderThread.CheckExclusion(
        dynamic_cast<const Orvex::DirectX::WindowOutput*>(framePath.output.get()) != nullptr);
}

void App::CaptureSeesOutput() {
    PostMessageW(hwnd, kCaptureSeesOutputMessage, 0, 0);
}

void App::OnCaptureSeesOutput() {
    // A rebuild in progress makes the output anew and checks it again.
    if (shuttingDown || display != DisplayState::Ready) {
        return;
    }
    frameGate.CloseAndAwaitIdle();
    bool kept = false;
    {
        Orvex::Core::CriticalSectionHeld held(captureLock);
        kept = Orvex::DirectX::TakeNextFramePath(framePath);
    }
    if (!kept) {
        // The end of a failed start-up, with the gate left closed and the
        // system's pointers shown.
        display = DisplayState::GivenUp;
        renderThread.PictureHidden();
        SetPointersShown(PointersShown::NoPicture, true);
        ShowStartupFailure(kCaptureSeesOutputText);
        PostQuitMessage(1);
        return;
    }
    renderThread.PictureLost();
    CheckExclusion();
    frameGate.Open();
}

bool App::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    (void)result;
    if (window != hwnd) {
        return false;
    }
    const UINT shortcutMessage = refreshMessage.load();
    if (shortcutMessage != 0 && message == shortcutMessage) {
        OnShortcut(wParam);
    } else if (taskbarCreatedMessage != 0 && message == taskbarCreatedMessage) {
        // Shutdown removes the icon; a shell restart meanwhile brings nothing back.
        if (!shuttingDown) {
            trayIcon->AddAgain();
            AfterTrayChange();
        }
    } else if (message == WM_DISPLAYCHANGE) {
        OnDisplayChange();
    } else if (message == WM_TIMER && wParam == kDisplayRetryTimer) {
        if (display == DisplayState::Rebuilding && !shuttingDown) {
            TryRebuildDisplay();
        }
    } else if (message == WM_TIMER && wParam == kTrayRetryTimer) {
        if (!shuttingDown) {
            trayIcon->Update();
            AfterTrayChange();
        }
    } else if (message == WM_SIZE && wParam == SIZE_MINIMIZED) {
        // Hidden only while the tray icon can bring it back; otherwise it
        // stays minimised on the taskbar.
        if (trayIcon && trayIcon->IsAdded()) {
            Show(SW_HIDE);
        }
    } else if (message == WM_SIZE && wParam == SIZE_RESTORED) {
        Show(SW_SHOW);
    } else if (trayMessage != 0 && message == trayMessage && lParam == WM_LBUTTONDBLCLK) {
        RestoreFromTray();
    } else if (activateMessage != 0 && message == activateMessage) {
        // A second start of the program: it allowed this process the
        // foreground before it asked.
        RestoreFromTray();
        if (IsIconic(hwnd)) {
            ShowWindow(hwnd, SW_RESTORE); // minimised on the taskbar instead
        }
        SetForegroundWindow(hwnd);
    } else if (message == kPointerCrossedMessage) {
        SetPointersShown(PointersShown::Outside, wParam != 0);
    } else if (message == kPictureMissingMessage) {
        SetPointersShown(PointersShown::NoPicture, wParam != 0);
    } else if (message == WM_SETTINGCHANGE && wParam == SPI_SETCURSORS && !reloadingCursors) {
        RecapturePointers();
    } else if (message == WM_WTSSESSION_CHANGE) {
        OnSessionChange(wParam);
    } else if (message == kDesktopSwitchedMessage) {
        RetryRefusedCapture();
    } else if (message == kCaptureSeesOutputMessage) {
        OnCaptureSeesOutput();
    }
    return false;
}

void App::PointerCrossed(bool outside) {
    PostMessageW(hwnd, kPointerCrossedMessage, outside ? 1 : 0, 0);
}

void App::PictureMissing(bool missing) {
    // A frame is busy: the output stays as it is meanwhile. Hide never
    // waits for this (the window's) thread.
    if (missing && framePath.output) {
        framePath.output->Hide();
    }
    PostMessageW(hwnd, kPictureMissingMessage, missing ? 1 : 0, 0);
}

void App::SetPointersShown(PointersShown reason, bool shown) {
    const unsigned bit = 1u << static_cast<unsigned>(reason);
    pointersShownFor = shown ? pointersShownFor | bit : pointersShownFor & ~bit;
    ShowSystemCursors(pointersShownFor != 0);
}

void App::ShowSystemCursors(bool show) {
    if (show == systemCursorsShown) {
        return;
    }
    systemCursorsShown = show;
    if (show) {
        savedCursors.PutBack();
    } else {
        HideSystemCursors(instance);
    }
}

void App::RecapturePointers() {
    // The reloaded scheme shows everywhere now: its pictures are taken before
    // the cursors are replaced again, and swapped in while no frame runs.
    PointerShapes pointers = CaptureStandardPointers();
    if (!pointers.Arrow().Drawable()) {
        // Nothing was reloaded after all (the arrow is still the invisible
        // stand-in) or nothing can be read: the pictures and copies in hand
        // are the better ones.
        if (!systemCursorsShown) {
            HideSystemCursors(instance);
        }
        return;
    }
    savedCursors.Save();
    const bool framesRunning = frameGate.IsOpen();
    frameGate.CloseAndAwaitIdle();
    renderThread.SetPointers(std::move(pointers));
    if (framesRunning) {
        frameGate.Open();
    }
    if (!systemCursorsShown) {
        HideSystemCursors(instance);
    }
}

void App::AfterTrayChange() {
    if (hwnd == nullptr) {
        return;
    }
    if (trayIcon->IsAdded()) {
        KillTimer(hwnd, kTrayRetryTimer);
        return;
    }
    SetTimer(hwnd, kTrayRetryTimer, kTrayRetryMilliseconds, nullptr);
    // A window hidden in the notification area would now be lost for good.
    if (!IsWindowVisible(hwnd)) {
        ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
    }
}

void App::RestoreFromTray() {
    Show(SW_SHOWDEFAULT);
}

void App::OnSessionChange(WPARAM change) {
    // A key held down when the session was locked or switched away lifts
    // where the keyboard hook cannot see it.
    if (Pellomarck::SessionChangeResetsKeys(static_cast<std::uint32_t>(change)) &&
        hookThread.Loader().ForgetHeldKeys != nullptr) {
        hookThread.Loader().ForgetHeldKeys();
    }
    RetryRefusedCapture();
}

void App::RetryRefusedCapture() {
    // A capture refused on the secure desktop or in a session away from the
    // console can be made again now instead of at its next timed attempt.
    if (framePath.capture) {
        framePath.capture->RequestRetry();
    }
}

void App::OnShortcut(WPARAM code) {
    // Shutdown answers messages sent to this thread while it stops the hook
    // thread; parking the pointer then would wait on the lock that the hook
    // thread is closing.
    if (shuttingDown) {
        return;
    }
    switch (code) {
    case Pellomarck::Down:
        Lens::ZoomOut(settings);
        break;
    case Pellomarck::Up:
        Lens::ZoomIn(settings);
        break;
    case Pellomarck::Left:
        StepLensMode(-1);
        break;
    case Pellomarck::Right:
        StepLensMode(+1);
        break;
    case Pellomarck::Back:
        frameGate.Close();
        PostQuitMessage(0);
        break;
    case Pellomarck::PageUp:
        if (controlsReady) {
            StepTint(controls->glassTintList, settings.glassTint);
        }
        break;
    case Pellomarck::PageDown:
        if (controlsReady) {
            StepTint(controls->backgroundTintList, settings.backgroundTint);
        }
        break;
    case Pellomarck::Space:
        if (hookThread.Loader().ParkCursor != nullptr) {
            hookThread.Loader().ParkCursor();
        }
        break;
    case Pellomarck::End:
        if (controlsReady && StepSelection(controls->smoothingList, +1) != CB_ERR) {
            if (const auto value = SelectedValue(controls->smoothingList)) {
                StoreSmoothing(settings.smoothing, *value);
            }
        }
        break;
    default:
        break;
    }
}

void App::StepLensMode(int delta) {
    if (!controlsReady) {
        return;
    }
    const int index = StepSelection(controls->lensModeList, delta);
    if (index != CB_ERR) {
        SelectLens(index);
    }
}

void App::StepTint(Orvex::GUI::Control::DropList& list, Raster::ColourEffect& word) {
    if (StepSelection(list, +1) == CB_ERR) {
        return;
    }
    if (const auto value = SelectedValue(list)) {
        StoreTint(word, *value);
    }
}

bool App::OnControlCommand(HWND control, UINT code, WPARAM value, LRESULT& result) {
    (void)value;
    (void)result;
    if (!controlsReady || control == nullptr) {
        return false;
    }
    Controls& c = *controls;
    auto changed = [&](Orvex::GUI::Control::DropList& list) {
        return control == list.GetHwnd() && list.IsChangeCode(code);
    };
    // A list that answers no selection changes no setting.
    if (changed(c.backgroundTintList)) {
        if (const auto value = SelectedValue(c.backgroundTintList)) {
            StoreTint(settings.backgroundTint, *value);
        }
    }
    if (changed(c.glassTintList)) {
        if (const auto value = SelectedValue(c.glassTintList)) {
            StoreTint(settings.glassTint, *value);
        }
    }
    if (changed(c.lensModeList)) {
        const LRESULT index = c.lensModeList.GetCurSel();
        if (index != CB_ERR) {
            SelectLens(int(index));
        }
    }
    if (changed(c.cursorColourList)) {
        if (const auto value = SelectedValue(c.cursorColourList)) {
            cursorColour.store(*value);
        }
    }
    if (changed(c.smoothingList)) {
        if (const auto value = SelectedValue(c.smoothingList)) {
            StoreSmoothing(settings.smoothing, *value);
        }
    }
    return false;
}

bool App::HasCursorPoll() const {
    return hookThread.Loader().PollCursorData != nullptr;
}

const Pellomarck::CursorReport* App::PollCursor(DWORD milliseconds) {
    const PellomarckLoader& loader = hookThread.Loader();
    if (PollSeesFocusNews()) {
        return loader.PollCursorDataOrWake(milliseconds, focusTracker.NewsEvent());
    }
    return loader.PollCursorData(milliseconds);
}

bool App::PollSeesFocusNews() const {
    return followsFocus.load() && hookThread.Loader().PollCursorDataOrWake != nullptr &&
           focusTracker.NewsEvent() != nullptr;
}

DWORD App::PollMilliseconds() const {
    Orvex::Core::CriticalSectionHeld held(captureLock);
    const auto& capture = framePath.capture;
    return capture ? capture->PollMilliseconds() : kPollWithoutCapture;
}

Orvex::DirectX::CaptureLease App::CaptureScreen() {
    Orvex::Core::CriticalSectionHeld held(captureLock);
    const auto& capture = framePath.capture;
    // The frame is busy and found the gate open after that, so a rebuild
    // that closes the gate waits for the lease's end.
    return capture ? capture->Acquire() : Orvex::DirectX::CaptureLease{};
}

bool App::PresentFrame(const Raster::PixelBuffer& frame) {
    return framePath.output && framePath.output->Present(&frame);
}

bool App::OutputLendsPicture() const {
    return framePath.output && framePath.output->LendsPicture();
}

bool App::PresentDrawn(Orvex::DirectX::FrameDraw& draw) {
    return framePath.output && framePath.output->PresentDrawn(draw);
}

bool App::AwaitShown() {
    return framePath.output && framePath.output->AwaitShown();
}

void App::StopPumping(Orvex::Core::Thread::BaseThread& thread) {
    if (thread.GetThreadHandle() != nullptr && thread.IsBusy()) {
        thread.RequestStop();
        const HANDLE idle = thread.GetIdleEvent();
        while (MsgWaitForMultipleObjects(1, &idle, FALSE, INFINITE, QS_SENDMESSAGE) ==
               WAIT_OBJECT_0 + 1) {
            // Only messages sent from other threads are answered here;
            // nothing posted is taken from the queue.
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    thread.Stop();
}

App::~App() {
    shuttingDown = true;
    if (hwnd != nullptr) {
        KillTimer(hwnd, kDisplayRetryTimer);
        KillTimer(hwnd, kTrayRetryTimer);
    }
    // Frames end first (also one parked at the closed gate): nothing below may
    // be in use by a frame.
    renderThread.Stop();
    // The hook thread takes the quit message like any other; its stop removes
    // the hooks.
    PostThreadMessageW(hookThread.GetThreadId(), WM_QUIT, 0, 0);
    StopPumping(hookThread);
    // Put back what the program changed in the system.
    trayIcon->Remove();
    if (screenSaverRecorded) {
        SetScreenSaverActive(screenSaverWasActive);
    }
    Orvex::GUI::Tools::ResetDisplayMode();
    reloadingCursors = true;
    RestoreSystemCursors();
    reloadingCursors = false;
    RemoveCrashGuard();
    // Only now may a worker stuck in a hung program hold up the exit, and
    // then only briefly: it is let go, never terminated.
    focusTracker.Stop(kFocusWorkerWaitMilliseconds);
    // The controls (last declared first), then the display mode saved at
    // construction, the tray icon (already removed), the output, the capture
    // and the lens.
    desktopSwitchNotification.reset();
    sessionNotification.reset();
    controlsReady = false;
    controls.reset();
    colourDepth.reset();
    trayIcon.reset();
    framePath.output.reset();
    framePath.capture.reset();
    delete lens.exchange(nullptr);
    // The render thread, the hook thread (which unloads the library) and the
    // window go with the members and the base, in that order.
}

Orvex::DirectX::DuplicationMaker App::DefaultDuplication() {
    return &Orvex::DirectX::MakeSystemDuplication;
}

int RunApplication(HINSTANCE instance) {
    App app(instance);
    if (!app.StartupOk()) {
        return 1;
    }
    return Orvex::Core::Thread::RunMessageLoop();
}

} // namespace Dededid
