// The Windows Installer package as an administrator deploys it: msiexec
// installs, upgrades and removes it silently in the test session's Wine
// prefix, and the installed Glimra is started from its Start-menu shortcut.
// The packages lie where the build put them (GLIMRA_PACKAGES, relative to
// this program's folder).
#include "hooklib/ReservedKey.h"
#include "tests/GlimraDriver.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>
// After windows.h:
#include <msi.h>
#include <objbase.h>
#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

constexpr wchar_t kAccessibilityKey[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Accessibility\\ATs\\Glimra";
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr wchar_t kVersion[] = L"" GLIMRA_VERSION;

// Each byte becomes one wchar_t without decoding, so the text has to be ASCII.
std::wstring Widen(const char* text) {
    return std::wstring(text, text + strlen(text));
}

// The last backslash is kept, so callers append a relative path directly: C:\t\a.exe gives C:\t\.
std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The build's packages: the one of this version, an older version, and the
// same version built once more (so with another product code).
std::wstring Package(const wchar_t* name) {
    std::wstring relative = Widen(GLIMRA_PACKAGES);
    std::replace(relative.begin(), relative.end(), L'/', L'\\');
    return ProgramFolder() + relative + L"\\" + name;
}
const std::wstring kCurrent = Package(L"Glimra-" GLIMRA_VERSION L"-win32.msi");
const std::wstring kOlder = Package(L"tests\\Glimra-0.9.0-win32.msi");
const std::wstring kRebuilt = Package(L"tests\\Glimra-" GLIMRA_VERSION L"-rebuilt-win32.msi");

// A 32-bit process runs under WOW64 exactly when Windows is 64-bit, so the answer holds only while
// this test is built as a 32-bit program.
bool Is64BitWindows() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// True for folders as well as files; ExpectNothingLeft relies on that for the install folder.
bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// msiexec's exit code, or STILL_ACTIVE when it did not end in two minutes.
DWORD Msiexec(const std::wstring& arguments) {
    // /qn turns the installer's user interface off, so no dialog can wait for an answer. The
    // string is not const because CreateProcessW may write into the command line it is given.
    std::wstring commandLine = L"msiexec.exe " + arguments + L" /qn";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        // The failure is recorded here as well as answered: the refused downgrade expects a
        // non-zero code and would otherwise take this one for a refusal.
        ADD_FAILURE() << "cannot start msiexec: error " << GetLastError();
        return DWORD(-1);
    }
    CloseHandle(info.hThread);
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(info.hProcess, 120000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(info.hProcess, &code);
    } else {
        // The exit code is not read after this, so a timeout stays STILL_ACTIVE and is not
        // mistaken for msiexec's own result.
        TerminateProcess(info.hProcess, 1);
    }
    CloseHandle(info.hProcess);
    return code;
}

DWORD Install(const std::wstring& package) {
    return Msiexec(L"/i \"" + package + L"\"");
}

// The 32-bit Program Files folder (this test is a 32-bit program), where
// the package installs.
std::wstring InstallFolder() {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, path);
    // Callers append file names to the trailing backslash, and the InstallLocation comparison
    // expects it too.
    return std::wstring(path) + L"\\Glimra\\";
}

// Searches the folder and everything below it, comparing names without regard to case, and appends
// to what found already holds. A folder that cannot be listed adds nothing.
void FindFiles(const std::wstring& folder, const wchar_t* name, std::vector<std::wstring>& found) {
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring entryName = entry.cFileName;
        // These two entries lead back to the folder itself and its parent, so following them would
        // search the same folders again and again. In this loop continue still runs FindNextFileW,
        // which moves on to the next entry.
        if (entryName == L"." || entryName == L"..") {
            continue;
        }
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            FindFiles(folder + L"\\" + entryName, name, found);
        } else if (_wcsicmp(entryName.c_str(), name) == 0) {
            found.push_back(folder + L"\\" + entryName);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

// Every Glimra shortcut of the Start menu, the user's and the common one.
std::vector<std::wstring> StartMenuShortcuts() {
    std::vector<std::wstring> found;
    // Looking in both places lets a count of one also rule out a second shortcut in the other
    // menu.
    for (int folder : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) {
        wchar_t path[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path))) {
            FindFiles(path, L"Glimra.lnk", found);
        }
    }
    return found;
}

