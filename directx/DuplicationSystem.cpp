#include "directx/DuplicationSystem.h"

#include "directx/WindowsBuild.h"

#include <cwchar>

namespace Orvex::DirectX::Dxgi {

namespace {

// From the system folder only, never from the program's folder or the
// current directory.
HMODULE LoadSystemLibrary(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + 1 + std::wcslen(name) >= MAX_PATH) {
        return nullptr;
    }
    path[length] = L'\\';
    std::wcscpy(path + length + 1, name);
    return LoadLibraryW(path);
}

template <typename Entry> Entry Find(HMODULE module, const char* name) {
    // Exported functions come back as FARPROC; the cast names their real type.
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

DuplicationSystem SystemDuplicationEntries() {
    DuplicationSystem system;
    system.tickCount = &GetTickCount;
    system.buildNumber = &WindowsBuildNumber;
    system.dxgiLibrary.Reset(LoadSystemLibrary(L"dxgi.dll"));
    system.d3d11Library.Reset(LoadSystemLibrary(L"d3d11.dll"));
    if (!system.dxgiLibrary || !system.d3d11Library) {
        return system;
    }
    system.createFactory =
        Find<CreateFactoryFunction>(system.dxgiLibrary.Get(), "CreateDXGIFactory1");
    system.createDevice =
        Find<CreateDeviceFunction>(system.d3d11Library.Get(), "D3D11CreateDevice");
    if (system.createFactory == nullptr || system.createDevice == nullptr) {
        system.createFactory = nullptr;
        system.createDevice = nullptr;
    }
    return system;
}

} // namespace Orvex::DirectX::Dxgi
