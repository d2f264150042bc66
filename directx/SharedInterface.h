#pragma once
// One COM interface shared by every instance of a class in the process: the
// instance that takes the count of living instances to 1 creates it, the one
// that takes the count back to 0 releases it.

#include <windows.h>

namespace Orvex::DirectX {

template <class Interface> class SharedInterface {
public:
    constexpr SharedInterface() = default;
    SharedInterface(const SharedInterface&) = delete;
    SharedInterface& operator=(const SharedInterface&) = delete;

    // Counts one more instance; true when it is the first, which then creates
    // the interface and hands it to Set.
    bool Join() { return InterlockedIncrement(&count) == 1; }
    void Set(Interface* created) { pointer = created; }
    // Counts one instance less; the last one releases the interface.
    void Leave() {
        if (InterlockedDecrement(&count) == 0 && pointer != nullptr) {
            Interface* last = pointer;
            pointer = nullptr;
            last->Release();
        }
    }
    Interface* Get() const { return pointer; }

private:
    Interface* pointer = nullptr;
    volatile LONG count = 0;
};

} // namespace Orvex::DirectX