// Reads the path stored in the link file. COM has to be initialised on this thread, which the
// fixture's SetUp does. Any failure answers an empty string, which then fails the caller's
// comparison with the installed program.
std::wstring ShortcutTarget(const std::wstring& shortcut) {
    std::wstring target;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
        return target;
    }
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t path[MAX_PATH] = {};
        if (SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ)) &&
            SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0))) {
            target = path;
        }
        file->Release();
    }
    link->Release();
    return target;
}

// The type tells which member was filled: text for REG_SZ and REG_EXPAND_SZ (whose variables stay
// unexpanded), number for REG_DWORD. For other types both keep their defaults.
struct RegistryValue {
    DWORD type = REG_NONE;
    std::wstring text;
    DWORD number = 0;
};

// A value under HKEY_LOCAL_MACHINE in one view of the registry
// (KEY_WOW64_64KEY or KEY_WOW64_32KEY; 32-bit Windows has only one).
std::optional<RegistryValue> ReadValue(REGSAM view, const std::wstring& key, const wchar_t* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    RegistryValue value;
    BYTE data[4096] = {};
    // Registry strings may be stored without a terminator. Holding back one wchar_t of the zeroed
    // buffer means the text always ends: at most 4094 of the 4096 bytes are written. A longer
    // value makes the query fail and is answered as missing.
    DWORD size = sizeof(data) - sizeof(wchar_t);
    const LONG result = RegQueryValueExW(opened, name, nullptr, &value.type, data, &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) {
        return std::nullopt;
    }
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
        value.text = reinterpret_cast<const wchar_t*>(data);
    } else if (value.type == REG_DWORD) {
        memcpy(&value.number, data, sizeof(value.number));
    }
    return value;
}

bool KeyExists(REGSAM view, const wchar_t* key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | view, &opened) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(opened);
    return true;
}

// The key's path below HKEY_LOCAL_MACHINE, with the view it was found in: later reads of its
// values must use the same view, or on 64-bit Windows they could look in the other branch.
struct UninstallEntry {
    std::wstring key;
    REGSAM view;
};

// The uninstall entries (Apps & features) named Glimra, in both views.
std::vector<UninstallEntry> UninstallEntries() {
    std::vector<UninstallEntry> entries;
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY uninstall = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | view, &uninstall) !=
            ERROR_SUCCESS) {
            continue;
        }
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            // The call replaces length with the length of the name it found, so the buffer's size
            // has to be set again for each key. Key names have at most 255 characters, so 256
            // leaves room for the terminator.
            DWORD length = 256;
            if (RegEnumKeyExW(uninstall, index, name, &length, nullptr, nullptr, nullptr,
                              nullptr) != ERROR_SUCCESS) {
                break;
            }
            const std::wstring key = std::wstring(kUninstallKey) + L"\\" + name;
            const auto displayName = ReadValue(view, key, L"DisplayName");
            const bool seen =
                std::any_of(entries.begin(), entries.end(), [&](const UninstallEntry& entry) {
                    return _wcsicmp(entry.key.c_str(), key.c_str()) == 0;
                });
            // On 32-bit Windows both views are one.
            if (displayName && displayName->text == L"Glimra" && !seen) {
                entries.push_back({key, view});
            }
        }
        RegCloseKey(uninstall);
    }
    return entries;
}

// Windows Installer names a product's uninstall key after its product code, so the part after the
// last backslash is what msiexec /x and MsiGetProductInfoW take.
std::wstring ProductCode(const UninstallEntry& entry) {
    return entry.key.substr(entry.key.find_last_of(L'\\') + 1);
}

