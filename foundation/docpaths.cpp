#include "foundation/docpaths.h"

#include "foundation/shortstr.h"
#include "platform/paths.h"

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

}  // namespace foundation
