#pragma once
// The import table of the running program: where its calls into system
// libraries go. For tests and benchmark builds that put a stand-in or a
// counting wrapper in place of a system function without the code that calls
// it knowing. Windows only.

namespace TestSupport {

// Replaces every entry of the program's import table that holds from by to;
// answers how many it replaced.
int ReplaceImports(void* from, void* to);

} // namespace TestSupport
