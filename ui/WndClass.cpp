/*
 * Registers window classes and unregisters them when their record is destroyed. RegisterGeneric
 * makes the record, names it through SetName and passes its WNDCLASSEXW to the system, which
 * answers with an atom. A nonzero atom then blocks renaming and makes the destructor unregister
 * the class, while a record that failed to register just frees its name.
 */
#include "ui/WndClass.h"

#include "ui/CoreWnd.h"
#include "ui/ReportFailure.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace Orvex::GUI::Base {

WndClass::WndClass() : info{} {
    info.cbSize = sizeof(WNDCLASSEXW);
    info.lpfnWndProc = &CoreWnd::WindowProc;
}

WndClass::~WndClass() {
    if (atom != 0) {
        wchar_t line[genericNameLength + 128];
        _snwprintf(line, sizeof(line) / sizeof(line[0]) - 1,
                   L"Trying to unregister WndClass : [%ls:0x%08x]\n", GetName() ? GetName() : L"",
                   static_cast<unsigned>(atom));
        line[sizeof(line) / sizeof(line[0]) - 1] = L'\0';
        WriteOutput(line);
        if (UnregisterClassW(MAKEINTRESOURCEW(atom), info.hInstance)) {
            atom = 0;
        } else {
            ReportFailure(GetName(), L"UnregisterClass");
        }
    }
    // The system keeps its own copy of a registered name, so ours can go
    // even when unregistering failed.
    std::free(const_cast<wchar_t*>(info.lpszClassName));
    info.lpszClassName = nullptr;
}

bool WndClass::SetName(const wchar_t* name) {
    if (atom != 0 || !name) {
        return false;
    }
    // The copy is made before the old name is freed, so a failed allocation keeps the old name and
    // the current name may itself be passed in.
    wchar_t* copy = _wcsdup(name);
    if (!copy) {
        return false;
    }
    std::free(const_cast<wchar_t*>(info.lpszClassName));
    info.lpszClassName = copy;
    return true;
}

Core::RefPtr<WndClass> WndClass::RegisterGeneric(HINSTANCE module) {
    return RegisterGeneric(module, nullptr);
}

Core::RefPtr<WndClass> WndClass::RegisterGeneric(HINSTANCE module, const wchar_t* fixedName) {
    Core::RefPtr<WndClass> result(new (std::nothrow) WndClass);
    WndClass* record = result.Get();
    if (!record) {
        return result;
    }
    record->info.hInstance = module;

    if (fixedName != nullptr) {
        record->SetName(fixedName);
    } else {
        wchar_t name[genericNameLength + 1];
        // The low 24 bits of the address give at most 16777215, so eight digits are enough:
        // 0x001000 becomes 00004096.
        const auto number = static_cast<unsigned>(reinterpret_cast<uintptr_t>(record) & 0xFFFFFF);
        _snwprintf(name, genericNameLength + 1, L"Orvex_GenericWndClass_Empty_%08u", number);
        name[genericNameLength] = L'\0';
        record->SetName(name);
    }

    record->info.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    // The name is null here only when copying it failed; the atom then stays 0 without a call to
    // the system.
    record->atom = record->info.lpszClassName ? RegisterClassExW(&record->info) : 0;
    if (record->atom == 0) {
        if (GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
            ReportFailure(record->GetName(), L"RegisterClassEx");
        }
        result.Release();
    }
    return result;
}

} // namespace Orvex::GUI::Base
