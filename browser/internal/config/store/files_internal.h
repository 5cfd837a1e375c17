// Pieces of the store shared between its own files; not for other packages.
#pragma once

#include <optional>
#include <string>

#include "internal/config/store/store.h"

namespace store {

// An operating-system error: "<op> <path>: <reason>"; IsNotExist knows it.
i18n::Error osError(std::string op, std::string path, int code);
// ReadFile without the lock, for callers that hold it already.
ReadResult readFileUnlocked(const std::string& path);
// unlink; the caller holds the store lock exclusively.
i18n::Error removeFileLocked(const std::string& path);
// The running executable's path with links resolved (unresolved when that
// fails); none when the system cannot tell.
std::optional<std::string> executablePath();
// The path separator of this system.
inline constexpr char kPathSeparator = '/';

}  // namespace store
