// The framework's report of a failed system call: one line on standard
// output, "[context]: operation failed with error N: system text".
#pragma once

namespace Orvex::GUI::Base {

// Reports GetLastError for the named operation; context may be null. The
// last-error value is the same afterwards.
void ReportFailure(const wchar_t* context, const wchar_t* operation);

// Writes wide text to standard output (UTF-8) and flushes it.
void WriteOutput(const wchar_t* text);

} // namespace Orvex::GUI::Base
