/*
 * Replaces a file as a whole, so that a reader finds either the old content or the complete new
 * one. Open creates a temporary file beside the target, WriteAt and Append fill it, and Commit
 * flushes it and renames it over the target. The first failure is kept in ioCode_ and blocks later
 * writes and the commit. Without a commit the destructor removes the temporary file.
 */
#include "documents/safefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace documents {

namespace {

std::string DirectoryOfPath(const std::string& path) {
  const auto cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// Flushes the directory entry of a rename to disk.
int SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return result == EINVAL ? 0 : result;  // file systems without directory sync
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string targetPath) : targetPath_(std::move(targetPath)) {}

AtomicFileWriter::~AtomicFileWriter() {
  if (committed_ || temporaryPath_.empty()) return;
  file_.close();
  ::unlink(temporaryPath_.c_str());
}

bool AtomicFileWriter::Fail(int dosCode) {
  // A failure without a code becomes 100, because a zero in ioCode_ would let later calls go on.
  ioCode_ = dosCode != 0 ? dosCode : 100;
  return false;
}

bool AtomicFileWriter::Open() {
  // The temporary file shares the target's directory because a rename cannot cross file systems.
  // For "/x/a.dat" and process 123 the first name is "/x/.a.dat.tmp123_0".
  const std::string base = DirectoryOfPath(targetPath_) + "/." +
                           targetPath_.substr(targetPath_.find_last_of('/') + 1) + ".tmp" +
                           std::to_string(::getpid()) + "_";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = base + std::to_string(attempt);
    if (!file_.createOrOpenExisting(candidate)) return Fail(file_.dosError());
    // A file that already existed is not this writer's: it is closed unchanged and the next number
    // is tried.
    if (file_.created()) {
      temporaryPath_ = candidate;
      return true;
    }
    file_.close();
  }
  return Fail(5);
}

bool AtomicFileWriter::WriteAt(int64_t offset, const void* data, std::size_t size) {
  if (ioCode_ != 0) return false;
  if (!file_.writeAt(offset, data, size)) return Fail(file_.dosError());
  // Rewriting earlier bytes leaves the append position alone: after 100 bytes, ten bytes written
  // at offset 0 keep end_ at 100.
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
  if (::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) return Fail(plat::DosIoCode(errno));
  // Set before the directory sync: the target is already replaced by then, even if the sync fails
  // and Commit returns false.
  committed_ = true;
  if (const int err = SyncDirectory(DirectoryOfPath(targetPath_)); err != 0)
    return Fail(plat::DosIoCode(err));
  return true;
}

}  // namespace documents