// Removes whatever Glimra installation an earlier run left behind.
void RemoveEveryInstallation() {
    // The list is complete before the first removal, so the enumeration is not disturbed by keys
    // that vanish. Exit codes are ignored because the second enumeration below decides whether the
    // removal worked.
    for (const UninstallEntry& entry : UninstallEntries()) {
        Msiexec(L"/x " + ProductCode(entry));
    }
    ASSERT_TRUE(UninstallEntries().empty()) << "a Glimra installation cannot be removed";
}

// The registry view Windows' accessibility settings read: the 64-bit one on
// 64-bit Windows.
constexpr REGSAM kSettingsView = KEY_WOW64_64KEY;

// Compares the registration with a table of expected values. The type of a row picks the column
// that counts: text for REG_SZ, number for REG_DWORD; the other column is only a filler.
void ExpectRegisteredAsAssistiveTechnology() {
    struct Expected {
        const wchar_t* name;
        DWORD type;
        std::wstring text;
        DWORD number;
    };
    const Expected table[] = {
        {L"ApplicationName", REG_SZ, L"Glimra", 0},
        {L"ATExe", REG_SZ, L"Glimra.exe", 0},
        {L"Profile", REG_SZ,
         L"<HCIModel><Accommodation type=\"mild vision\" /><Accommodation type=\"severe vision\" "
         L"/></HCIModel>",
         0},
        {L"SimpleProfile", REG_SZ, L"magnifier", 0},
        {L"StartExe", REG_SZ, InstallFolder() + L"Glimra.exe", 0},
        {L"StartParams", REG_SZ, L"", 0},
        {L"SecureDesktopAccommodation", REG_SZ, L"none", 0},
        {L"PassiveAutoStartBehavior", REG_DWORD, L"", 1},
        {L"TerminateOnDesktopSwitch", REG_DWORD, L"", 0},
    };
    for (const Expected& expected : table) {
        const auto value = ReadValue(kSettingsView, kAccessibilityKey, expected.name);
        // A missing value has to end this function, since the lines below dereference it.
        // PrintToString is used because a narrow stream does not print wide text as characters.
        ASSERT_TRUE(value.has_value()) << "no value " << testing::PrintToString(expected.name);
        EXPECT_EQ(value->type, expected.type) << testing::PrintToString(expected.name);
        if (expected.type == REG_SZ) {
            EXPECT_EQ(value->text, expected.text) << testing::PrintToString(expected.name);
        } else {
            EXPECT_EQ(value->number, expected.number) << testing::PrintToString(expected.name);
        }
    }
    // The settings show it; Microsoft asks for fewer than 512 characters.
    const auto description = ReadValue(kSettingsView, kAccessibilityKey, L"Description");
    ASSERT_TRUE(description.has_value());
    EXPECT_FALSE(description->text.empty());
    EXPECT_LT(description->text.size(), 512u);
    // On 32-bit Windows both views are the same key, so the check below would find the proper
    // registration and fail.
    if (Is64BitWindows()) {
        EXPECT_FALSE(KeyExists(KEY_WOW64_32KEY, kAccessibilityKey))
            << "the registration is also in the 32-bit view, where the settings do not look";
    }
}

// Checks the whole visible state of one installation: a single uninstall entry, its version, the
// files, one shortcut and the registration. Both tests use it, so an upgrade has to leave the same
// state as a first installation.
void ExpectInstalledAs(const wchar_t* version) {
    const std::vector<UninstallEntry> entries = UninstallEntries();
    // Must stop here on any other count, because entries[0] is read next.
    ASSERT_EQ(entries.size(), 1u);
    const UninstallEntry& entry = entries[0];
    const auto displayVersion = ReadValue(entry.view, entry.key, L"DisplayVersion");
    ASSERT_TRUE(displayVersion.has_value());
    EXPECT_EQ(displayVersion->text, version);
    for (const wchar_t* file : {L"Glimra.exe", L"Pellomarck.dll", L"README.txt"}) {
        EXPECT_TRUE(Exists(InstallFolder() + file)) << testing::PrintToString(file);
    }
    EXPECT_EQ(StartMenuShortcuts().size(), 1u);
    ExpectRegisteredAsAssistiveTechnology();
}

