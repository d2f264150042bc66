#include "directx/Direct3DBase.h"

#include "directx/SharedInterface.h"

namespace Orvex::DirectX::Direct3D {

namespace {

SharedInterface<IDirect3D9> shared;
Direct3DCreateFunction createInterface = &Direct3DCreate9;

constexpr UINT sdkVersion = 32;

} // namespace

Direct3DBase::Direct3DBase() {
    if (shared.Join()) {
        shared.Set(createInterface(sdkVersion));
    }
}

Direct3DBase::~Direct3DBase() {
    shared.Leave();
}

IDirect3D9* Direct3DBase::Interface() {
    return shared.Get();
}

Direct3DCreateFunction Direct3DBase::SetCreateFunction(Direct3DCreateFunction create) {
    Direct3DCreateFunction previous = createInterface;
    createInterface = create;
    return previous;
}

} // namespace Orvex::DirectX::Direct3D
