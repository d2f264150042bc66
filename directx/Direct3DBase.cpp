#include "directx/Direct3DBase.h"

namespace Orvex::DirectX::Direct3D {

namespace {

IDirect3D9* sharedInterface = nullptr;
volatile LONG instanceCount = 0;
Direct3DCreateFunction createInterface = &Direct3DCreate9;

constexpr UINT sdkVersion = 32;

} // namespace

Direct3DBase::Direct3DBase() {
    if (InterlockedIncrement(&instanceCount) == 1) {
        sharedInterface = createInterface(sdkVersion);
    }
}

Direct3DBase::~Direct3DBase() {
    if (InterlockedDecrement(&instanceCount) == 0 && sharedInterface != nullptr) {
        IDirect3D9* last = sharedInterface;
        sharedInterface = nullptr;
        last->Release();
    }
}

IDirect3D9* Direct3DBase::Interface() {
    return sharedInterface;
}

Direct3DCreateFunction Direct3DBase::SetCreateFunction(Direct3DCreateFunction create) {
    Direct3DCreateFunction previous = createInterface;
    createInterface = create;
    return previous;
}

} // namespace Orvex::DirectX::Direct3D
