#include "tests/support/ProcessCounts.h"

#include <psapi.h>

namespace GlimraDriver {

ProcessCounts ReadProcessCounts(HANDLE process) {
    ProcessCounts counts;
    GetProcessHandleCount(process, &counts.handles);
    counts.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    counts.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    counts.privateBytes = CommittedPrivateBytes(process);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    if (GetProcessMemoryInfo(process, &memory, sizeof(memory))) {
        counts.workingSet = memory.WorkingSetSize;
    }
    return counts;
}

std::uint64_t CommittedPrivateBytes(HANDLE process) {
    std::uint64_t committed = 0;
    for (const MemoryRegion& region : CommittedPrivateRegions(process)) {
        committed += region.size;
    }
    return committed;
}

std::vector<MemoryRegion> CommittedPrivateRegions(HANDLE process) {
    std::vector<MemoryRegion> regions;
    MEMORY_BASIC_INFORMATION region{};
    std::uintptr_t address = 0;
    while (VirtualQueryEx(process, reinterpret_cast<void*>(address), &region, sizeof(region)) ==
           sizeof(region)) {
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            regions.push_back(
                {base, reinterpret_cast<std::uintptr_t>(region.AllocationBase), region.RegionSize});
        }
        const std::uintptr_t next = base + region.RegionSize;
        if (next <= address) {
            break; // the top of the address space
        }
        address = next;
    }
    return regions;
}

} // namespace GlimraDriver
