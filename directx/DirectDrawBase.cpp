/*
 * Ties one DirectDraw 7 interface to the lives of the objects that use it: constructors join a
 * shared holder and create the interface when Join asks for it, and destructors leave.
 */
#include "directx/DirectDrawBase.h"

#include "directx/SharedInterface.h"

namespace Orvex::DirectX::DirectDraw {

namespace {

SharedInterface<IDirectDraw7> shared;
DirectDrawCreateFunction createInterface = &DirectDrawCreateEx;

} // namespace

DirectDrawBase::DirectDrawBase() {
    if (shared.Join()) {
        void* created = nullptr;
        const bool made = SUCCEEDED(createInterface(nullptr, &created, IID_IDirectDraw7, nullptr));
        // A failed creation stores null, so callers of Interface must check for it.
        shared.Set(made ? static_cast<IDirectDraw7*>(created) : nullptr);
    }
}

DirectDrawBase::~DirectDrawBase() {
    shared.Leave();
}

IDirectDraw7* DirectDrawBase::Interface() {
    return shared.Get();
}

DirectDrawCreateFunction DirectDrawBase::SetCreateFunction(DirectDrawCreateFunction create) {
    DirectDrawCreateFunction previous = createInterface;
    // Affects later creations only; an interface already held stays.
    createInterface = create;
    return previous;
}

} // namespace Orvex::DirectX::DirectDraw