void ExpectNothingLeft() {
    EXPECT_TRUE(UninstallEntries().empty());
    // The folder itself has to be gone, so a stray file left in it fails the test too.
    EXPECT_FALSE(Exists(InstallFolder())) << testing::PrintToString(InstallFolder());
    EXPECT_TRUE(StartMenuShortcuts().empty());
    EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, kAccessibilityKey));
    EXPECT_FALSE(KeyExists(KEY_WOW64_32KEY, kAccessibilityKey));
}

// The text of a program's manifest resource.
std::string Manifest(const std::wstring& program) {
    // The program is mapped as data only, so none of its code runs. Any failure answers an empty
    // string, in which the caller's search for the uiAccess attribute then fails.
    std::string text;
    const HMODULE image = LoadLibraryExW(program.c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) {
        return text;
    }
    const HRSRC resource = FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST);
    if (resource != nullptr) {
        const HGLOBAL loaded = LoadResource(image, resource);
        const char* data = static_cast<const char*>(LockResource(loaded));
        if (data != nullptr) {
            // The resource has no terminator, so its length comes from SizeofResource. The copy
            // must be made before FreeLibrary unmaps the data.
            text.assign(data, SizeofResource(image, resource));
        }
    }
    FreeLibrary(image);
    return text;
}

// Whether a file begins as an icon file does (reserved 0, type 1).
bool IsIconFile(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    unsigned char header[4] = {};
    DWORD read = 0;
    ReadFile(file, header, sizeof(header), &read, nullptr);
    CloseHandle(file);
    // Both fields are 16-bit little-endian numbers, so type 1 is stored as the bytes 1, 0. The
    // read count rejects a file shorter than four bytes, whose missing bytes would still be zero.
    return read == 4 && header[0] == 0 && header[1] == 0 && header[2] == 1 && header[3] == 0;
}

// Whether a program file carries an Authenticode signature (the security
// directory of its PE header is not empty).
bool IsSigned(const std::wstring& program) {
    // Only the directory's size is looked at; the signature is not verified. A file that cannot be
    // read, or whose headers do not fit the buffer, counts as unsigned. The 32-bit header layout
    // is used, so the program has to be a 32-bit one.
    const HANDLE file = CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::vector<char> headers(4096);
    DWORD read = 0;
    ReadFile(file, headers.data(), DWORD(headers.size()), &read, nullptr);
    CloseHandle(file);
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS32 nt;
    if (read < sizeof(dos)) {
        return false;
    }
    memcpy(&dos, headers.data(), sizeof(dos));
    // The negative offset is ruled out before the cast to DWORD. With an offset of 128 and 248
    // bytes of headers, at least 376 bytes must have been read.
    if (dos.e_lfanew < 0 || DWORD(dos.e_lfanew) + sizeof(nt) > read) {
        return false;
    }
    memcpy(&nt, headers.data() + dos.e_lfanew, sizeof(nt));
    return nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].Size != 0;
}

// Opens a shortcut as the Start menu does, through the shell (which gives
// no process handle for a shortcut under Wine).
bool OpenThroughShell(const std::wstring& shortcut) {
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof(execute);
    execute.lpVerb = L"open";
    execute.lpFile = shortcut.c_str();
    execute.nShow = SW_SHOWNORMAL;
    // Success means only that the shell accepted the request; the caller still has to wait for the
    // window.
    return ShellExecuteExW(&execute) != FALSE;
}

