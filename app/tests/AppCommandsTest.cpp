// The whole application in this process over the DirectX doubles of
// AppHarness.h, with the stand-in hook library (StandInPellomarck.cpp) beside
// the test: its shortcut message carries the commands, and its reports put
// the pointer, and with it the focus point, where the test says.
#include "app/tests/AppHarness.h"
#include "hookclient/PellomarckLoader.h"
#include "hooklib/ReservedKey.h"

#include <cstdlib>
#include <vector>
#include <windows.h>

namespace {

using AppHarness::AppTest;
using AppHarness::Gradient;

class AppCommands : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        shortcutMessage = RegisterWindowMessageW(L"Glimra stand-in shortcut");
        // Held by the test too, so the pointer can be put before start-up.
        wchar_t path[1024];
        ASSERT_TRUE(Dededid::PathBesideProgram(L"Pellomarck.dll", path, 1024));
        library = LoadLibraryW(path);
        ASSERT_NE(library, nullptr);
        putPointer = reinterpret_cast<void(WINAPI*)(LONG, LONG)>(
            reinterpret_cast<void*>(GetProcAddress(library, "PutPointer")));
        parkCalls = reinterpret_cast<LONG(WINAPI*)()>(
            reinterpret_cast<void*>(GetProcAddress(library, "ParkCalls")));
        ASSERT_NE(putPointer, nullptr);
        ASSERT_NE(parkCalls, nullptr);
        putPointer(0, 0);
    }
    void TearDown() override {
        AppTest::TearDown();
        if (library != nullptr) {
            FreeLibrary(library);
        }
    }
    // Starts the application and waits until it takes shortcuts: the hook
    // thread asks the library for the message id after start-up.
    void StartWithHooks(std::size_t listCount = 5) {
        StartApp(true, nullptr, listCount);
        // Space only parks the pointer, so it shows when shortcuts arrive.
        const DWORD start = GetTickCount();
        while (parkCalls() == 0 && GetTickCount() - start < 10000) {
            Shortcut(Pellomarck::Space);
            Sleep(10);
        }
        ASSERT_GT(parkCalls(), 0) << "the shortcut message never arrived";
    }
    void Shortcut(int code) { SendMessageW(window, shortcutMessage, WPARAM(code), 0); }
    LRESULT Selection(int list) const { return SendMessageW(lists[list], CB_GETCURSEL, 0, 0); }
    // Columns of the picture between x 100 and 700 of the output, on row 500.
    int ShownColumns(const std::vector<std::uint8_t>& flip) const {
        return int(At(flip, 700, 500) & 0xFFF) - int(At(flip, 100, 500) & 0xFFF);
    }

    UINT shortcutMessage = 0;
    HMODULE library = nullptr;
    void(WINAPI* putPointer)(LONG, LONG) = nullptr;
    LONG(WINAPI* parkCalls)() = nullptr;
};

TEST_F(AppCommands, UpAndDownChangeTheZoomOfThePresentedPicture) {
    StartWithHooks();
    // Fullscreen with the focus in the top-left corner: 600 columns of the
    // output show 600 / zoom columns of the picture (one more or less where
    // the enlargement is not a whole number).
    struct Step {
        int code; // 0: none
        int columns;
    };
    const Step steps[] = {
        {0, 300},
        {Pellomarck::Up, 240},
        {Pellomarck::Up, 200},
        {Pellomarck::Down, 240},
        {Pellomarck::Down, 300},
        {Pellomarck::Down, 300}, // 2.0 is the least zoom
    };
    for (const Step& step : steps) {
        if (step.code != 0) {
            Shortcut(step.code);
        }
        const std::vector<std::uint8_t> flip = NextFlip();
        ASSERT_FALSE(flip.empty());
        EXPECT_LE(std::abs(ShownColumns(flip) - step.columns), 1)
            << "code " << step.code << ": " << ShownColumns(flip);
    }
}

