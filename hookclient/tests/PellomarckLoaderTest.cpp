#include "hookclient/PellomarckLoader.h"

#include "hookclient/tests/FakeLibrary.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

using Dededid::PellomarckLoader;

std::wstring BesideProgram(const wchar_t* fileName) {
    wchar_t path[1024];
    return Dededid::PathBesideProgram(fileName, path, 1024) ? std::wstring(path) : std::wstring();
}

std::wstring ModulePath(HMODULE module) {
    wchar_t path[1024] = {};
    GetModuleFileNameW(module, path, 1024);
    return path;
}

// Which of the module and the nine entries a loader holds, in their order.
using Found = std::array<bool, 10>;

Found Present(const PellomarckLoader& loader) {
    return Found{loader.Module() != nullptr,
                 loader.InstallHook != nullptr,
                 loader.UninstallHook != nullptr,
                 loader.PollCursorData != nullptr,
                 loader.PollCursorDataOrWake != nullptr,
                 loader.GetWindowMessage != nullptr,
                 loader.ParkCursor != nullptr,
                 loader.ForgetHeldKeys != nullptr,
                 loader.RenewHooks != nullptr,
                 loader.MouseButtonTime != nullptr};
}

constexpr Found kEverything{true, true, true, true, true, true, true, true, true, true};
constexpr Found kNothing{false, false, false, false, false, false, false, false, false, false};

TEST(PellomarckLoader, LoadsTheLibraryFromTheProgramsDirectory) {
    const PellomarckLoader loader;
    ASSERT_NE(loader.Module(), nullptr);
    EXPECT_EQ(
        lstrcmpiW(ModulePath(loader.Module()).c_str(), BesideProgram(L"Pellomarck.dll").c_str()),
        0);
    EXPECT_EQ(Present(loader), kEverything);
}

TEST(PellomarckLoader, MissingLibraryLeavesEveryEntryNull) {
    const PellomarckLoader loader(L"NoSuchPellomarck.dll");
    EXPECT_EQ(Present(loader), kNothing);
}

TEST(PellomarckLoader, MissingExportLeavesOnlyThatEntryNull) {
    const PellomarckLoader loader(HookTest::kFakeLibrary);
    // No PollCursorDataOrWake, ParkCursor, ForgetHeldKeys or MouseButtonTime.
    EXPECT_EQ(Present(loader),
              (Found{true, true, true, true, false, true, false, false, true, false}));
}

// A library of that name in the current directory (or anywhere on the search
// path) but not beside the program is never picked up.
TEST(PellomarckLoader, IgnoresALibraryInTheCurrentDirectory) {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring directory =
        std::wstring(temp) + L"glimra-loader-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr));
    const std::wstring planted = directory + L"\\PellomarckElsewhere.dll";
    ASSERT_TRUE(CopyFileW(BesideProgram(HookTest::kFakeLibrary).c_str(), planted.c_str(), FALSE));
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(directory.c_str());
    const HMODULE byPlainName = LoadLibraryW(L"PellomarckElsewhere.dll");
    EXPECT_NE(byPlainName, nullptr) << "the plain name would load it";
    FreeLibrary(byPlainName);
    {
        const PellomarckLoader loader(L"PellomarckElsewhere.dll");
        EXPECT_EQ(Present(loader), kNothing);
    }
    SetCurrentDirectoryW(previous);
    DeleteFileW(planted.c_str());
    RemoveDirectoryW(directory.c_str());
}

TEST(PellomarckLoader, RefusesNamesWithAPath) {
    for (const wchar_t* name : {L"..\\tests\\Pellomarck.dll", L"C:\\Pellomarck.dll",
                                L"sub/Pellomarck.dll", L"C:Pellomarck.dll", L""}) {
        const PellomarckLoader loader(name);
        EXPECT_EQ(Present(loader), kNothing);
    }
}

TEST(PellomarckLoader, DestructorRemovesTheHooksOnceMore) {
    const HookTest::FakeLibrary fake;
    ASSERT_NE(fake.Module(), nullptr);
    const LONG before = fake.UninstallCalls();
    { const PellomarckLoader loader(HookTest::kFakeLibrary); }
    EXPECT_EQ(fake.UninstallCalls(), before + 1);
}

} // namespace
