// Makes sure the common-controls library is initialised before the first
// control window is made: the first construction in the process calls
// InitCommonControlsEx, later ones do nothing (also when that call failed).
#pragma once

namespace Orvex::GUI::Control {

class CommonCtrlInit {
public:
    CommonCtrlInit();

    // How many times this process has called InitCommonControlsEx (0 or 1).
    static int InitialisationCount();
};

} // namespace Orvex::GUI::Control
