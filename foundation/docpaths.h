#pragma once
// Document file names on disk: names resolve case-insensitively against
// what exists; a file that does not exist keeps the spelling given.

#include <string>

#include "foundation/shortstrtype.h"

namespace foundation {

// The path of an existing file whose components match case-insensitively,
// or the path as given when nothing matches.
ShortStr ResolveExistingPath(const ShortStr& path);
[[nodiscard]] bool DocumentFileExists(const ShortStr& path);
// The directory part (with its trailing separator) and the name part.
ShortStr DirectoryOf(const ShortStr& path);
ShortStr FileNameOf(const ShortStr& path);
// The file name without directory and extension.
ShortStr NameStem(const ShortStr& path);
// A name as the file system holds it (UTF-8, as the file chooser gives it)
// in the system's texts (code page 437), for captions and messages. A name
// that is no UTF-8 already is the system's own and stays as it is.
ShortStr FileNameText(const std::string& nativeName);

}  // namespace foundation
