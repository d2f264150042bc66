/*
 * Formats the last system error as text and writes it to standard output as UTF-8. Both functions
 * read the error code before any other call can overwrite it and restore it at the end.
 */
#include "ui/ReportFailure.h"

#include "ui/UniqueHandle.h"

#include <cstdio>
#include <cwchar>
#include <windows.h>

namespace Orvex::GUI::Base {

void WriteOutput(const wchar_t* text) {
    const DWORD error = GetLastError();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the ending zero: "abc" gives 4, empty text 1 and a failed conversion 0.
    if (bytes > 1) {
        Core::UniqueLocalMemory buffer(LocalAlloc(LPTR, static_cast<SIZE_T>(bytes)));
        if (buffer) {
            auto* utf8 = static_cast<char*>(buffer.Get());
            WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, bytes, nullptr, nullptr);
            std::fputs(utf8, stdout);
            std::fflush(stdout);
        }
    }
    SetLastError(error);
}

void ReportFailure(const wchar_t* context, const wchar_t* operation) {
    const DWORD error = GetLastError();

    wchar_t* systemText = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer through this argument,
    // hence the cast. On failure systemText stays null and the line ends without a description.
    FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, error, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&systemText), 0, nullptr);
    Core::UniqueLocalMemory systemTextOwner(systemText);

    const wchar_t* contextText = context ? context : L"";
    const wchar_t* operationText = operation ? operation : L"";
    const wchar_t* messageText = systemText ? systemText : L"";
    // Room for the three texts, the fixed words and the error number.
    const size_t length = wcslen(contextText) + wcslen(operationText) + wcslen(messageText) + 40;
    Core::UniqueLocalMemory lineOwner(LocalAlloc(LPTR, length * sizeof(wchar_t)));
    if (lineOwner) {
        auto* line = static_cast<wchar_t*>(lineOwner.Get());
        _snwprintf(line, length - 1, L"[%ls]: %ls failed with error %d: %ls", contextText,
                   operationText, static_cast<int>(error), messageText);
        WriteOutput(line);
    }
    // The buffers are freed after this, but UniqueLocalMemory keeps the error code.
    SetLastError(error);
}

} // namespace Orvex::GUI::Base
