/*
 * Runs a thread that turns the newest question about an accessible object into a screen rectangle,
 * has DecideRect judge it and publishes the chosen point in a slot. Ask stores the question under
 * a lock and then signals an event; ThreadMain takes it and makes the slow outside call, while a
 * shared time stamp lets the owner tell that the call drags on. Start must succeed before
 * questions are accepted, and a pointer from Slot must not be used after Stop.
 */
#include "app/AccessibleWorker.h"

#include "directx/ComPtr.h"

#include <atomic>
#include <new>
#include <objbase.h>
#include <oleacc.h>

namespace Dededid::Focus {

// Shared by the owner and the thread; the last one to let go deletes it, so
// a thread let go at shutdown never touches freed memory.
struct AccessibleWorker::State {
    // Starts at two, one for the owner and one for the thread, so neither has to add itself.
    std::atomic<LONG> references{2};
    FocusSlot slot;
    Orvex::Core::CriticalSection questionLock;
    Question pending{};
    bool hasPending = false;
    // Auto-reset: several questions asked during one long call merge into a single wake.
    Orvex::Core::UniqueHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    // Manual-reset: once set it stays set, so the check after a call and the loop's own wait both
    // see it.
    Orvex::Core::UniqueHandle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // FocusStamp when the current question was taken; 0 while idle.
    std::atomic<std::uint64_t> busySince{0};
    std::uint64_t stuckTicks = StampTicksPerMillisecond() * kStuckMilliseconds;

    void Release() {
        // fetch_sub gives the count before the subtraction: the first caller sees 2, the last sees
        // 1 and deletes.
        if (references.fetch_sub(1) == 1) {
            delete this;
        }
    }
};

namespace {

// Clamps a 64-bit sum to 32 bits: left 2147483000 plus width 1000 gives 2147483647 instead of
// overflowing.
std::int32_t Saturated(std::int64_t value) {
    return std::int32_t(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}

// The screen rectangle of the event's object (its child where the event
// names one), as its accessible object reports it.
bool AskLocation(const Question& question, ScreenRect& rect) {
    Orvex::DirectX::ComPtr<IAccessible> object;
    VARIANT child;
    VariantInit(&child);
    if (FAILED(AccessibleObjectFromEvent(question.window, DWORD(question.objectId),
                                         DWORD(question.childId), object.Put(), &child)) ||
        !object) {
        return false;
    }
    long left = 0;
    long top = 0;
    long width = 0;
    long height = 0;
    const HRESULT located = object->accLocation(&left, &top, &width, &height, child);
    VariantClear(&child);
    // S_FALSE would pass a SUCCEEDED test, so only S_OK counts as a location.
    if (located != S_OK) {
        return false;
    }
    rect = ScreenRect{left, top, Saturated(std::int64_t(left) + width),
                      Saturated(std::int64_t(top) + height)};
    return true;
}

} // namespace

AccessibleWorker::~AccessibleWorker() {
    Stop(0);
}

bool AccessibleWorker::Start() {
    Stop(0);
    State* made = new (std::nothrow) State();
    if (made == nullptr) {
        return false;
    }
    if (!made->wake || !made->stop) {
        // No thread holds a reference yet; Release would only lower the count to 1 and leak the
        // state.
        delete made;
        return false;
    }
    HANDLE created = CreateThread(nullptr, 0, ThreadMain, made, 0, nullptr);
    if (created == nullptr) {
        delete made;
        return false;
    }
    thread.Reset(created);
    state = made;
    return true;
}

void AccessibleWorker::Ask(const Question& question) {
    if (state == nullptr) {
        return;
    }
    {
        Orvex::Core::CriticalSectionHeld held(state->questionLock);
        state->pending = question;
        state->hasPending = true;
    }
    SetEvent(state->wake.Get());
}

bool AccessibleWorker::IsStuck() const {
    if (state == nullptr) {
        return false;
    }
    // Read once: the thread may store 0 at any moment, and subtracting a second read of 0 would
    // look like a huge delay.
    const std::uint64_t since = state->busySince.load();
    return since != 0 && FocusStamp() - since > state->stuckTicks;
}

FocusSlot* AccessibleWorker::Slot() const {
    return state != nullptr ? &state->slot : nullptr;
}

void AccessibleWorker::Stop(DWORD milliseconds) {
    if (state == nullptr) {
        return;
    }
    SetEvent(state->stop.Get());
    // The result doesn't matter: after a timeout the thread's own reference keeps the state alive.
    WaitForSingleObject(thread.Get(), milliseconds);
    thread.Reset();
    state->Release();
    state = nullptr;
}

DWORD WINAPI AccessibleWorker::ThreadMain(LPVOID parameter) {
    State& s = *static_cast<State*>(parameter);
    // Free-threaded: the calls out block this thread alone and need no
    // message loop here.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const HANDLE stopOrWake[2] = {s.stop.Get(), s.wake.Get()};
    // With both events set the lower index is reported, so stop wins over a waiting question.
    while (WaitForMultipleObjects(2, stopOrWake, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        Question question{};
        bool asked = false;
        {
            Orvex::Core::CriticalSectionHeld held(s.questionLock);
            question = s.pending;
            asked = s.hasPending;
            s.hasPending = false;
        }
        // A question can be taken on an earlier wake before its own SetEvent runs, which leaves a
        // wake with nothing pending.
        if (!asked) {
            continue;
        }
        s.busySince.store(FocusStamp());
        ScreenRect rect{};
        const bool located = AskLocation(question, rect);
        s.busySince.store(0);
        if (!located || WaitForSingleObject(s.stop.Get(), 0) == WAIT_OBJECT_0) {
            continue;
        }
        bool superseded = false;
        {
            Orvex::Core::CriticalSectionHeld held(s.questionLock);
            superseded = s.hasPending;
        }
        if (superseded) {
            continue; // the newer question is answered next
        }
        const Decision decision =
            DecideRect(question.kind, rect, question.screen, question.pointer);
        if (decision.action == Action::Publish) {
            // The slot drops the answer when a later event has been reported.
            s.slot.Publish(decision.kind, question.window, decision.point, question.stamp);
        }
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    // Must come last, as it may delete the state that s refers to.
    s.Release();
    return 0;
}

} // namespace Dededid::Focus
