#pragma once
// Test access to the stand-in library PellomarckPartial.dll beside the test
// program. Holding it keeps the library mapped while loaders come and go, so
// its call counts survive them.

#include "hookclient/PellomarckLoader.h"

#include <windows.h>

namespace HookTest {

inline constexpr const wchar_t* kFakeLibrary = L"PellomarckPartial.dll";

class FakeLibrary {
public:
    FakeLibrary() {
        wchar_t path[1024];
        if (Dededid::PathBesideProgram(kFakeLibrary, path, 1024)) {
            module = LoadLibraryW(path);
        }
    }
    ~FakeLibrary() {
        if (module != nullptr) {
            FreeLibrary(module);
        }
    }
    FakeLibrary(const FakeLibrary&) = delete;
    FakeLibrary& operator=(const FakeLibrary&) = delete;

    HMODULE Module() const { return module; }
    LONG InstallCalls() const { return Call<LONG>("InstallCalls"); }
    LONG UninstallCalls() const { return Call<LONG>("UninstallCalls"); }
    LONG RenewCalls() const { return Call<LONG>("RenewCalls"); }
    HWND LastTarget() const { return Call<HWND>("LastTarget"); }

private:
    template <typename Result> Result Call(const char* name) const {
        using Entry = Result(WINAPI*)();
        const auto entry =
            reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        return entry != nullptr ? entry() : Result{};
    }

    HMODULE module = nullptr;
};

} // namespace HookTest
