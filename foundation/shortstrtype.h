#pragma once
// The in-memory text of the system: a std::string holding code-page-437
// bytes, at most 255 of them where a short string is meant. Headers that only
// pass texts along include this; the string toolkit is in shortstr.h.

#include <string>

namespace foundation {

using ShortStr = std::string;

}  // namespace foundation
