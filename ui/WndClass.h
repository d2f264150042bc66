// A registered window class. The framework registers one kind: an empty
// generic class with a generated unique name, whose windows all use
// CoreWnd::WindowProc. The class is unregistered when its last reference
// goes (the creator's and one per window made with it).
#pragma once

#include "ui/RefPtr.h"

#include <windows.h>

namespace Orvex::GUI::Base {

class WndClass {
public:
    // Makes and registers one generic class for the module; the reference
    // is empty when registration failed.
    static Core::RefPtr<WndClass> RegisterGeneric(HINSTANCE module);
    // The same class under a fixed name, by which other processes can find
    // its windows; only one such class of a name exists in a process.
    static Core::RefPtr<WndClass> RegisterGeneric(HINSTANCE module, const wchar_t* name);

    // Unregisters the class (when registered) and frees the name.
    ~WndClass();

    WndClass(const WndClass&) = delete;
    WndClass& operator=(const WndClass&) = delete;

    // Replaces the name while the class is not registered; answers whether
    // the name was taken.
    bool SetName(const wchar_t* name);

    const wchar_t* GetName() const { return info.lpszClassName; }
    ATOM GetAtom() const { return atom; }
    HINSTANCE GetInstance() const { return info.hInstance; }
    const WNDCLASSEXW& GetInfo() const { return info; }

    // "Orvex_GenericWndClass_Empty_" and eight decimal digits.
    static constexpr size_t genericNameLength = 36;

private:
    WndClass();

    WNDCLASSEXW info;
    ATOM atom = 0;
};

} // namespace Orvex::GUI::Base
