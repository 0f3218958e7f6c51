#pragma once
// Document file names on disk: names resolve case-insensitively against
// what exists; a file that does not exist keeps the spelling given.

#include <string>

#include "foundation/shortstrtype.h"

namespace foundation {

// The path of an existing file whose components match case-insensitively,
// or the path as given when nothing matches.
ShortStr ResolveExistingPath(const ShortStr& path);
bool DocumentFileExists(const ShortStr& path);
// The directory part (with its trailing separator) and the name part.
ShortStr DirectoryOf(const ShortStr& path);
ShortStr FileNameOf(const ShortStr& path);
// The file name without directory and extension.
ShortStr NameStem(const ShortStr& path);

}  // namespace foundation