TEST_F(AppCommands, PageUpStepsTheGlassTintAndPageDownTheBackgroundTint) {
    StartWithHooks();
    std::vector<std::uint8_t> flip = NextFlip();
    ASSERT_FALSE(flip.empty());
    EXPECT_EQ(At(flip, 799, 599), 0x12B18Fu) << "from 399, 299";

    Shortcut(Pellomarck::PageUp);
    EXPECT_EQ(Selection(3), 1) << "Glass Tint: Inverted";
    EXPECT_EQ(Selection(2), 0) << "Background Tint: Normal";
    flip = NextFlip();
    ASSERT_FALSE(flip.empty());
    EXPECT_EQ(At(flip, 799, 599), 0xED4E70u) << "inverted glass";

    Shortcut(Pellomarck::PageDown);
    EXPECT_EQ(Selection(2), 1) << "Background Tint: Inverted";
    EXPECT_EQ(Selection(3), 1);
    Choose(0, 5); // None: the whole screen is background
    flip = NextFlip();
    ASSERT_FALSE(flip.empty());
    EXPECT_EQ(At(flip, 799, 599), 0xDA8CE0u) << "inverted background, from 799, 599";

    // The glass tint does not reach the background.
    Shortcut(Pellomarck::PageUp);
    EXPECT_EQ(Selection(3), 2) << "Glass Tint: Blue";
    flip = NextFlip();
    ASSERT_FALSE(flip.empty());
    EXPECT_EQ(At(flip, 799, 599), 0xDA8CE0u);
}

TEST_F(AppCommands, EndAndTheSmoothingListChangeTheEnlargementOfThePresentedPicture) {
    // The colours of the next flip: the fourth bytes count the capture's
    // reads (PictureSurface).
    const auto nextColours = [&] {
        std::vector<std::uint8_t> flip = NextFlip();
        for (std::size_t i = 3; i < flip.size(); i += 4) {
            flip[i] = 0;
        }
        return flip;
    };
    StartWithHooks();
    const std::vector<std::uint8_t> pixels = nextColours();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(Selection(4), 0) << "Smoothing: Pixels";

    Shortcut(Pellomarck::End);
    EXPECT_EQ(Selection(4), 1) << "Smoothing: Smooth";
    const std::vector<std::uint8_t> smooth = nextColours();
    ASSERT_FALSE(smooth.empty());
    EXPECT_NE(smooth, pixels);

    Shortcut(Pellomarck::End);
    EXPECT_EQ(Selection(4), 2) << "Smoothing: Sharp";
    const std::vector<std::uint8_t> sharp = nextColours();
    ASSERT_FALSE(sharp.empty());
    EXPECT_NE(sharp, smooth);

    Shortcut(Pellomarck::End);
    EXPECT_EQ(Selection(4), 0) << "back to Pixels";
    EXPECT_EQ(nextColours(), pixels);

    Choose(4, 1);
    EXPECT_EQ(nextColours(), smooth) << "Smooth chosen in the list";
}

// Shutdown answers messages sent to the window thread while it stops the
// hook thread: a Space then must not park the pointer, whose lock the real
// library is closing at that moment.
TEST_F(AppCommands, CommandsAreIgnoredOnceShutdownHasBegun) {
    const auto entry = [&](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(library, name));
    };
    const auto arm = reinterpret_cast<void(WINAPI*)()>(entry("ArmCommandAtUninstall"));
    const auto delivered = reinterpret_cast<LONG(WINAPI*)()>(entry("CommandsAtUninstall"));
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(delivered, nullptr);
    StartWithHooks();
    const LONG parked = parkCalls();
    arm();
    app.reset();
    EXPECT_EQ(delivered(), 1); // the command reached the window during shutdown
    EXPECT_EQ(parkCalls(), parked);
}

TEST_F(AppCommands, SpaceParksThePointer) {
    StartWithHooks();
    const LONG before = parkCalls();
    Shortcut(Pellomarck::Space);
    EXPECT_EQ(parkCalls(), before + 1);
    Shortcut(10); // no command
    EXPECT_EQ(parkCalls(), before + 1);
}

