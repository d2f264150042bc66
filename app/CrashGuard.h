#pragma once
// Puts back the system state the magnifier changed when the process dies of
// an unhandled exception: without it every system cursor would stay invisible
// for the rest of the user's session. Windows only.

namespace Dededid {

// Installs the process's unhandled-exception filter. When it runs it restores
// the system cursors and, once RecordScreenSaverFlag has been called, writes
// that flag back as the screen saver's, then hands the exception on to the
// filter that was there before. When there is none, or it passes, the process
// ends at once with the exception's code: no error dialog then waits for
// someone to answer it before the process is gone.
void InstallCrashGuard();
void RecordScreenSaverFlag(bool screenSaverWasActive);
// Removes the filter again and puts the previous one back.
void RemoveCrashGuard();

} // namespace Dededid
