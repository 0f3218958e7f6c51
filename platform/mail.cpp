#include "platform/mail.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/io/file.h"
#include "platform/io/paths.h"
#include "platform/shell.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

constexpr auto kKeepCopies = std::chrono::hours(24 * 7);

// The user's cache folder; empty without HOME (or XDG_CACHE_HOME).
std::string CacheDirectory() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') return cache;
  const char* home = std::getenv("HOME");
  return home && home[0] == '/' ? std::string(home) + "/.cache" : std::string();
}

// Each missing folder of the chain made for the user alone.
void MakeFolders(const fs::path& dir) {
  fs::path made;
  for (const auto& part : dir) {
    made /= part;
    ::mkdir(made.c_str(), kPrivateFolderMode);
  }
}

// A copy made afresh for the user alone, never through a link.
bool CopyPrivately(const std::string& from, const std::string& to) {
  const WholeFile source = ReadWholeFile(from, INT64_MAX);
  if (!source.ok()) return false;
  const int fd = CreatePrivateFile(to);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < source.bytes.size();) {
    const ssize_t n = ::write(fd, source.bytes.data() + done, source.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  return ok;
}

// Folders of earlier mails the composer has long read.
void RemoveOldCopies(const fs::path& dir) {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code timeError;
    const auto written = fs::last_write_time(it->path(), timeError);
    if (!timeError && it->is_directory(timeError) && now - written > kKeepCopies)
      fs::remove_all(it->path(), timeError);
  }
}

bool ValidName(const std::string& name) {
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos && name != "." &&
         name != "..";
}

}  // namespace

bool MailComposerAvailable() {
  return !FindOnPath("xdg-email").empty();
}

std::string MailCopyDirectory() {
  const std::string cache = CacheDirectory();
  // Without a home of the user's own, the copies stay in the process's
  // private folder: a shared one holds a folder of that name for whoever
  // makes it first.
  if (cache.empty()) return PrivateTemporaryDirectory();
  const fs::path dir = fs::path(cache) / "trelmoskar" / "mail";
  MakeFolders(dir);
  // An older folder of the user's own that others may enter is closed.
  struct stat st {};
  if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
      (st.st_mode & 077) != 0 && ::chmod(dir.c_str(), kPrivateFolderMode) != 0)
    return std::string();
  return IsPrivateFolder(dir.string()) ? dir.string() : std::string();
}

MailHandOver SendFilesByMail(const std::vector<MailAttachment>& files, int waitMs) {
  MailHandOver result;
  for (const auto& f : files) {
    const std::string name = f.name.empty() ? fs::path(f.path).filename().string() : f.name;
    if (!ValidName(name) || name.empty()) {
      result.status = MailHandOver::Status::BadName;
      result.detail = name;
      return result;
    }
  }
  const std::string own = MailCopyDirectory();
  if (own.empty()) {
    // No folder of the user's own: nothing is copied anywhere.
    result.status = MailHandOver::Status::Unreadable;
    result.detail = CacheDirectory();
    return result;
  }
  const fs::path base = own;
  RemoveOldCopies(base);
  std::string pattern = (base / "XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    result.status = MailHandOver::Status::Unreadable;
    result.detail = base.string();
    return result;
  }
  // Each file in a numbered folder of its own, so equal names never meet.
  std::vector<std::string> args;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& f = files[i];
    const fs::path folder = fs::path(pattern) / std::to_string(i + 1);
    const fs::path copy = folder / (f.name.empty() ? fs::path(f.path).filename().string() : f.name);
    if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 || !CopyPrivately(f.path, copy.string())) {
      std::error_code ignored;
      fs::remove_all(pattern, ignored);
      result.status = MailHandOver::Status::Unreadable;
      result.detail = f.path;
      return result;
    }
    args.push_back("--attach");
    args.push_back(copy.string());
  }
  const int code = RunAndWait("xdg-email", args, waitMs);
  result.exitCode = code;
  if (code == kNotStarted)
    result.status = MailHandOver::Status::NotStarted;
  else if (code == 0 || code == kStillRunning)
    result.status = MailHandOver::Status::Handed;
  else
    result.status = MailHandOver::Status::Failed;
  return result;
}

}  // namespace plat
