#pragma once
// The DirectDraw 7 interface shared by every overlay object of the process.

#include <ddraw.h>
#include <windows.h>

namespace Orvex::DirectX::DirectDraw {

// DirectDrawCreateEx's signature.
using DirectDrawCreateFunction = HRESULT(WINAPI*)(GUID* driver, void** directDraw, REFIID iid,
                                                  IUnknown* outer);

class DirectDrawBase {
public:
    // The first living instance creates the shared interface with
    // DirectDrawCreateEx (default driver, IID_IDirectDraw7); it stays null when
    // that fails.
    DirectDrawBase();
    DirectDrawBase(const DirectDrawBase&) = delete;
    DirectDrawBase& operator=(const DirectDrawBase&) = delete;
    // The last living instance releases the shared interface.
    virtual ~DirectDrawBase();

    // The shared interface, or null.
    static IDirectDraw7* Interface();

    // Replaces the function that creates the shared interface
    // (DirectDrawCreateEx unless replaced) and returns the previous one. The
    // program never calls this; tests put a creator of test doubles here while
    // no instance lives.
    static DirectDrawCreateFunction SetCreateFunction(DirectDrawCreateFunction create);
};

} // namespace Orvex::DirectX::DirectDraw
