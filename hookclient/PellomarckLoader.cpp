#include "hookclient/PellomarckLoader.h"

#include <cwchar>

namespace Dededid {

namespace {

template <typename Entry> Entry Find(HMODULE module, const char* name) {
    if (module == nullptr) {
        return nullptr;
    }
    // Exported functions come back as FARPROC; the cast names their real type.
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

constexpr DWORD kPathCapacity = 1024;

} // namespace

bool PathBesideProgram(const wchar_t* fileName, wchar_t* path, DWORD capacity) {
    if (fileName == nullptr || fileName[0] == L'\0' || std::wcspbrk(fileName, L"\\/:") != nullptr) {
        return false;
    }
    const DWORD length = GetModuleFileNameW(nullptr, path, capacity);
    if (length == 0 || length >= capacity) {
        return false; // failed or cut short
    }
    wchar_t* slash = std::wcsrchr(path, L'\\');
    if (slash == nullptr) {
        return false;
    }
    const std::size_t directory = static_cast<std::size_t>(slash - path) + 1;
    const std::size_t name = std::wcslen(fileName);
    if (directory + name + 1 > capacity) {
        return false;
    }
    std::wmemcpy(path + directory, fileName, name + 1);
    return true;
}

PellomarckLoader::PellomarckLoader(const wchar_t* fileName) {
    wchar_t path[kPathCapacity];
    if (PathBesideProgram(fileName, path, kPathCapacity)) {
        module.Reset(LoadLibraryW(path));
    }
    const HMODULE library = module.Get();
    InstallHook = Find<InstallHookEntry>(library, "InstallHook");
    UninstallHook = Find<UninstallHookEntry>(library, "UninstallHook");
    PollCursorData = Find<PollCursorDataEntry>(library, "PollCursorData");
    PollCursorDataOrWake = Find<PollCursorDataOrWakeEntry>(library, "PollCursorDataOrWake");
    GetWindowMessage = Find<GetWindowMessageEntry>(library, "GetWindowMessage");
    ParkCursor = Find<ParkCursorEntry>(library, "ParkCursor");
    ForgetHeldKeys = Find<ForgetHeldKeysEntry>(library, "ForgetHeldKeys");
    RenewHooks = Find<RenewHooksEntry>(library, "RenewHooks");
    MouseButtonTime = Find<MouseButtonTimeEntry>(library, "MouseButtonTime");
}

PellomarckLoader::~PellomarckLoader() {
    if (UninstallHook != nullptr) {
        UninstallHook();
    }
    // module frees the library after this.
}

} // namespace Dededid
