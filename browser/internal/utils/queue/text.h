// Lower-casing of racing-group names.
#pragma once

#include <string>
#include <string_view>

namespace queue {

// Each character through the simple Unicode lower-case mapping; bytes that
// are not UTF-8 stay as they are.
std::string lowerCase(std::string_view text);

}  // namespace queue
