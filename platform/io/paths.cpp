/*
 * Turns paths written with backslashes, drive letters or another letter case into names the host
 * file system holds, and builds file checks, directory creation and a recursive search on that.
 * HostPath changes only the spelling, with the profile's drive table; ResolvePath then consults
 * the disk one component at a time. The file checks, CreateDirectories and FindFileBelow go
 * through ResolvePath, while IsPrivateFolder takes its path as it stands.
 */
#include "platform/io/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/io/codepage.h"
#include "platform/io/file.h"
#include "platform/io/filecalls.h"
#include "platform/io/profile.h"

namespace plat {

namespace {

bool SameFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && FoldAscii(a) == FoldAscii(b);
}

// lstat, so a link whose target is gone still counts as present and keeps its spelling.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name equals name without regard to case; the first
// in byte order when several do, so the choice does not depend on the disk.
std::string FindFolded(const std::string& dir, const std::string& name) {
  // An empty dir is the start of a relative path, hence ".". A directory that cannot be opened
  // gives the same empty result as one without a match.
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
  if (!d) return {};
  CountListing();
  std::vector<std::string> matches;
  while (const dirent* e = ::readdir(d.get())) {
    if (SameFolded(e->d_name, name)) matches.emplace_back(e->d_name);
  }
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The result ends in '/', so callers append to it directly; a drive without a mapping becomes "/".
// With the profile directory "/srv/app/", the mapping "data\.\x" gives "/srv/app/data/x/".
std::string DriveRoot(char letter) {
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
  const Profile& profile = InstallationProfile();
  std::string mapped = profile.get("Drives", std::string(1, upper), "");
  if (mapped.empty()) return "/";
  for (char& c : mapped) {
    if (c == '\\') c = '/';
  }
  if (mapped[0] != '/') mapped = profile.directory() + mapped;
  // "K=." maps onto the profile's directory itself: drop the "." components.
  std::string root;
  // The empty part before the leading '/' is what puts that slash into root. Only "." is dropped;
  // ".." stays for the system to resolve.
  for (std::size_t start = 0; start < mapped.size();) {
    const std::size_t slash = std::min(mapped.find('/', start), mapped.size());
    const std::string part = mapped.substr(start, slash - start);
    if (part != ".") root += part + "/";
    start = slash + 1;
  }
  return root;
}

}  // namespace

std::string WithTrailingSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string HostPath(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.size() >= 2 && p[1] == ':' && IsDriveLetter(p[0])) {
    // Leading slashes go because the root brings its own, so "K:data" and "K:\data" name the same
    // file.
    std::string rest = p.substr(2);
    while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    p = DriveRoot(p[0]) + rest;
  }
  return p;
}

std::string ResolvePath(std::string_view path) {
  const std::string host = HostPath(path);
  // The exact spelling wins over any folded match and costs no directory listing.
  if (host.empty() || Exists(host)) return host;
  const bool absolute = host[0] == '/';
  const bool trailingSlash = host.back() == '/';
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= host.size();) {
    const std::size_t slash = std::min(host.find('/', start), host.size());
    // Empty parts are skipped: "/srv//Data/" gives "srv" and "Data", and the two flags above
    // restore the outer slashes.
    if (slash > start) parts.push_back(host.substr(start, slash - start));
    start = slash + 1;
  }
  std::string result = absolute ? "/" : "";
  bool searching = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    // Each part is looked up below the corrected result so far, so a wrong case high in the path
    // does not hide what lies beneath.
    if (searching && part != "." && part != ".." && !Exists(result + part)) {
      const std::string found = FindFolded(result, part);
      if (found.empty()) {
        searching = false;  // the rest does not exist: keep the spelling given
      } else {
        part = found;
      }
    }
    result += part;
    if (i + 1 < parts.size() || trailingSlash) result += '/';
  }
  return result;
}

bool FileExists(std::string_view path) {
  struct stat st {};
  return ::stat(ResolvePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st {};
  return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectories(std::string_view path) {
  const std::string resolved = ResolvePath(path);
  if (resolved.empty()) return true;
  // Starting at 1 skips the root slash: "/srv/a/b" makes "/srv", "/srv/a", then the whole path
  // when find returns npos.
  for (std::size_t slash = resolved.find('/', 1);; slash = resolved.find('/', slash + 1)) {
    const std::string prefix = resolved.substr(0, slash);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), kSharedFolderMode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST is also what mkdir reports for a plain file of that name, so the end result is checked.
  return DirectoryExists(resolved);
}

std::string PrivateTemporaryDirectory() {
  // Made once per process; a failure is kept too, and later calls return the empty string again.
  // mkdtemp writes the chosen name into pattern.
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/trelmoskar-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return std::string();
    return pattern + "/";
  }();
  return folder;
}

bool IsPrivateFolder(const std::string& path) {
  // Without the closing '/', which would make lstat follow a link.
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // The mask refuses any right for group or others: 0700 passes, 0750 leaves 050 and fails.
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

namespace {

// dir must end in '/', since entry names are appended to it as they are.
void CollectBelow(const std::string& dir, const std::string& name, int depth,
                  std::vector<std::string>& found) {
  if (depth > 64) return;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return;
  CountListing();
  std::vector<std::string> subdirectories;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    const std::string path = dir + entry;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;  // lstat: a link is not followed
    if (S_ISDIR(st.st_mode)) {
      subdirectories.push_back(path + "/");
    } else if (S_ISREG(st.st_mode) && SameFolded(entry, name)) {
      found.push_back(path);
    }
  }
  // Closed before descending, so the search holds one directory open at a time, however deep it
  // goes.
  d.reset();
  for (const auto& sub : subdirectories) CollectBelow(sub, name, depth + 1, found);
}

}  // namespace

std::vector<std::string> FindFileBelow(const std::string& directory, const std::string& name) {
  std::vector<std::string> found;
  if (name.empty()) return found;
  // An empty directory stays empty here, opendir refuses it, and nothing is found.
  CollectBelow(WithTrailingSlash(ResolvePath(directory)), name, 0, found);
  // readdir promises no order; sorting makes the result repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace plat
