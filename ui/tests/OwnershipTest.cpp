// RefPtr counting and disposal, and the unique handle owners.
#include "ui/Menu.h"
#include "ui/RefPtr.h"
#include "ui/UniqueHandle.h"

#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>
#include <windows.h>

using Orvex::Core::RefPtr;
using Orvex::Core::UniqueHandle;
using Orvex::Core::UniqueMenu;
using Orvex::GUI::Parts::Menu;

namespace {

// Counts destructor runs in an integer owned by the test. The integer must outlive the object, so
// the tests declare it before the references.
struct Counted {
    explicit Counted(int& disposals) : disposals(disposals) {}
    ~Counted() { ++disposals; }
    int& disposals;
};

TEST(RefPtrTest, CopiesShareOneHolderAndTheLastReleaseDisposesOnce) {
    int disposals = 0;
    RefPtr<Counted> first(new Counted(disposals));
    EXPECT_TRUE(first.IsValid());
    EXPECT_EQ(first.UseCount(), 1);
    {
        RefPtr<Counted> copy = first;
        RefPtr<Counted> other;
        other = copy;
        // Three references share the holder here: first, copy and other. The inner block ends two
        // of them, which brings the count back to 1 without disposing of the object.
        EXPECT_EQ(first.UseCount(), 3);
        EXPECT_TRUE(other == first);
        other = other; // the same holder again changes nothing
        other = copy;
        EXPECT_EQ(first.UseCount(), 3);
    }
    EXPECT_EQ(first.UseCount(), 1);
    EXPECT_EQ(disposals, 0);
    first.Release();
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(disposals, 1);
    first.Release(); // an empty reference releases nothing
    EXPECT_EQ(disposals, 1);
}

TEST(RefPtrTest, AssigningAnotherHolderReleasesTheOldOne) {
    int oldDisposals = 0;
    int newDisposals = 0;
    RefPtr<Counted> target(new Counted(oldDisposals));
    RefPtr<Counted> source(new Counted(newDisposals));
    // The target held the only reference to its old object, so the assignment disposes of that
    // object at once.
    target = source;
    EXPECT_EQ(oldDisposals, 1);
    EXPECT_EQ(source.UseCount(), 2);

    // Moving hands the reference over: target becomes empty and the count stays at 2, held by
    // source and moved.
    RefPtr<Counted> moved = std::move(target);
    EXPECT_FALSE(target.IsValid());
    EXPECT_EQ(source.UseCount(), 2);
    moved = std::move(source); // both held it: one count goes
    EXPECT_EQ(moved.UseCount(), 1);
    EXPECT_EQ(newDisposals, 0);

    // The new object reports to the same counter as the very first one, which already stands at 1.
    // Disposing of it in the next Reset therefore gives 2.
    moved.Reset(new Counted(oldDisposals));
    EXPECT_EQ(newDisposals, 1);
    EXPECT_EQ(moved.UseCount(), 1);
    moved.Reset();
    EXPECT_EQ(oldDisposals, 2);
    EXPECT_FALSE(RefPtr<Counted>(nullptr).IsValid());
}

// Four threads make and drop 10000 copies each. If an increment or decrement were lost, the final
// count would differ from 1 or the object would go too early. The threads capture shared by
// reference, so they must be joined before it leaves scope.
TEST(RefPtrTest, CountsStayExactWhenCopiedOnManyThreads) {
    int disposals = 0;
    RefPtr<Counted> shared(new Counted(disposals));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 10000; ++i) {
                RefPtr<Counted> copy = shared;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared.UseCount(), 1);
    EXPECT_EQ(disposals, 0);
}

TEST(MenuTest, OwnedMenusAreDestroyedAndNotOwnedOnesKept) {
    HMENU owned = nullptr;
    HMENU kept = nullptr;
    {
        RefPtr<Menu> bar(new Menu(false));
        RefPtr<Menu> popup(new Menu(true));
        ASSERT_TRUE(IsMenu(bar->GetHandle()));
        ASSERT_TRUE(IsMenu(popup->GetHandle()));
        EXPECT_FALSE(bar->IsPopup());
        EXPECT_TRUE(popup->IsPopup());
        // From here on, dropping the last reference must leave the menu handle alive.
        popup->SetNotOwned(true);
        owned = bar->GetHandle();
        kept = popup->GetHandle();
    }
    EXPECT_FALSE(IsMenu(owned));
    EXPECT_TRUE(IsMenu(kept));
    // Takes over the surviving menu, so that it is destroyed when the test ends.
    UniqueMenu cleanup(kept);
}

TEST(UniqueHandleTest, ClosesOnceMovesOwnershipAndKeepsTheLastError) {
    HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(raw, nullptr);
    DWORD flags = 0;
    {
        UniqueHandle first(raw);
        UniqueHandle second = std::move(first);
        EXPECT_FALSE(first.IsValid());
        EXPECT_EQ(second.Get(), raw);
        UniqueHandle third;
        third = std::move(second);
        // GetHandleInformation succeeds only on an open handle, so neither of the two moves has
        // closed it.
        EXPECT_TRUE(GetHandleInformation(raw, &flags));

        // Closing must keep the thread's last error, so that a caller can still read the code of
        // an earlier failure after its handles have been released.
        SetLastError(ERROR_FILE_NOT_FOUND);
        third.Reset();
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        EXPECT_FALSE(GetHandleInformation(raw, &flags));
    }

    HANDLE kept = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        UniqueHandle owner(kept);
        EXPECT_EQ(owner.Release(), kept);
    }
    EXPECT_TRUE(GetHandleInformation(kept, &flags));
    // Put gives the address of the stored handle for a function to write to. What is written there
    // is owned, so this event is closed at the end of the test.
    UniqueHandle put;
    *put.Put() = kept;
    EXPECT_EQ(put.Get(), kept);
}

} // namespace
