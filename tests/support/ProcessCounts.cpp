#include "tests/support/ProcessCounts.h"

#include <psapi.h>

namespace GlimraDriver {

ProcessCounts ReadProcessCounts(HANDLE process) {
    ProcessCounts counts;
    GetProcessHandleCount(process, &counts.handles);
    counts.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    counts.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    if (GetProcessMemoryInfo(process, &memory, sizeof(memory))) {
        // The commit charge: the private memory committed for the process
        // (what PrivateUsage of the extended record repeats).
        counts.privateBytes = memory.PagefileUsage;
        counts.workingSet = memory.WorkingSetSize;
    }
    return counts;
}

} // namespace GlimraDriver
