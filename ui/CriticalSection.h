#pragma once
// A critical section owned for an object's life, and a scope that holds it.
// Used instead of slim reader/writer locks, whose try-acquire needs Windows 7.
// Windows only.

#include <windows.h>

namespace Orvex::Core {

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section); }
    ~CriticalSection() { DeleteCriticalSection(&section); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { EnterCriticalSection(&section); }
    // False, without waiting, while another thread holds it.
    bool TryEnter() { return TryEnterCriticalSection(&section) != FALSE; }
    void Leave() { LeaveCriticalSection(&section); }

private:
    CRITICAL_SECTION section;
};

// Enters the section for one scope.
class CriticalSectionHeld {
public:
    explicit CriticalSectionHeld(CriticalSection& section) : section(section) { section.Enter(); }
    ~CriticalSectionHeld() { section.Leave(); }
    CriticalSectionHeld(const CriticalSectionHeld&) = delete;
    CriticalSectionHeld& operator=(const CriticalSectionHeld&) = delete;

private:
    CriticalSection& section;
};

} // namespace Orvex::Core
