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
// Marks the file at path as one that exists but could not be read (code is
// the read's errno): WriteFileAtomic refuses to replace it until code 0
// clears the mark. Takes the store lock.
void keepUnread(const std::string& path, int code);
// The errno of a read failure of err, or 0.
int readErrorCode(const i18n::Error& err);
// The path separator of this system.
inline constexpr char kPathSeparator = '/';

}  // namespace store