// The main window of a running Glimra, shown once its start-up has finished;
// null when none came within timeoutMs.
HWND FindGlimraWindow(DWORD timeoutMs) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The loop tests its condition last, so a timeout of 0 still searches once, as
    // EndAnyGlimra needs.
    const DWORD start = GetTickCount();
    do {
        // Each search continues after the window found before, so another top-level window with
        // the same title does not hide the right one.
        for (HWND window = FindWindowExW(nullptr, nullptr, nullptr, L"Glimra"); window != nullptr;
             window = FindWindowExW(nullptr, window, nullptr, L"Glimra")) {
            if (GlimraDriver::HasClassPrefix(window, L"Orvex_GenericWndClass_Empty_") &&
                IsWindowVisible(window)) {
                return window;
            }
        }
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

// The rights cover what the callers do: reading the exit code and image path, ending the process
// and waiting for it. The caller closes the handle; it is null when the window has gone or the
// process may not be opened.
HANDLE ProcessOf(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE |
                           SYNCHRONIZE,
                       FALSE, processId);
}

// A Glimra that a failed test left running would hold the installed files
// (and this test's output) open.
void EndAnyGlimra() {
    // Loops because more than one may be running.
    while (const HWND window = FindGlimraWindow(0)) {
        const HANDLE process = ProcessOf(window);
        // Going on would find the same window for ever.
        if (process == nullptr) {
            return;
        }
        TerminateProcess(process, 255);
        // TerminateProcess returns before the process has ended; its files are released, and its
        // window disappears, only at the end.
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
}

class Package : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Exists(kCurrent)) << testing::PrintToString(kCurrent);
        // The run in a 64-bit prefix says so, lest it pass in a 32-bit one.
        if (GetEnvironmentVariableW(L"GLIMRA_EXPECT_64BIT_WINDOWS", nullptr, 0) != 0) {
            ASSERT_TRUE(Is64BitWindows()) << "this prefix is not one of 64-bit Windows";
        }
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        RemoveEveryInstallation();
    }
    // Runs after a failed assertion too, so the next test starts without a leftover installation.
    // Glimra is ended first because the removal has to delete its files, and COM is closed last.
    void TearDown() override {
        EndAnyGlimra();
        RemoveEveryInstallation();
        CoUninitialize();
    }
};

TEST_F(Package, InstallsStartsAndRemovesEverything) {
    ASSERT_EQ(Install(kCurrent), 0u);
    ExpectInstalledAs(kVersion);

    // A failed assertion inside ExpectInstalledAs returns only from that function, so the count is
    // checked again before entries[0] is used.
    const std::vector<UninstallEntry> entries = UninstallEntries();
    ASSERT_EQ(entries.size(), 1u);
    const auto publisher = ReadValue(entries[0].view, entries[0].key, L"Publisher");
    ASSERT_TRUE(publisher.has_value());
    EXPECT_EQ(publisher->text, L"Glimra Project");
    // Its icon, as Windows Installer keeps it for Apps & features.
    wchar_t icon[MAX_PATH] = {};
    DWORD iconLength = MAX_PATH;
    ASSERT_EQ(MsiGetProductInfoW(ProductCode(entries[0]).c_str(), INSTALLPROPERTY_PRODUCTICON, icon,
                                 &iconLength),
              DWORD(ERROR_SUCCESS));
    EXPECT_TRUE(IsIconFile(icon)) << testing::PrintToString(std::wstring(icon));
    const auto location = ReadValue(entries[0].view, entries[0].key, L"InstallLocation");
    ASSERT_TRUE(location.has_value());
    EXPECT_EQ(_wcsicmp(location->text.c_str(), InstallFolder().c_str()), 0)
        << testing::PrintToString(location->text);

    // The installed program asks for UI access exactly when it is signed:
    // Windows does not start an unsigned one that asks.
    const std::wstring program = InstallFolder() + L"Glimra.exe";
    const std::string manifest = Manifest(program);
    // Both spellings are searched for: the right one must be there and the opposite one must not,
    // so a manifest holding both fails.
    const char* expected = IsSigned(program) ? "uiAccess=\"true\"" : "uiAccess=\"false\"";
    const char* other = IsSigned(program) ? "uiAccess=\"false\"" : "uiAccess=\"true\"";
    EXPECT_NE(manifest.find(expected), std::string::npos) << manifest;
    EXPECT_EQ(manifest.find(other), std::string::npos) << manifest;

    const std::vector<std::wstring> shortcuts = StartMenuShortcuts();
    ASSERT_EQ(shortcuts.size(), 1u);
    EXPECT_EQ(
        _wcsicmp(ShortcutTarget(shortcuts[0]).c_str(), (InstallFolder() + L"Glimra.exe").c_str()),
        0)
        << testing::PrintToString(ShortcutTarget(shortcuts[0]));

    // Started from the shortcut, the installed Glimra answers and quits with 0.
    ASSERT_TRUE(OpenThroughShell(shortcuts[0])) << "error " << GetLastError();
    const HWND window = FindGlimraWindow(20000);
    ASSERT_NE(window, nullptr) << "the installed Glimra showed no window";
    // The handle is opened while Glimra still runs, because it keeps the exit code readable after
    // the process has ended.
    const HANDLE process = ProcessOf(window);
    ASSERT_NE(process, nullptr) << "error " << GetLastError();
    wchar_t image[MAX_PATH] = {};
    // The window was found by title and class alone, so the image path shows that it belongs to
    // the installed program and not to another copy.
    GetModuleFileNameExW(process, nullptr, image, MAX_PATH);
    EXPECT_EQ(_wcsicmp(image, (InstallFolder() + L"Glimra.exe").c_str()), 0)
        << testing::PrintToString(std::wstring(image));
    EXPECT_TRUE(GlimraDriver::Sync(window));
    GlimraDriver::SendShortcut(window, Pellomarck::Back);
    // If the wait runs out, this value remains and fails the comparison with 0.
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process, 20000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process, &code);
    }
    CloseHandle(process);
    EXPECT_EQ(code, 0u);

    // Glimra has ended by now, so its files are no longer in use and the removal can delete them.
    ASSERT_EQ(Msiexec(L"/x \"" + kCurrent + L"\""), 0u);
    ExpectNothingLeft();
    // The path was read before the removal; ExpectNothingLeft does not look at the installer's
    // copy of the icon.
    EXPECT_FALSE(Exists(icon)) << testing::PrintToString(std::wstring(icon));
}

