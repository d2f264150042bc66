#include "directx/DirectDrawBase.h"

namespace Orvex::DirectX::DirectDraw {

namespace {

IDirectDraw7* sharedInterface = nullptr;
volatile LONG instanceCount = 0;
DirectDrawCreateFunction createInterface = &DirectDrawCreateEx;

} // namespace

DirectDrawBase::DirectDrawBase() {
    if (InterlockedIncrement(&instanceCount) == 1) {
        void* created = nullptr;
        if (SUCCEEDED(createInterface(nullptr, &created, IID_IDirectDraw7, nullptr))) {
            sharedInterface = static_cast<IDirectDraw7*>(created);
        } else {
            sharedInterface = nullptr;
        }
    }
}

DirectDrawBase::~DirectDrawBase() {
    if (InterlockedDecrement(&instanceCount) == 0 && sharedInterface != nullptr) {
        IDirectDraw7* last = sharedInterface;
        sharedInterface = nullptr;
        last->Release();
    }
}

IDirectDraw7* DirectDrawBase::Interface() {
    return sharedInterface;
}

DirectDrawCreateFunction DirectDrawBase::SetCreateFunction(DirectDrawCreateFunction create) {
    DirectDrawCreateFunction previous = createInterface;
    createInterface = create;
    return previous;
}

} // namespace Orvex::DirectX::DirectDraw
