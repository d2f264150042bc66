// Reference-counted shared owner of framework resources (window classes,
// menus, status bars). The count lives in a separate holder and is changed
// with interlocked operations, so references may be copied and released on
// any thread; the held object is deleted (its destructor gives back whatever
// system resource it wraps) when the last reference goes.
#pragma once

#include <new>
#include <windows.h>

namespace Orvex::Core {

template <typename T> class RefPtr {
public:
    class Object {
    public:
        explicit Object(T* held) : held(held) {}
        virtual ~Object() { delete held; }
        Object(const Object&) = delete;
        Object& operator=(const Object&) = delete;

        T* held;
        volatile LONG count = 1;
    };

    RefPtr() = default;

    // Takes ownership of a newly made object (null gives an empty reference).
    // When the holder cannot be allocated the object is deleted and the
    // reference stays empty.
    explicit RefPtr(T* object) { Adopt(object); }

    RefPtr(const RefPtr& other) : holder(other.holder) {
        if (holder) {
            InterlockedIncrement(&holder->count);
        }
    }

    RefPtr(RefPtr&& other) noexcept : holder(other.holder) { other.holder = nullptr; }

    ~RefPtr() { Release(); }

    RefPtr& operator=(const RefPtr& other) {
        if (holder != other.holder) {
            if (other.holder) {
                InterlockedIncrement(&other.holder->count);
            }
            Object* old = holder;
            holder = other.holder;
            Drop(old);
        }
        return *this;
    }

    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            Object* old = holder;
            holder = other.holder;
            other.holder = nullptr;
            Drop(old); // also right when both shared one holder: one count goes
        }
        return *this;
    }

    // Releases the current holder and, for a non-null object, wraps it in a
    // new holder with count 1.
    void Reset(T* object = nullptr) {
        Release();
        Adopt(object);
    }

    // Gives up this reference; the reference is empty afterwards.
    void Release() {
        Object* old = holder;
        holder = nullptr;
        Drop(old);
    }

    bool IsValid() const { return holder && holder->held && holder->count != 0; }
    explicit operator bool() const { return IsValid(); }

    T* Get() const { return holder ? holder->held : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    // Number of references sharing the holder (0 for an empty reference).
    LONG UseCount() const { return holder ? holder->count : 0; }

    bool operator==(const RefPtr& other) const { return holder == other.holder; }

private:
    void Adopt(T* object) {
        if (!object) {
            return;
        }
        holder = new (std::nothrow) Object(object);
        if (!holder) {
            delete object;
        }
    }

    static void Drop(Object* old) {
        if (old && InterlockedDecrement(&old->count) == 0) {
            delete old;
        }
    }

    Object* holder = nullptr;
};

} // namespace Orvex::Core
