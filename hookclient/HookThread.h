#pragma once
// The thread that installs the hook library's hooks with the program's main
// window as target and then waits for messages, so the system can call the
// low-level hooks and the window-event callback on it the moment it needs
// to. Windows only.

#include "hookclient/PellomarckLoader.h"
#include "ui/BaseThread.h"

#include <windows.h>

namespace Dededid {

// What the hook thread needs from the object that starts it.
class HookThreadOwner {
public:
    // The window that receives the shortcut commands and owns the failure box.
    virtual HWND HookTargetWindow() const = 0;
    // Called once, on the hook thread, with the id of the library's
    // registered message (0 when the library is missing).
    virtual void SetRefreshMessage(UINT message) = 0;

protected:
    ~HookThreadOwner() = default;
};

class HookThread : public Orvex::Core::Thread::BaseThread {
public:
    // Loads the library (see PellomarckLoader) when the object is made.
    explicit HookThread(const wchar_t* libraryFileName = PellomarckLoader::kLibraryFileName);
    // Stops a thread that still runs before the library is unloaded.
    ~HookThread() override;

    // Starts the thread at once for the given owner. Takes the owner by its
    // interface so the stored pointer is the right subobject.
    bool Start(HookThreadOwner& owner) { return BaseThread::Start(&owner, 0); }

    const PellomarckLoader& Loader() const { return loader; }

protected:
    void OnStart() override;
    void OnStop() override;
    // Waits until a message arrives, the stop event is signalled or a second
    // has passed, then takes every message of the queue and drops it (WM_QUIT
    // included), and has the library install the low-level hooks again if
    // the system removed them. The hooks are called back while the messages
    // are taken.
    void Turn() override;

    // The wait of Turn: MsgWaitForMultipleObjectsEx with these arguments.
    // Tests replace it to watch the thread wait.
    virtual DWORD WaitForMessages(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD flags);

private:
    HookThreadOwner& Owner() const { return *static_cast<HookThreadOwner*>(owner); }

    PellomarckLoader loader;
};

// How often the hook thread looks whether its hooks are still installed.
inline constexpr DWORD kHookCheckMilliseconds = 1000;

extern const wchar_t kInstallFailedText[]; // "Unable to install hook!"
extern const wchar_t kFailureCaption[];    // "Glimra"

} // namespace Dededid
