#include "directx/Direct3DBase.h"

#include "directx/SharedInterface.h"

namespace Orvex::DirectX::Direct3D {

namespace {

constexpr UINT sdkVersion = 32;

// The Ex interface where the system has it (Windows Vista and later), looked
// up at run time so the program still starts where it is missing: its
// devices are not lost when another program takes the display.
IDirect3D9* WINAPI CreateSystemInterface(UINT version) {
    using CreateExFunction = HRESULT(WINAPI*)(UINT, IDirect3D9Ex**);
    const HMODULE d3d9 = GetModuleHandleW(L"d3d9.dll");
    const auto createEx =
        d3d9 == nullptr ? nullptr
                        : reinterpret_cast<CreateExFunction>(
                              reinterpret_cast<void*>(GetProcAddress(d3d9, "Direct3DCreate9Ex")));
    IDirect3D9Ex* extended = nullptr;
    if (createEx != nullptr && SUCCEEDED(createEx(version, &extended)) && extended != nullptr) {
        return extended;
    }
    return Direct3DCreate9(version);
}

SharedInterface<IDirect3D9> shared;
Direct3DCreateFunction createInterface = &CreateSystemInterface;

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
