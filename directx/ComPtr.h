#pragma once
// The single owner of one COM interface reference.

#include <utility>

namespace Orvex::DirectX {

template <class Interface> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : pointer(std::exchange(other.pointer, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            Reset();
            pointer = std::exchange(other.pointer, nullptr);
        }
        return *this;
    }
    ~ComPtr() { Reset(); }

    Interface* Get() const { return pointer; }
    Interface* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }

    // Releases the reference held, then lends the empty slot to a creating call.
    Interface** Put() {
        Reset();
        return &pointer;
    }
    void Reset() {
        if (pointer != nullptr) {
            Interface* old = std::exchange(pointer, nullptr);
            old->Release();
        }
    }

private:
    Interface* pointer = nullptr;
};

} // namespace Orvex::DirectX
