#include "tests/support/ImportTable.h"

#include <windows.h>

namespace TestSupport {

int ReplaceImports(void* from, void* to) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return 0;
    }
    int replaced = 0;
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name != 0; ++import) {
        for (auto* entry = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
             entry->u1.Function != 0; ++entry) {
            void** slot = reinterpret_cast<void**>(&entry->u1.Function);
            if (*slot != from) {
                continue;
            }
            DWORD protection = 0;
            if (VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &protection)) {
                *slot = to;
                VirtualProtect(slot, sizeof(*slot), protection, &protection);
                ++replaced;
            }
        }
    }
    return replaced;
}

} // namespace TestSupport
