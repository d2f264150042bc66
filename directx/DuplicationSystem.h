#pragma once
// The system entry points the Output Duplication capture calls, as a table
// given to it when it is made: the real ones from the system's own dxgi.dll
// and d3d11.dll, loaded at run time so the program still starts where they
// are missing, or test doubles. Windows only.

#include "ui/UniqueHandle.h"

#include <d3d11.h>
#include <dxgi1_6.h>
#include <windows.h>

namespace Orvex::DirectX::Dxgi {

using CreateFactoryFunction = HRESULT(WINAPI*)(REFIID interfaceId, void** factory);
using CreateDeviceFunction = PFN_D3D11_CREATE_DEVICE;
using TickCountFunction = DWORD(WINAPI*)();
using BuildNumberFunction = DWORD (*)();

struct DuplicationSystem {
    CreateFactoryFunction createFactory = nullptr; // CreateDXGIFactory1
    CreateDeviceFunction createDevice = nullptr;   // D3D11CreateDevice
    TickCountFunction tickCount = nullptr;         // GetTickCount: paces the retries
    // WindowsBuildNumber: from build 17134 the adapters are tried in the
    // order of least power (IDXGIFactory6::EnumAdapterByGpuPreference).
    BuildNumberFunction buildNumber = nullptr;
    // Keep the libraries of the entries loaded; empty for test doubles.
    Orvex::Core::UniqueModule dxgiLibrary;
    Orvex::Core::UniqueModule d3d11Library;
};

// The system's entries. A library or entry that is missing leaves both
// creation entries null (the capture then cannot be created).
DuplicationSystem SystemDuplicationEntries();

} // namespace Orvex::DirectX::Dxgi
