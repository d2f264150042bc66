#include "app/SystemMonitors.h"

#include <atomic>
#include <windows.h>

namespace Dededid {

namespace {

std::atomic<MonitorLayoutFunction> layoutFunction{nullptr};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto& layout = *reinterpret_cast<MonitorLayout*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (layout.count == MonitorLayout::kMaxMonitors || !GetMonitorInfoW(monitor, &info)) {
        return TRUE;
    }
    const RECT& r = info.rcMonitor;
    if ((info.dwFlags & MONITORINFOF_PRIMARY) != 0) {
        layout.primary = layout.count;
    }
    layout.monitors[layout.count++] = {r.left, r.top, r.right, r.bottom};
    return TRUE;
}

bool ReadSystemMonitors(MonitorLayout& layout) {
    layout = MonitorLayout{};
    EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&layout));
    return layout.count > 0;
}

} // namespace

bool ReadMonitorLayout(MonitorLayout& layout) {
    const MonitorLayoutFunction function = layoutFunction.load();
    return function != nullptr ? function(layout) : ReadSystemMonitors(layout);
}

MonitorLayoutFunction SetMonitorLayoutFunction(MonitorLayoutFunction function) {
    return layoutFunction.exchange(function);
}

} // namespace Dededid
