/*
 * Holds the texts and values of the control window's lists, and the arithmetic that steps through
 * a list and places the controls. Nothing here keeps state: each result depends on the arguments
 * and the fixed column count alone.
 */
#include "app/Commands.h"

namespace Dededid {

const ListItem kLensModeItems[kLensModeCount] = {
    {L"Fullscreen", 0}, {L"Window", 0},     {L"Strip", 0},
    {L"Vertical", 0},   {L"Horizontal", 0}, {L"None", 0},
};

const ListItem kCursorColourItems[8] = {
    {L"Normal", 0xFF000000u}, {L"Inverted", 0xFFFFFFFFu}, {L"Blue", 0x000000FFu},
    {L"Yellow", 0x00FFFF00u}, {L"Green", 0x0000FF00u},    {L"Red", 0x00FF0000u},
    {L"Black", 0x00000000u},  {L"White", 0x00FFFFFFu},
};

const ListItem kTintItems[7] = {
    {L"Normal", 0xFF000000u}, {L"Inverted", 0xFFFFFFFFu}, {L"Blue", 0x000000FFu},
    {L"Yellow", 0x00FFFF00u}, {L"Green", 0x0000FF00u},    {L"Red", 0x00FF0000u},
    {L"White", 0x00FFFFFFu},
};

const ListItem kSmoothingItems[3] = {
    {L"Pixels", 0},
    {L"Smooth", 1},
    {L"Sharp", 2},
};

const wchar_t* const kHelpText =
    L"Keyboard Shortcuts\n"
    L"Glimra Key=` (Below the ESC key)\n"
    L"Glimra + Backspace : Quit | Glimra + LeftArrow and RightArrow : Switch Mode | "
    L"Glimra+PgUp : Invert Colours | Glimra+PgDown : Fade Background\n"
    L"Glimra+Up : Zoom In | Glimra+Down : Zoom Out | Glimra+End : Smoothing";

int StepItem(int current, int count, int delta) {
    int i = current + delta;
    if (i < 0) {
        i = count - 1;
    }
    // With six items, 5 + 1 gives 6 and wraps to 0, while 0 - 1 was already turned into 5 above.
    // Without a selection, -1 + 1 picks the first item and -1 - 1 the last.
    if (unsigned(i) > unsigned(count - 1)) {
        i = 0;
    }
    return i;
}

int ColumnWidth(int clientWidth) {
    // The division rounds down: a width of 1003 gives columns of 200 and leaves 3 pixels free at
    // the right.
    return (clientWidth % 65536) / kListColumns;
}

ControlLayout LayOutControls(int clientWidth, int clientHeight, int listHeight) {
    const int q = ColumnWidth(clientWidth);
    const int h = listHeight;
    ControlLayout layout{};
    for (int i = 0; i < kListColumns; ++i) {
        layout.labels[i] = {i * q, 0, (i + 1) * q, h};
        // Two pixels part label and list: with a height of 20, labels span 0 to 20 and lists 22 to
        // 42.
        layout.lists[i] = {i * q, h + 2, (i + 1) * q, 2 * h + 2};
    }
    layout.help = {0, 2 * h + 2, clientWidth, clientHeight};
    return layout;
}

} // namespace Dededid
