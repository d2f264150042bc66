#pragma once
// What another process holds of the system's resources, read from outside
// as a task manager would. A count the system does not provide reads 0.
// Windows only.

#include <cstdint>
#include <vector>
#include <windows.h>

namespace GlimraDriver {

struct ProcessCounts {
    DWORD handles = 0;              // GetProcessHandleCount
    DWORD gdiObjects = 0;           // GetGuiResources(GR_GDIOBJECTS)
    DWORD userObjects = 0;          // GetGuiResources(GR_USEROBJECTS)
    std::uint64_t privateBytes = 0; // CommittedPrivateBytes
    std::uint64_t workingSet = 0;
};

// The counts of process, which needs PROCESS_QUERY_INFORMATION and
// PROCESS_VM_READ access.
ProcessCounts ReadProcessCounts(HANDLE process);

// The private memory committed in process, region by region: its commit
// charge whether or not the pages have been touched. (Wine's answer to
// GetProcessMemoryInfo counts only the pages touched, its own included, so
// memory touched for the first time would look like a leak.)
std::uint64_t CommittedPrivateBytes(HANDLE process);

// One run of committed private pages, as VirtualQueryEx describes it.
struct MemoryRegion {
    std::uintptr_t base = 0;
    std::uintptr_t allocationBase = 0; // the reservation it lies in
    std::uint64_t size = 0;
};

// The committed private regions of process, by address.
std::vector<MemoryRegion> CommittedPrivateRegions(HANDLE process);

} // namespace GlimraDriver
