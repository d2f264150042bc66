// The two message pumps of the window thread.
#pragma once

namespace Orvex::Core::Thread {

// Runs the thread's message loop until WM_QUIT and returns the code given to
// PostQuitMessage. A failing GetMessageW is reported and ends the loop with -1.
int RunMessageLoop();

// Dispatches what is queued now and returns. A WM_QUIT found on the way is
// posted back, so the outer RunMessageLoop still ends with its code.
void DrainMessages();

} // namespace Orvex::Core::Thread
