#pragma once
// The whole application in a test's process over the doubles of
// AppFrameDoubles.h, capturing the gradient picture; every message box it
// shows is answered, and one that the test did not ask about fails it.
// Windows only.
#include "app/App.h"
#include "app/tests/AppFrameDoubles.h"
#include "directx/Direct3DBase.h"
#include "directx/WindowOutput.h"
#include "tests/GlimraDriver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace AppHarness {

using AppFrameDoubles::direct3D;
using AppFrameDoubles::Gradient;
using AppFrameDoubles::lastQuitCode;
using AppFrameDoubles::PictureDirect3D;
using AppFrameDoubles::RecordingDirectDraw;
using AppFrameDoubles::WaitPumping;

// Stand-ins for the system's capture exclusion of the output window.
inline BOOL WINAPI AcceptAffinity(HWND, DWORD) {
    return TRUE;
}
inline BOOL WINAPI RefuseAffinity(HWND, DWORD) {
    return FALSE;
}
inline BOOL WINAPI AcceptAttribute(HWND, Orvex::DirectX::CompositionAttributeData*) {
    return TRUE;
}
inline BOOL WINAPI RefuseAttribute(HWND, Orvex::DirectX::CompositionAttributeData*) {
    return FALSE;
}
inline DWORD Windows11() {
    return 22621;
}

