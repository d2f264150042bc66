#pragma once
// The Direct3D 9 interface shared by every capture object of the process.

#include <d3d9.h>
#include <windows.h>

namespace Orvex::DirectX::Direct3D {

// Direct3DCreate9's signature.
using Direct3DCreateFunction = IDirect3D9*(WINAPI*)(UINT sdkVersion);

class Direct3DBase {
public:
    // The first living instance creates the shared interface: an IDirect3D9Ex
    // from Direct3DCreate9Ex where the system has it, else Direct3DCreate9(32);
    // it stays null when that fails.
    Direct3DBase();
    Direct3DBase(const Direct3DBase&) = delete;
    Direct3DBase& operator=(const Direct3DBase&) = delete;
    // The last living instance releases the shared interface.
    virtual ~Direct3DBase();

    // The shared interface, or null.
    static IDirect3D9* Interface();

    // Replaces the function that creates the shared interface (the system's,
    // as above, unless replaced) and returns the previous one. The program never calls
    // this; tests put a creator of test doubles here while no instance lives.
    static Direct3DCreateFunction SetCreateFunction(Direct3DCreateFunction create);
};

} // namespace Orvex::DirectX::Direct3D
