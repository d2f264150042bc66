// Generic window classes: names, collisions, unregistration after the last
// user; and the failure report line.
#include "ui/WndClass.h"

#include "WindowTestSupport.h"
#include "ui/ReportFailure.h"
#include "ui/SDIWnd.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <windows.h>

using Orvex::Core::RefPtr;
using Orvex::GUI::Base::ReportFailure;
using Orvex::GUI::Base::SDIWnd;
using Orvex::GUI::Base::WndClass;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Memory that a freed record keeps (pinnedMemory), and memory the next
// nothrow allocation is given (nextRecordMemory): together they put a new
// record exactly where an earlier one was.
namespace {
void* pinnedMemory = nullptr;
void* nextRecordMemory = nullptr;
} // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (nextRecordMemory != nullptr) {
        void* memory = nextRecordMemory;
        nextRecordMemory = nullptr;
        return memory;
    }
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory) noexcept {
    if (memory != nullptr && memory != pinnedMemory) {
        std::free(memory);
    }
}
void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}

namespace {

std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) {
        out += static_cast<char>(*text);
    }
    return out;
}

std::string TraceLine(const RefPtr<WndClass>& cls) {
    char line[128];
    snprintf(line, sizeof(line), "Trying to unregister WndClass : [%s:0x%08x]\n",
             Narrow(cls->GetName()).c_str(), static_cast<unsigned>(cls->GetAtom()));
    return line;
}

bool IsRegistered(const wchar_t* name) {
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(UiTest::TestModule(), name, &info) != 0;
}

TEST(WndClassTest, GenericNameCarriesTheRecordAddressInEightDigits) {
    RefPtr<WndClass> first = WndClass::RegisterGeneric(UiTest::TestModule());
    RefPtr<WndClass> second = WndClass::RegisterGeneric(UiTest::TestModule());
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(second.IsValid());

    for (const auto* cls : {&first, &second}) {
        const std::wstring name = (*cls)->GetName();
        const std::wstring prefix = L"Orvex_GenericWndClass_Empty_";
        ASSERT_EQ(name.size(), prefix.size() + 8);
        EXPECT_EQ(name.substr(0, prefix.size()), prefix);
        const std::wstring digits = name.substr(prefix.size());
        for (wchar_t c : digits) {
            EXPECT_TRUE(std::iswdigit(c)) << Narrow(name.c_str());
        }
        const auto number = reinterpret_cast<uintptr_t>(cls->Get()) & 0xFFFFFF;
        EXPECT_EQ(std::stoul(digits), number);
        EXPECT_NE((*cls)->GetAtom(), 0);
        EXPECT_EQ((*cls)->GetInfo().cbSize, 48u);
        EXPECT_EQ((*cls)->GetInfo().hbrBackground, GetSysColorBrush(COLOR_BTNFACE));
        EXPECT_EQ((*cls)->GetInfo().hCursor, nullptr);
        EXPECT_TRUE(IsRegistered(name.c_str()));
    }
    EXPECT_NE(std::wstring(first->GetName()), std::wstring(second->GetName()));

    // Registered classes keep their name.
    EXPECT_FALSE(first->SetName(L"Other"));
    CaptureStdout();
    first.Release();
    second.Release();
    GetCapturedStdout();
}

// A fixed name lets other processes find the class's windows; a second
// class of that name in the same process is refused like a collision.
TEST(WndClassTest, FixedNameIsUsedAsGivenAndTakenOnce) {
    const wchar_t* const name = L"Orvex_GenericWndClass_Empty_FixedForTest";
    RefPtr<WndClass> first = WndClass::RegisterGeneric(UiTest::TestModule(), name);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(std::wstring(first->GetName()), name);
    EXPECT_TRUE(IsRegistered(name));
    EXPECT_EQ(first->GetInfo().hbrBackground, GetSysColorBrush(COLOR_BTNFACE));
    CaptureStdout();
    RefPtr<WndClass> second = WndClass::RegisterGeneric(UiTest::TestModule(), name);
    const std::string output = GetCapturedStdout();
    EXPECT_FALSE(second.IsValid());
    const std::string expected = "[" + Narrow(name) + "]: RegisterClassEx failed with error 1410: ";
    EXPECT_EQ(output.substr(0, expected.size()), expected);
    EXPECT_TRUE(IsRegistered(name)); // the first one stays
    CaptureStdout();
    first.Release();
    GetCapturedStdout();
    EXPECT_FALSE(IsRegistered(name));
}

TEST(WndClassTest, UnregistersAfterTheLastWindowAndTheLastReference) {
    RefPtr<WndClass> cls = WndClass::RegisterGeneric(UiTest::TestModule());
    ASSERT_TRUE(cls.IsValid());
    const std::wstring name = cls->GetName();
    const std::string trace = TraceLine(cls);

    CaptureStdout();
    {
        SDIWnd window;
        ASSERT_TRUE(window.Create(L"class user", 200, 100, cls, nullptr));
        EXPECT_EQ(cls.UseCount(), 2);
        cls.Release(); // the creator lets go first
        EXPECT_TRUE(IsRegistered(name.c_str()));
    } // the window and its reference go
    EXPECT_FALSE(IsRegistered(name.c_str()));
    EXPECT_EQ(GetCapturedStdout(), trace);
}

TEST(WndClassTest, CollidingNameIsReportedAndGivesAnEmptyReference) {
    // The generated name comes from the record's address: a record made in
    // the memory of an earlier one gets that one's name, which the test takes
    // in between.
    std::wstring name;
    {
        RefPtr<WndClass> probe = WndClass::RegisterGeneric(UiTest::TestModule());
        ASSERT_TRUE(probe.IsValid());
        name = probe->GetName();
        pinnedMemory = probe.Get();
        CaptureStdout();
        probe.Release();
        GetCapturedStdout();
    }
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    info.lpfnWndProc = DefWindowProcW;
    info.hInstance = UiTest::TestModule();
    info.lpszClassName = name.c_str();
    ASSERT_NE(RegisterClassExW(&info), 0);

    nextRecordMemory = pinnedMemory;
    pinnedMemory = nullptr;
    CaptureStdout();
    RefPtr<WndClass> cls = WndClass::RegisterGeneric(UiTest::TestModule());
    const std::string output = GetCapturedStdout();
    EXPECT_FALSE(cls.IsValid());
    const std::string expected =
        "[" + Narrow(name.c_str()) + "]: RegisterClassEx failed with error 1410: ";
    EXPECT_EQ(output.substr(0, expected.size()), expected);
    EXPECT_GT(output.size(), expected.size()); // the system's text follows
    EXPECT_EQ(output.find("Trying to unregister"), std::string::npos);
    UnregisterClassW(name.c_str(), UiTest::TestModule());
}

TEST(ReportFailureTest, WritesOneLineAndKeepsTheError) {
    CaptureStdout();
    SetLastError(ERROR_ACCESS_DENIED);
    ReportFailure(L"ctx", L"Operation");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    ReportFailure(nullptr, L"Other");
    const std::string output = GetCapturedStdout();

    const std::string first = "[ctx]: Operation failed with error 5: ";
    ASSERT_EQ(output.substr(0, first.size()), first);
    const size_t second = output.find("[]: Other failed with error 1400: ");
    ASSERT_NE(second, std::string::npos);
    // The system's text sits between the two and ends the first report.
    EXPECT_GT(second, first.size());
    EXPECT_EQ(output[second - 1], '\n');
}

} // namespace
