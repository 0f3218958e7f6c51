/*
 * Finds files whose stored spelling differs in case or separator from the path asked for, and
 * splits paths into directory, name and stem. A path that exists as given is used untouched;
 * otherwise it is rebuilt part by part against the directories on disk. The splitting functions
 * work on the text alone and accept both slash and backslash.
 */
#include "documents/docpaths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <vector>

namespace documents {

namespace {

bool Exists(const ShortStr& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The entry of `directory` equal to `name` ignoring ASCII case, or empty.
ShortStr MatchInDirectory(const ShortStr& directory, const ShortStr& name) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return {};
  ShortStr found;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

ShortStr ResolveExistingPath(const ShortStr& path) {
  if (path.empty() || Exists(path)) return path;
  std::vector<ShortStr> parts;
  ShortStr part;
  for (char c : path) {
    if (IsSeparator(c)) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  ShortStr resolved;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    ShortStr candidate = resolved + parts[k];
    // An exact match wins over a case-insensitive one. An empty part, from a leading or doubled
    // separator, is not looked up, so "/Docs" starts from "/".
    if (!parts[k].empty() && !Exists(candidate)) {
      const ShortStr match = MatchInDirectory(resolved, parts[k]);
      // One unmatched part gives back the caller's spelling whole, never a half-resolved path.
      if (match.empty()) return path;
      candidate = resolved + match;
    }
    resolved = candidate + (k + 1 < parts.size() ? "/" : "");
  }
  return resolved;
}

bool DocumentFileExists(const ShortStr& path) {
  struct stat st {};
  return ::stat(ResolveExistingPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ShortStr DirectoryOf(const ShortStr& path) {
  // The separator stays with the directory, so "a/b.txt" gives "a/" here and "b.txt" from
  // FileNameOf.
  const auto cut = path.find_last_of("/\\");
  return cut == ShortStr::npos ? ShortStr() : path.substr(0, cut + 1);
}

ShortStr FileNameOf(const ShortStr& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == ShortStr::npos ? path : path.substr(cut + 1);
}

ShortStr NameStem(const ShortStr& path) {
  const ShortStr name = FileNameOf(path);
  // Only the last dot counts: "a.b.txt" gives "a.b".
  const auto dot = name.find_last_of('.');
  return dot == ShortStr::npos ? name : name.substr(0, dot);
}

}  // namespace documents
