// The binding's operating-system layer: libraries, files and memory queries.
#pragma once

#include "engine/names.h"
#include "support/string.h"

namespace bot::os {

// File name extension of a shared library, with its dot.
const char* library_extension();
// The separator of the paths the binding builds.
inline constexpr const char* kSeparator = "/";

// Loads a library; null with the system's text in error on failure.
void* load_library(const char* path, String& error);
void* library_symbol(void* handle, const char* name);
void release_library(void* handle);
bool file_accessible(const char* path);
// A loader handle of the module holding an address, taken with a reference
// of its own (released with release_library); null when none holds it.
void* pin_module(const void* address);
bool make_folder(const char* path);
// Whether a module of that name is loaded in the process (never loads it).
bool module_loaded(const char* name);
// The system library's own function of that name, not a stand-in another module put before it; imported (the
// address the caller's own import gives) when the system has none.
void* system_function(const char* name, void* imported);

// What the system says of the memory at an address.
enum class Memory { Unknown, Usable, Unusable };
Memory describe_memory(const void* address);

}  // namespace bot::os