// Each step installs a package over what the one before left: one
// installation remains, of the version in the table.
TEST_F(Package, UpgradeLeavesOneInstallation) {
    // Checked first because msiexec also fails for a missing package, which an expected refusal
    // could not be told from.
    ASSERT_TRUE(Exists(kOlder)) << testing::PrintToString(kOlder);
    ASSERT_TRUE(Exists(kRebuilt)) << testing::PrintToString(kRebuilt);
    struct Step {
        const char* what;
        const std::wstring& package;
        bool succeeds;
        const wchar_t* installedVersion;
    };
    // The order matters, since each row depends on the state the one before left: 0.9.0 is
    // replaced by this version, then by the rebuilt package with its other product code, and the
    // final attempt to go back to 0.9.0 must fail.
    const Step steps[] = {
        {"older version", kOlder, true, L"0.9.0"},
        {"upgrade to this version", kCurrent, true, kVersion},
        {"the same version built again", kRebuilt, true, kVersion},
        {"downgrade (refused)", kOlder, false, kVersion},
    };
    for (const Step& step : steps) {
        // Failures inside ExpectInstalledAs report its own lines, so the trace names the step they
        // belong to.
        SCOPED_TRACE(step.what);
        const DWORD code = Install(step.package);
        if (step.succeeds) {
            EXPECT_EQ(code, 0u);
        } else {
            EXPECT_NE(code, 0u);
        }
        // After the refused downgrade this shows that the newer installation is still whole, not
        // merely that msiexec failed.
        ExpectInstalledAs(step.installedVersion);
    }
    const std::vector<UninstallEntry> entries = UninstallEntries();
    ASSERT_EQ(entries.size(), 1u);
    // Removed by the product code found in the registry: the rebuilt package is the one installed
    // now, and its code differs from that of kCurrent.
    ASSERT_EQ(Msiexec(L"/x " + ProductCode(entries[0])), 0u);
    ExpectNothingLeft();
}

} // namespace
