// Names for the return addresses of a stack, as a failure log prints them.
#pragma once

#include <string>

namespace utils {

// One line per address, innermost first: "file(function+0xoff) [0xaddr]".
// The function comes from the dynamic symbol table, else from the object
// file's full symbol table, which also holds what the dynamic one leaves
// out: functions of a file of their own and the compiler's copies of a
// function (".constprop", ".cold"). Without either, "file(+0xoff) [0xaddr]"
// with the offset in the file's mapping.
std::string StackLines(void* const* pc, int n);

// A symbol's or type's name as written in the source; the name itself when
// it is none the compiler made.
std::string Demangle(const char* name);

}  // namespace utils
