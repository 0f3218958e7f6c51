#include "platform/io/safefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/io/filecalls.h"
#include "platform/io/paths.h"
#include "platform/io/system.h"

namespace plat {

namespace {

constexpr int kMaxLinkHops = 40;
constexpr std::size_t kMaxHostTag = 32;
constexpr char kTemporaryMark[] = ".tmp";
// The byte the writer's lock covers; the file's data is never locked.
constexpr int64_t kGuardOffset = 0;
constexpr int64_t kGuardLength = 1;

std::string DirectoryOfPath(const std::string& path) {
  const auto cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

std::string NameOfPath(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

// The file a save replaces: the path itself, or the end of the chain of
// symbolic links it starts (a link that leads nowhere names the file to
// create). 0 or the errno of the failure.
int FollowLinks(const std::string& path, std::string& resolved) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      resolved = current;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      resolved = current;
      return 0;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    link.resize(static_cast<std::size_t>(n));
    current = link.front() == '/' ? link : DirectoryOfPath(current) + "/" + link;
  }
  return ELOOP;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct TemporaryName {
  long pid = 0;
  std::string host;  // empty in the names of older program versions
};

bool ValidHostTag(std::string_view host) {
  return !host.empty() && host.size() <= kMaxHostTag && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// ".<name>.tmp<pid>_<n>" with an optional "@<host>"; nothing for other names.
std::optional<TemporaryName> ParseTemporaryName(std::string_view name) {
  if (name.size() < 2 || name.front() != '.') return std::nullopt;
  TemporaryName parsed;
  if (const auto at = name.rfind('@'); at != std::string_view::npos && ValidHostTag(name.substr(at + 1))) {
    parsed.host = std::string(name.substr(at + 1));
    name = name.substr(0, at);
  }
  const auto underscore = name.rfind('_');
  if (underscore == std::string_view::npos || !AllDigits(name.substr(underscore + 1))) return std::nullopt;
  const auto mark = name.rfind(kTemporaryMark, underscore);
  if (mark == std::string_view::npos || mark < 2) return std::nullopt;
  const std::size_t pidAt = mark + std::char_traits<char>::length(kTemporaryMark);
  const std::string_view pid = name.substr(pidAt, underscore - pidAt);
  if (!AllDigits(pid) || pid.size() > 9) return std::nullopt;
  parsed.pid = std::stol(std::string(pid));
  return parsed;
}

// This host in the names of temporary files: letters, digits and '-' only.
std::string HostTag() {
  std::string tag;
  for (char c : plat::ComputerName()) {
    if (tag.size() == kMaxHostTag) break;
    tag += ValidHostTag(std::string_view(&c, 1)) ? c : '-';
  }
  return tag;
}

bool ProcessRuns(long pid) {
  if (pid <= 0) return false;  // never a process group
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

enum class WriterLock { Held, Free, Unknown };

WriterLock ProbeWriterLock(const std::string& path) {
  plat::File file;
  if (!file.open(path, plat::OpenMode::Read)) return WriterLock::Unknown;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kGuardOffset;
  probe.l_len = kGuardLength;
  // A test that takes nothing, so it needs no write access to the file.
  if (::fcntl(file.fd(), F_OFD_GETLK, &probe) != 0) return WriterLock::Unknown;
  return probe.l_type == F_UNLCK ? WriterLock::Free : WriterLock::Held;
}

// A temporary file is left behind when no writer holds its lock and its
// writer's process is gone: on this host the process is asked; for another
// host (or a name without one) only age tells, since a live writer locks
// its file the moment it creates it.
bool LeftBehind(const std::string& path, const TemporaryName& name, const std::string& ownHost) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const bool ownHostWriter = !name.host.empty() && name.host == ownHost;
  const bool writerGone = ownHostWriter && !ProcessRuns(name.pid);
  switch (ProbeWriterLock(path)) {
    case WriterLock::Held:
      return false;
    case WriterLock::Unknown:
      return writerGone;
    case WriterLock::Free:
      return writerGone || std::time(nullptr) - st.st_mtime > kForeignTemporaryFileAgeSeconds;
  }
  return false;
}

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::optional<DirectoryStamp> StampOf(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  return DirectoryStamp{st.st_dev, st.st_ino, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

// What this process knows of the directories it swept: a directory left
// without any temporary file, and changed since only by this process's own
// saves, cannot hold a stale one, and a save into it need not list it. A
// temporary file that stayed (its writer lived, or it was not old enough)
// may be stale at the next save, and any other change may have brought one.
class SweptDirectories {
 public:
  static SweptDirectories& Get() {
    static SweptDirectories swept;
    return swept;
  }
  // The directory's stamp when it is known to hold no temporary file and
  // has not changed since; nothing when it is to be swept.
  std::optional<DirectoryStamp> CleanAndUnchanged(const std::string& dir) {
    const std::lock_guard lock(mutex_);
    const auto known = clean_.find(dir);
    if (known == clean_.end()) return std::nullopt;
    const auto stamp = StampOf(dir);
    if (!stamp || !(*stamp == known->second)) return std::nullopt;
    return stamp;
  }
  // The stamp recorded by the last sweep when it left the directory clean.
  std::optional<DirectoryStamp> Recorded(const std::string& dir) {
    const std::lock_guard lock(mutex_);
    const auto known = clean_.find(dir);
    if (known == clean_.end()) return std::nullopt;
    return known->second;
  }
  // The stamp taken before a sweep that left no temporary file, or nothing.
  void Swept(const std::string& dir, const std::optional<DirectoryStamp>& cleanBefore) {
    const std::lock_guard lock(mutex_);
    if (cleanBefore)
      clean_.insert_or_assign(dir, *cleanBefore);
    else
      clean_.erase(dir);
  }
  // A save of this process that began with the directory clean has made
  // its changes: the stamp after them stands for the same clean state.
  void SavedInto(const std::string& dir, const std::optional<DirectoryStamp>& before) {
    const std::lock_guard lock(mutex_);
    const auto known = clean_.find(dir);
    if (known == clean_.end() || !before || !(*before == known->second)) return;
    if (const auto after = StampOf(dir))
      known->second = *after;
    else
      clean_.erase(known);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, DirectoryStamp> clean_;
};

// The sweep of RemoveStaleTemporaryFiles on a resolved directory.
int SweepDirectory(const std::string& dir) {
  const auto before = StampOf(dir);
  const std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.c_str()), ::closedir);
  if (!handle) {
    SweptDirectories::Get().Swept(dir, std::nullopt);
    return 0;
  }
  CountListing();
  const std::string ownHost = HostTag();
  const std::string prefix = dir.back() == '/' ? dir : dir + "/";
  int removed = 0;
  bool kept = false;
  while (const dirent* entry = ::readdir(handle.get())) {
    const auto name = ParseTemporaryName(entry->d_name);
    if (!name) continue;
    const std::string path = prefix + entry->d_name;
    if (LeftBehind(path, *name, ownHost) && ::unlink(path.c_str()) == 0)
      ++removed;
    else
      kept = true;
  }
  // After removals the next save sweeps once more: a stamp taken now could
  // hide another's change made while this sweep ran.
  SweptDirectories::Get().Swept(dir, kept || removed > 0 ? std::nullopt : before);
  return removed;
}

}  // namespace

int RemoveStaleTemporaryFiles(const std::string& directory) {
  std::string dir = plat::ResolvePath(directory.empty() ? "." : directory);
  // Named as a save names it, without a closing '/'.
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return SweepDirectory(dir);
}

AtomicFileWriter::AtomicFileWriter(std::string targetPath, LinkHandling links)
    : targetPath_(std::move(targetPath)), links_(links) {}

AtomicFileWriter::~AtomicFileWriter() {
  if (committed_ || temporaryPath_.empty()) return;
  file_.release();
  ::unlink(temporaryPath_.c_str());
  guard_.release();
}

bool AtomicFileWriter::Fail(int dosCode) {
  ioCode_ = dosCode != 0 ? dosCode : 100;
  return false;
}

// The replaced file's mode, and its owner and group as far as this process
// may give them away; a system that refuses keeps the new file's own.
void AtomicFileWriter::TakeOverAttributes() {
  struct stat st {};
  if (::stat(replacedPath_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (::fchown(file_.fd(), st.st_uid, st.st_gid) != 0 &&
      ::fchown(file_.fd(), static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Neither owner nor group may be given away: the new file keeps its own.
  }
  // After the owner: a change of owner clears the set-id bits.
  if (::fchmod(file_.fd(), st.st_mode & 07777) != 0) {
    // A file system without modes keeps its own.
  }
}

bool AtomicFileWriter::Open() {
  if (links_ == LinkHandling::Refuse) {
    replacedPath_ = plat::ResolvePath(targetPath_);
    struct stat st {};
    if (::lstat(replacedPath_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      nameRefused_ = true;
      return Fail(5);  // access denied
    }
  } else if (const int err = FollowLinks(plat::ResolvePath(targetPath_), replacedPath_); err != 0) {
    return Fail(plat::DosIoCode(err));
  }
  const std::string directory = DirectoryOfPath(replacedPath_);
  // A directory known to hold no temporary file, and changed since by
  // nothing but this process's saves, is not listed again.
  auto& swept = SweptDirectories::Get();
  cleanDirectory_ = swept.CleanAndUnchanged(directory);
  if (!cleanDirectory_) {
    SweepDirectory(directory);
    cleanDirectory_ = swept.Recorded(directory);
  }
  const std::string host = HostTag();
  const std::string base =
      directory + "/." + NameOfPath(replacedPath_) + kTemporaryMark + std::to_string(::getpid()) + "_";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = base + std::to_string(attempt) + (host.empty() ? "" : "@" + host);
    // The name is made in the directory found above: nothing to search.
    if (!file_.createOrOpenExisting(candidate, PathLookup::OnDisk)) return Fail(file_.dosError());
    if (file_.created()) {
      temporaryPath_ = candidate;
      // A file system without locks leaves the file to the process test.
      if (guard_.open(candidate, plat::OpenMode::Read))
        (void)plat::TryLockRegion(guard_, kGuardOffset, kGuardLength, plat::LockKind::Shared);
      if (links_ == LinkHandling::Follow) TakeOverAttributes();
      return true;
    }
    file_.release();  // another writer's file, opened only to learn that
  }
  return Fail(5);
}

bool AtomicFileWriter::WriteAt(int64_t offset, const void* data, std::size_t size) {
  if (ioCode_ != 0) return false;
  if (!file_.writeAt(offset, data, size)) return Fail(file_.dosError());
  end_ = std::max<int64_t>(end_, offset + static_cast<int64_t>(size));
  return true;
}

bool AtomicFileWriter::Append(const void* data, std::size_t size) {
  return WriteAt(end_, data, size);
}

bool AtomicFileWriter::Commit() {
  if (ioCode_ != 0) return false;
  if (!file_.flush()) return Fail(file_.dosError());
  if (!file_.close()) return Fail(file_.dosError());
  // The guard keeps the lock up to the rename, so no cleaner takes the
  // finished file for a dead writer's.
  if (::rename(temporaryPath_.c_str(), replacedPath_.c_str()) != 0) return Fail(plat::DosIoCode(errno));
  committed_ = true;
  guard_.release();
  const std::string directory = DirectoryOfPath(replacedPath_);
  if (const int err = SyncDirectory(directory); err != 0) return Fail(plat::DosIoCode(err));
  SweptDirectories::Get().SavedInto(directory, cleanDirectory_);
  return true;
}

}  // namespace plat
