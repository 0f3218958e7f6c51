#pragma once
// The file and directory choosers: the program's own file-pick dialog (a
// name entry, a list of a directory's files with type-ahead search and
// directory navigation, a list of subdirectories) and the open dialogs of
// the platform for documents and pictures.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace output {

// Whether every character of a typed (upper-cased) name is allowed: blank,
// $ * - / 0-9 ? A-Z _ ~, and with long names also . : and \.
bool IsAllowedTypedName(std::string_view upperName, bool longNames);

}  // namespace output
