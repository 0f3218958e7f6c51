#include "output/tpdir3.h"

namespace output {

bool IsAllowedTypedName(std::string_view name, bool longNames) {
  for (char c : name) {
    const bool plain = c == ' ' || c == '$' || c == '*' || c == '-' || c == '/' || (c >= '0' && c <= '9') ||
                       c == '?' || (c >= 'A' && c <= 'Z') || c == '_' || c == '~';
    const bool longOnly = c == '.' || c == ':' || c == '\\';
    if (!plain && !(longNames && longOnly)) return false;
  }
  return true;
}

}  // namespace output
