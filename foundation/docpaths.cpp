#include "foundation/docpaths.h"

#include <algorithm>

#include "foundation/shortstr.h"
#include "platform/io/codepage.h"
#include "platform/io/paths.h"

namespace foundation {

ShortStr ResolveExistingPath(const ShortStr& path) {
  return path.empty() ? path : plat::ResolvePath(path);
}

bool DocumentFileExists(const ShortStr& path) {
  return !path.empty() && plat::FileExists(path);  // resolves the name itself
}

ShortStr DirectoryOf(const ShortStr& path) {
  ShortStr directory, name, extension;
  foundation::SplitPath(path, directory, name, extension);
  return directory;
}

ShortStr FileNameOf(const ShortStr& path) {
  return path.substr(DirectoryOf(path).size());
}

ShortStr NameStem(const ShortStr& path) {
  ShortStr directory, name, extension;
  foundation::SplitPath(path, directory, name, extension);
  return name;
}

ShortStr FileNameText(const std::string& nativeName) {
  // Malformed bytes decode as U+FFFD; a replacement character written as
  // such in the name does too, and is no sign of another code page.
  const std::u32string decoded = plat::DecodeUtf8(nativeName);
  std::ptrdiff_t written = 0;
  for (std::size_t at = nativeName.find("\xEF\xBF\xBD"); at != std::string::npos;
       at = nativeName.find("\xEF\xBF\xBD", at + 3))
    ++written;
  const bool utf8 = std::count(decoded.begin(), decoded.end(), U'\uFFFD') == written;
  return utf8 ? AnsiToOemStr(plat::Utf8ToCp1252(nativeName)) : ShortStr(nativeName);
}

}  // namespace foundation