// The application in this test's process; every message box it shows is
// answered. A box whose text holds none of the texts the test asked about
// (StartApp's hookBox, Answered, WaitForAnswered) fails the test.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        width = GetSystemMetrics(SM_CXSCREEN);
        height = GetSystemMetrics(SM_CYSCREEN);
        direct3D = &d3d;
        d3d.mode = {UINT(width), UINT(height), 60, D3DFMT_X8R8G8B8};
        d3d.device.surface.paint = &Gradient;
        previousDirect3D = Orvex::DirectX::Direct3D::Direct3DBase::SetCreateFunction(
            &AppFrameDoubles::CreatePictureDirect3D);
        directDraw.screenWidth = DWORD(width);
        directDraw.screenHeight = DWORD(height);
        directDraw.accepted = {0};
        installed = std::make_unique<OverlayDoubles::Installed>(&directDraw);
        GetCursorPos(&focus);
    }
    void TearDown() override {
        app.reset();
        StopAnswering();
        Orvex::DirectX::WindowOutput::SetExclusionSystem(previousExclusion);
        installed.reset();
        Orvex::DirectX::Direct3D::Direct3DBase::SetCreateFunction(previousDirect3D);
        direct3D = nullptr;
    }

    // Windows 11 with the display affinity answered by affinity (the
    // system's answers unless a test gives its own); put back at the end.
    void Exclusion(Orvex::DirectX::DisplayAffinityFunction affinity) {
        previousExclusion = Orvex::DirectX::WindowOutput::SetExclusionSystem(
            {&Windows11, affinity, &RefuseAttribute});
    }

    // Every message box of this process is answered with OK by a thread of
    // its own, and its text kept: the boxes of start-up are modal on this
    // thread (output failure) or on the hook thread (missing library).
    static DWORD WINAPI AnswerBoxes(LPVOID parameter) {
        auto* self = static_cast<AppTest*>(parameter);
        while (WaitForSingleObject(self->stopAnswering, 20) == WAIT_TIMEOUT) {
            for (HWND box : GlimraDriver::WindowsOf(GetCurrentProcessId(), L"#32770")) {
                std::wstring text;
                for (HWND child = FindWindowExW(box, nullptr, L"Static", nullptr); child != nullptr;
                     child = FindWindowExW(box, child, L"Static", nullptr)) {
                    text += GlimraDriver::Text(child);
                }
                // A box still being made has no text yet: answer it on a later round.
                if (!IsWindowVisible(box) || text.empty()) {
                    continue;
                }
                EnterCriticalSection(&self->boxLock);
                self->boxTexts.push_back(text);
                LeaveCriticalSection(&self->boxLock);
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                const DWORD start = GetTickCount();
                while (IsWindow(box) && GetTickCount() - start < 5000) {
                    Sleep(10);
                }
            }
        }
        return 0;
    }
    // Whether a box with text was answered; the test now knows of such a box.
    bool Answered(const wchar_t* text) {
        if (std::find(askedBoxes.begin(), askedBoxes.end(), text) == askedBoxes.end()) {
            askedBoxes.emplace_back(text);
        }
        EnterCriticalSection(&boxLock);
        bool found = false;
        for (const std::wstring& box : boxTexts) {
            found = found || box.find(text) != std::wstring::npos;
        }
        LeaveCriticalSection(&boxLock);
        return found;
    }
    // Waits (handling this thread's messages) until a box with text was answered.
    bool WaitForAnswered(const wchar_t* text) {
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const DWORD start = GetTickCount();
        while (!Answered(text) && GetTickCount() - start < 10000) {
            WaitPumping(never, 20);
        }
        CloseHandle(never);
        return Answered(text);
    }

    void StartAnswering() {
        InitializeCriticalSection(&boxLock);
        boxTexts.clear();
        askedBoxes.clear();
        stopAnswering = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        answerer = CreateThread(nullptr, 0, &AnswerBoxes, this, 0, nullptr);
    }
    void StopAnswering() {
        if (answerer != nullptr) {
            SetEvent(stopAnswering);
            // Each round ends within the 5 s it waits for a box to close.
            if (WaitForSingleObject(answerer, 20000) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "the message-box answerer did not end";
                std::abort(); // it still uses this fixture
            }
            for (const std::wstring& box : boxTexts) {
                const bool asked = std::any_of(
                    askedBoxes.begin(), askedBoxes.end(),
                    [&](const std::wstring& text) { return box.find(text) != std::wstring::npos; });
                EXPECT_TRUE(asked) << "a message box no test asked for: " << box;
            }
            CloseHandle(answerer);
            CloseHandle(stopAnswering);
            DeleteCriticalSection(&boxLock);
            answerer = nullptr;
            stopAnswering = nullptr;
        }
    }
    // hookBox: the text of the box the hook thread shows at start-up, if any.
    // lists: how many drop lists the window must have.
    void StartApp(bool expectOk = true, const wchar_t* hookBox = L"Unable to install hook!",
                  std::size_t listCount = 5) {
        StartAnswering();
        lastQuitCode = -1;
        app = std::make_unique<Dededid::App>(GetModuleHandleW(nullptr), duplication);
        ASSERT_EQ(app->StartupOk(), expectOk);
        window = app->GetHwnd();
        ASSERT_NE(window, nullptr);
        lists.clear();
        if (hookBox != nullptr) {
            ASSERT_TRUE(WaitForAnswered(hookBox));
        }
        for (const GlimraDriver::Control& control : GlimraDriver::ReadControls(window)) {
            if (_wcsicmp(control.className.c_str(), L"ComboBox") == 0) {
                lists.push_back(control.window);
            }
        }
        std::sort(lists.begin(), lists.end(), [&](HWND a, HWND b) {
            RECT ra, rb;
            GetWindowRect(a, &ra);
            GetWindowRect(b, &rb);
            return ra.left < rb.left;
        });
        ASSERT_EQ(lists.size(), listCount);
    }
    void Choose(int list, int item) {
        SendMessageW(lists[list], CB_SETCURSEL, WPARAM(item), 0);
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(lists[list]), CBN_SELCHANGE),
                     LPARAM(lists[list]));
    }
    std::vector<std::uint8_t> NextFlip() { return AppFrameDoubles::NextFlip(directDraw); }
    std::uint32_t At(const std::vector<std::uint8_t>& flip, int x, int y) const {
        return AppFrameDoubles::At(directDraw, flip, x, y);
    }

    int width = 0, height = 0;
    PictureDirect3D d3d;
    RecordingDirectDraw directDraw;
    std::unique_ptr<OverlayDoubles::Installed> installed;
    Orvex::DirectX::Direct3D::Direct3DCreateFunction previousDirect3D = nullptr;
    POINT focus{};
    std::unique_ptr<Dededid::App> app;
    HWND window = nullptr;
    HANDLE answerer = nullptr;
    HANDLE stopAnswering = nullptr;
    CRITICAL_SECTION boxLock;
    std::vector<std::wstring> boxTexts;
    std::vector<std::wstring> askedBoxes; // by the test's thread only
    Orvex::DirectX::ExclusionSystem previousExclusion;
    // Lens Mode, Cursor Colour, Background Tint, Glass Tint, Smoothing
    std::vector<HWND> lists;
    // No Output Duplication unless a test gives one.
    Orvex::DirectX::DuplicationMaker duplication = nullptr;
};

} // namespace AppHarness
