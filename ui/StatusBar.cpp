/*
 * Turns stored size rules into the right edges that SB_SETPARTS expects. SetParts copies the rules
 * and lays them out at once, and a WM_SIZE of the bar lays them out again for the new width.
 * partCount is the number of valid entries in both arrays and drops to 0 before they are refilled.
 */
#include "ui/StatusBar.h"

#include <commctrl.h>
#include <new>

namespace Orvex::GUI::Control {

bool StatusBar::Create(Base::CoreWnd* parentWnd, const RECT*, const wchar_t* text) {
    parent = parentWnd;
    if (hwnd) {
        Reset();
    }
    if (!parent) {
        return false;
    }
    constexpr DWORD style = WS_CHILD | SBARS_TOOLTIPS | CCS_BOTTOM;
    return MakeControlWindow(STATUSCLASSNAMEW, style, text, 0, 0, 0, 0);
}

bool StatusBar::OnMessage(HWND window, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
    if (message == WM_SIZE && window == hwnd) {
        LayoutParts(LOWORD(lParam));
    }
    // False lets the control's own procedure handle WM_SIZE as well.
    return false;
}

void StatusBar::Reset() {
    partSpecs.reset();
    partEdges.reset();
    partCount = 0;
    DestroyControlWindow();
}

bool StatusBar::SetParts(const int16_t* rules, uint8_t count) {
    partSpecs.reset();
    partEdges.reset();
    // Cleared up front, so a failed allocation leaves a bar object without parts.
    partCount = 0;
    if (count == 0) {
        return true;
    }
    partSpecs.reset(new (std::nothrow) int16_t[count]);
    partEdges.reset(new (std::nothrow) int32_t[count]());
    if (!partSpecs || !partEdges) {
        partSpecs.reset();
        partEdges.reset();
        return false;
    }
    for (uint8_t i = 0; i < count; ++i) {
        partSpecs[i] = rules[i];
    }
    partCount = count;
    LayoutParts(0xFFFF);
    return true;
}

void StatusBar::LayoutParts(uint16_t width) {
    if (partCount == 0) {
        return;
    }
    int w = width;
    if (width == 0xFFFF) {
        RECT client = {};
        GetClientRect(hwnd, &client);
        w = static_cast<uint16_t>(client.right - client.left);
    }

    int x = 0;
    int flexible = -1;
    for (int i = 0; i < partCount; ++i) {
        const int rule = partSpecs[i];
        if (rule == 0) {
            flexible = i;
            break;
        }
        // Width 400 with rules -100, 25, 0, -50 gives edges 100 and 200 here, and the loop stops
        // at the 0.
        partEdges[i] = rule < 0 ? x - rule : x + (rule * w) / 100;
        x = static_cast<int16_t>(partEdges[i]);
    }
    if (flexible >= 0) {
        int current = w;
        // The rest is filled from the right edge back: in that example the last part ends at 400
        // and the flexible one at 350. A second 0 rule takes no width.
        for (int j = partCount - 1; j >= flexible; --j) {
            partEdges[j] = current;
            const int rule = partSpecs[j];
            if (rule < 0) {
                current += rule;
            } else if (rule > 0) {
                current -= (rule * w) / 100;
            }
        }
    }

    SendMessageW(hwnd, SB_SETPARTS, partCount, reinterpret_cast<LPARAM>(partEdges.get()));
    InvalidateRect(hwnd, nullptr, TRUE);
}

} // namespace Orvex::GUI::Control