TEST_F(AppCommands, BackClosesTheFrameGateAndQuits) {
    StartWithHooks();
    ASSERT_FALSE(NextFlip().empty());
    Shortcut(Pellomarck::Back);
    // The frame in progress may still flip; none starts after it.
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    AppFrameDoubles::WaitPumping(never, 300);
    EnterCriticalSection(&directDraw.recording.lock);
    const int flips = directDraw.recording.flips;
    LeaveCriticalSection(&directDraw.recording.lock);
    AppFrameDoubles::WaitPumping(never, 700);
    CloseHandle(never);
    EnterCriticalSection(&directDraw.recording.lock);
    EXPECT_EQ(directDraw.recording.flips, flips);
    LeaveCriticalSection(&directDraw.recording.lock);
    EXPECT_EQ(AppFrameDoubles::lastQuitCode, 0);
}

TEST_F(AppCommands, CursorColourChoiceIsSeenInTheDrawnArrow) {
    putPointer(400, 300);
    StartWithHooks();
    Choose(0, 5); // None: the arrow is drawn unmagnified where the pointer is
    const std::vector<std::uint8_t> normal = NextFlip();
    ASSERT_FALSE(normal.empty());
    // The arrow's pixels are those that differ from the picture near the
    // pointer; the rest shows the picture through the arrow's transparency.
    std::vector<POINT> arrow;
    for (int y = 300 - 40; y < 300 + 40; ++y) {
        for (int x = 400 - 40; x < 400 + 40; ++x) {
            if (At(normal, x, y) != Gradient(x, y)) {
                arrow.push_back({x, y});
            }
        }
    }
    ASSERT_GT(arrow.size(), 20u);

    struct Choice {
        int item;
        const char* name;
    };
    for (const Choice choice : {Choice{1, "Inverted"}, Choice{6, "Black"}, Choice{0, "Normal"}}) {
        Choose(1, choice.item);
        const std::vector<std::uint8_t> flip = NextFlip();
        ASSERT_FALSE(flip.empty());
        for (const POINT p : arrow) {
            const std::uint32_t drawn = At(normal, p.x, p.y);
            const std::uint32_t want = choice.item == 1   ? ~drawn & 0x00FFFFFFu
                                       : choice.item == 6 ? 0u
                                                          : drawn;
            ASSERT_EQ(At(flip, p.x, p.y), want) << choice.name << " at " << p.x << "," << p.y;
        }
        // Around the arrow the picture is untouched.
        EXPECT_EQ(At(flip, 400 - 40, 300 - 40), Gradient(400 - 40, 300 - 40)) << choice.name;
    }
}

// Refuses every drop list this thread makes: the window then has none.
LRESULT CALLBACK RefuseLists(int code, WPARAM wParam, LPARAM lParam) {
    wchar_t name[32] = {};
    if (code == HCBT_CREATEWND && GetClassNameW(reinterpret_cast<HWND>(wParam), name, 32) > 0 &&
        _wcsicmp(name, L"ComboBox") == 0) {
        return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A list without a window answers no selection: its shortcuts change no
// setting (reading it as a value would have given the Invert word).
TEST_F(AppCommands, ShortcutsOfListsWithoutWindowsChangeNothing) {
    HHOOK hook = SetWindowsHookExW(WH_CBT, &RefuseLists, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    StartWithHooks(0);
    UnhookWindowsHookEx(hook);
    for (int code : {Pellomarck::PageUp, Pellomarck::PageDown, Pellomarck::Right, Pellomarck::Left,
                     Pellomarck::End}) {
        Shortcut(code);
        const std::vector<std::uint8_t> flip = NextFlip();
        ASSERT_FALSE(flip.empty());
        EXPECT_EQ(At(flip, 799, 599), 0x12B18Fu) << "code " << code << ": plain Fullscreen";
    }
}

} // namespace
