/*
 * Does positioned file work on POSIX descriptors, from opening by path to reading, writing,
 * locking byte ranges and syncing, and counts the system calls made. A File call that changes the
 * file checks the descriptor, asks the tap and only then goes to the system, so a refusal by the
 * tap leaves the file untouched. Reads try the map first where one was made and fall back to
 * pread. Failures go through fail(), which keeps the errno for error(), while the free functions
 * hand it back through a pointer or as their result. The counters and the one Tap are shared by
 * the whole process.
 */
#include "platform/io/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/io/filecalls.h"
#include "platform/io/filetap.h"
#include "platform/io/iovecs.h"
#include "platform/io/paths.h"

namespace plat {

namespace {
// Relaxed order is enough, since these are totals that no other data is published through.
std::atomic<uint64_t> bytesRead{0};
std::atomic<uint64_t> readCalls{0}, writeCalls{0}, lockCalls{0}, syncCalls{0}, listings{0};
void CountRead(std::size_t n) {
  bytesRead.fetch_add(n, std::memory_order_relaxed);
}
void CountCall(std::atomic<uint64_t>& calls) {
  calls.fetch_add(1, std::memory_order_relaxed);
}

// Plain fields without a lock, so they have to be set while no other thread is using files.
struct Tap {
  FileTap tap = nullptr;
  void* context = nullptr;
  bool syncs = true;
  bool maps = true;
  uint64_t deviceShift = 0;
};
// Built at the first call, so that it can be used from the initialisers of static objects in other
// files.
Tap& tap() {
  static Tap t;
  return t;
}
// The tap's verdict on an event: 0 to go on, else the errno to fail with.
int Tapped(FileEvent::Kind kind, const std::string& path, int64_t offset, const void* data = nullptr,
           std::size_t size = 0) {
  const Tap& t = tap();
  return t.tap ? t.tap(FileEvent{kind, path, offset, data, size}, t.context) : 0;
}

// The tap's verdict on creating `path`, asked only while it does not exist.
int TappedCreate(const std::string& path) {
  // Without a tap the stat is skipped, so an ordinary run pays no extra system call. As stat
  // follows links, a link to nothing counts as not existing.
  struct stat st {};
  if (!tap().tap || ::stat(path.c_str(), &st) == 0) return 0;
  return Tapped(FileEvent::Kind::Create, path, 0);
}

}  // namespace

void SetFileTap(FileTap fileTap, void* context) {
  tap().tap = fileTap;
  tap().context = context;
}

void SetDiskSyncs(bool on) {
  tap().syncs = on;
}

bool DiskSyncs() {
  return tap().syncs;
}

// Looked at only when mapReads() makes a map; a file mapped already goes on reading from its map.
void SetFileMaps(bool on) {
  tap().maps = on;
}

// Added in both identity() and PathIdentity(), so an open file and its path still compare equal.
// Identities taken before a change of the shift do not match those taken after it.
void ShiftDeviceNumbers(uint64_t by) {
  tap().deviceShift = by;
}

uint64_t FileBytesRead() {
  return bytesRead.load(std::memory_order_relaxed);
}

// The counters are loaded one after another, so while other threads work the set need not belong
// to a single moment.
FileCallCounts FileCalls() {
  return {readCalls.load(std::memory_order_relaxed), writeCalls.load(std::memory_order_relaxed),
          lockCalls.load(std::memory_order_relaxed), syncCalls.load(std::memory_order_relaxed),
          listings.load(std::memory_order_relaxed)};
}

void CountListing() {
  CountCall(listings);
}

void CountLockCall() {
  CountCall(lockCalls);
}

void CountReadCall() {
  CountCall(readCalls);
}

void CountBytesRead(std::size_t n) {
  CountRead(n);
}

void CountWriteCall() {
  CountCall(writeCalls);
}

void CountSyncCall() {
  CountCall(syncCalls);
}

// Only asks the tap: nothing is written or counted, and the errno is returned without being
// recorded in f.
int TapWrite(const File& f, int64_t offset, const void* data, std::size_t size) {
  return Tapped(FileEvent::Kind::Write, f.path(), offset, data, size);
}

int TapSync(const File& f) {
  return Tapped(FileEvent::Kind::Sync, f.path(), 0);
}

// Several errno values share a code, so the way back is not unique: EAGAIN from a refused lock
// gives 5, just as EACCES does.
int DosIoCode(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
    case EISDIR:
      return 5;
    case EBADF:
      return 6;
    case ENOMEM:
      return 8;
    case EINVAL:
      return 10;
    case EXDEV:
      return 17;
    case ENOTEMPTY:
      return 16;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return 101;
    case EROFS:
      return 150;
    case ENXIO:
    case ENODEV:
      return 152;
    case EIO:
      return 100;
    default:
      return 100;
  }
}

File::~File() {
  release();
}

// Leaves error_, path_ and lastRead_ alone, so a caller can still ask what went wrong after giving
// the file up. With fd_ at -1 a second call, such as the destructor's, closes nothing.
void File::release() {
  view_.unmap();
  sizeAtOpen_ = -1;
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

// The source is left with fd_ at -1, so that only one of the two objects closes the descriptor.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      created_(other.created_),
      lastRead_(other.lastRead_),
      sizeAtOpen_(other.sizeAtOpen_),
      path_(std::move(other.path_)),
      view_(std::move(other.view_)) {}

File& File::operator=(File&& other) noexcept {
  // Without this check a move onto itself would close the file it is meant to keep.
  if (this != &other) {
    view_.unmap();
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    created_ = other.created_;
    lastRead_ = other.lastRead_;
    sizeAtOpen_ = other.sizeAtOpen_;
    path_ = std::move(other.path_);
    view_ = std::move(other.view_);
  }
  return *this;
}

bool File::fail(int err) {
  error_ = err;
  return false;
}

// The system reports ENOENT both for a missing file and for a missing directory on the way. For
// "/data/x/a.dat" the part up to the last slash, "/data/x/", is looked up; if it is not there the
// error becomes ENOTDIR, which DosIoCode turns into 3 instead of 2. A path without a slash keeps
// ENOENT.
bool File::failOpen(int err) {
  if (err == ENOENT) {
    const auto slash = path_.rfind('/');
    if (slash != std::string::npos && !DirectoryExists(path_.substr(0, slash + 1))) err = ENOTDIR;
  }
  return fail(err);
}

bool File::open(const std::string& path, OpenMode mode, PathLookup lookup) {
  release();  // a file opened anew gives up the one it held
  created_ = false;
  const int flags = (mode == OpenMode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  // Under the rules a path is opened as it is given first: a path that
  // names an existing file as it stands is what the rules resolve it to,
  // and so is found without a look of its own before the open. Only a path
  // not found so is resolved, its names searched for in other cases.
  path_ = lookup == PathLookup::OnDisk ? path : HostPath(path);
  fd_ = ::open(path_.c_str(), flags);
  if (fd_ < 0 && lookup == PathLookup::Rules && (errno == ENOENT || errno == ENOTDIR)) {
    // Kept here because ResolvePath may change errno before it is reported.
    const int asGiven = errno;
    std::string resolved = ResolvePath(path);
    // The same path would only fail again, so the first error stands and no second open is made.
    if (resolved == path_) return failOpen(asGiven);
    path_ = std::move(resolved);
    fd_ = ::open(path_.c_str(), flags);
  }
  if (fd_ < 0) return failOpen(errno);
  struct stat st {};
  const bool looked = ::fstat(fd_, &st) == 0;
  // The system lets a directory be opened for reading, so it has to be turned away here; opened
  // for writing it fails by itself with EISDIR. Both come out as DOS code 5.
  if (looked && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return fail(EACCES);
  }
  // A failed fstat does not fail the open; the size is then just unknown, -1.
  sizeAtOpen_ = looked ? static_cast<int64_t>(st.st_size) : -1;
  error_ = 0;
  return true;
}

bool File::create(const std::string& path) {
  release();
  path_ = ResolvePath(path);
  if (const int err = TappedCreate(path_)) return fail(err);
  // O_TRUNC empties an existing file as soon as the open succeeds. created() is true afterwards
  // even when the file was there before.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kSharedFileMode);
  if (fd_ < 0) return failOpen(errno);
  created_ = true;
  error_ = 0;
  return true;
}

bool File::createPrivate(const std::string& path) {
  release();
  path_ = path;
  if (const int err = TappedCreate(path_)) return fail(err);
  fd_ = CreatePrivateFile(path_, O_RDWR);
  if (fd_ < 0) return failOpen(errno);
  created_ = true;
  error_ = 0;
  return true;
}

void KeepNewFilesFromOthers() {
  // The umask can only be read by setting it, so it is zero for a moment and then put back with
  // the others' bits added: 022 becomes 027. A file made by another thread in between would escape
  // the mask, so this belongs before threads start.
  const mode_t current = ::umask(0);
  ::umask(current | S_IRWXO);
}

int CreatePrivateFile(const std::string& path, int extraFlags) {
  // O_RDONLY is 0, so flags that name no access mode get O_WRONLY; createPrivate() passes O_RDWR,
  // which is kept.
  const int access = (extraFlags & O_ACCMODE) != 0 ? extraFlags & O_ACCMODE : O_WRONLY;
  const int flags = access | (extraFlags & ~O_ACCMODE) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  // Twice at most: a name another process takes between the removal and
  // the creation is not fought over.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // unlink takes away the name itself, so a link goes and its target stays. A name that was not
    // there is as good as one removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      if (errno == EISDIR || errno == EPERM || errno == EACCES) errno = EEXIST;
      return -1;
    }
    const int fd = ::open(path.c_str(), flags, kPrivateFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// O_EXCL lets the system decide in one step who makes the file, so created() is right even when
// two processes race. If the name exists, it is opened without O_CREAT; if it vanishes between the
// two calls, one more round is made, and after that ENOENT is reported.
bool File::createOrOpenExisting(const std::string& path, PathLookup lookup) {
  release();
  path_ = lookup == PathLookup::OnDisk ? path : ResolvePath(path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (const int err = TappedCreate(path_)) return fail(err);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kSharedFileMode);
    if (fd_ >= 0) {
      created_ = true;
      error_ = 0;
      return true;
    }
    if (errno != EEXIST) return failOpen(errno);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ >= 0) {
      created_ = false;
      error_ = 0;
      return true;
    }
    if (errno != ENOENT) return fail(errno);  // removed in between: try again
  }
  return fail(ENOENT);
}

// A second call keeps the map there is. When no map can be made, error() stays as it was, since
// the reads still work.
bool File::mapReads() {
  if (fd_ < 0) return fail(EBADF);
  return view_.mapped() || (tap().maps && view_.map(fd_));
}

// A false return leaves lastRead_ and error_ alone, and the caller then reads the whole range
// through the system.
bool File::readMapped(int64_t offset, void* buf, std::size_t n) {
  if (!view_.mapped() || !view_.copy(offset, buf, n)) return false;
  lastRead_ = n;
  CountRead(n);
  error_ = 0;
  return true;
}

bool File::readAt(int64_t offset, void* buf, std::size_t n) {
  // readPieces() goes on from lastRead_, so it must be zero before the call. A read of zero bytes
  // then succeeds without a system call.
  lastRead_ = 0;
  if (fd_ < 0) return fail(EBADF);
  if (readMapped(offset, buf, n)) return true;
  const ReadPiece whole{buf, n};
  return readPieces(offset, &whole, 1);
}

namespace {
constexpr int kMaxReadPieces = 16;
}  // namespace

bool File::readAt(int64_t offset, const ReadPiece* pieces, int count) {
  // Goes piece by piece when mapped, so that each can come from the map, or when there are more
  // pieces than readPieces() has vectors for. lastRead() still covers them all: with pieces of 100
  // and 50 bytes and a file ending 120 bytes past offset, the first makes done 100, the second
  // fails after 20, and lastRead_ becomes 120.
  if (readsMapped() || count > kMaxReadPieces) {
    std::size_t done = 0;
    for (int i = 0; i < count; ++i, done += lastRead_) {
      if (!readAt(offset + static_cast<int64_t>(done), pieces[i].data, pieces[i].size)) {
        lastRead_ += done;
        return false;
      }
    }
    lastRead_ = done;
    return true;
  }
  lastRead_ = 0;
  if (fd_ < 0) return fail(EBADF);
  return readPieces(offset, pieces, count);
}

// Needs lastRead_ at zero and at most kMaxReadPieces pieces, the room io has.
bool File::readPieces(int64_t offset, const ReadPiece* pieces, int count) {
  iovec io[kMaxReadPieces];
  std::size_t wanted = 0;
  for (int i = 0; i < count; ++i) {
    io[i] = {pieces[i].data, pieces[i].size};
    wanted += pieces[i].size;
  }
  // While bytes are still wanted some vector has room left, so skipping the empty ones cannot run
  // past the end of io.
  for (int at = 0; lastRead_ < wanted;) {
    while (io[at].iov_len == 0) ++at;
    CountCall(readCalls);
    const ssize_t r =
        count == 1 ? ::pread(fd_, io[0].iov_base, io[0].iov_len, offset + static_cast<int64_t>(lastRead_))
                   : ::preadv(fd_, io + at, count - at, offset + static_cast<int64_t>(lastRead_));
    if (r < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    // End of file: error 0 when nothing came at all, EIO when only part of the wanted bytes did.
    if (r == 0) {
      CountRead(lastRead_);
      return fail(lastRead_ == 0 ? 0 : EIO);
    }
    lastRead_ += static_cast<std::size_t>(r);
    AdvanceVectors(io, at, static_cast<std::size_t>(r));
  }
  CountRead(lastRead_);
  error_ = 0;
  return true;
}

bool File::writeAt(int64_t offset, const void* buf, std::size_t n) {
  if (fd_ < 0) return fail(EBADF);
  // Asked once for the whole range, before the first byte goes out.
  if (const int err = Tapped(FileEvent::Kind::Write, path_, offset, buf, n)) return fail(err);
  const auto* p = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    CountCall(writeCalls);
    const ssize_t w = ::pwrite(fd_, p + done, n - done, offset + static_cast<int64_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    // Taken as a full disk; going on would loop without end.
    if (w == 0) return fail(ENOSPC);
    done += static_cast<std::size_t>(w);
  }
  // The map is told where the write ended, 150 for 50 bytes at 100, and only once all of them are
  // written.
  view_.wrote(offset + static_cast<int64_t>(n));
  error_ = 0;
  return true;
}

bool File::writeAt(int64_t offset, const Piece* pieces, int count) {
  if (fd_ < 0) return fail(EBADF);
  // All pieces are shown to the tap, each at its own offset, before any is written, so that
  // refusing the last one still leaves the file as it was.
  if (tap().tap) {
    int64_t at = offset;
    for (int i = 0; i < count; ++i) {
      if (const int err = Tapped(FileEvent::Kind::Write, path_, at, pieces[i].data, pieces[i].size))
        return fail(err);
      at += static_cast<int64_t>(pieces[i].size);
    }
  }
  constexpr int kMaxPieces = 64;
  iovec io[kMaxPieces];
  // Goes in batches of at most 64 vectors: 150 pieces go as 64, 64 and 22. The cast is needed
  // because iovec has no const form; pwritev only reads the memory.
  while (count > 0) {
    const int n = std::min(count, kMaxPieces);
    for (int i = 0; i < n; ++i) io[i] = {const_cast<void*>(pieces[i].data), pieces[i].size};
    // A write the system cut short goes on from where it stopped.
    for (int at = 0;;) {
      while (at < n && io[at].iov_len == 0) ++at;
      // Reached once the batch is written, and at once for a batch of empty pieces, which makes no
      // call.
      if (at == n) break;
      CountCall(writeCalls);
      const ssize_t w = ::pwritev(fd_, io + at, n - at, offset);
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      if (w == 0) return fail(ENOSPC);
      // Moving offset itself lets the next batch start where this one ended, and leaves the end of
      // the whole write for the map below.
      offset += w;
      AdvanceVectors(io, at, static_cast<std::size_t>(w));
    }
    pieces += n;
    count -= n;
  }
  view_.wrote(offset);
  error_ = 0;
  return true;
}

// The map gives all n bytes or none, so a range that reaches past the end is read with pread. The
// end of the file is no error here: the count is just smaller and error() is 0.
int64_t File::readUpTo(int64_t offset, void* buf, std::size_t n) {
  lastRead_ = 0;
  if (fd_ < 0) return fail(EBADF), -1;
  if (readMapped(offset, buf, n)) return static_cast<int64_t>(n);
  auto* p = static_cast<char*>(buf);
  while (lastRead_ < n) {
    CountCall(readCalls);
    const ssize_t r = ::pread(fd_, p + lastRead_, n - lastRead_, offset + static_cast<int64_t>(lastRead_));
    if (r < 0) {
      if (errno == EINTR) continue;
      return fail(errno), -1;
    }
    if (r == 0) break;
    lastRead_ += static_cast<std::size_t>(r);
  }
  CountRead(lastRead_);
  error_ = 0;
  return static_cast<int64_t>(lastRead_);
}

// Never uses the map and repeats only a call that a signal interrupted, so a short count is
// returned as it came.
int64_t File::readOnce(int64_t offset, void* buf, std::size_t n) {
  lastRead_ = 0;
  if (fd_ < 0) return fail(EBADF), -1;
  for (;;) {
    CountCall(readCalls);
    const ssize_t r = ::pread(fd_, buf, n, offset);
    if (r >= 0) {
      lastRead_ = static_cast<std::size_t>(r);
      break;
    }
    if (errno != EINTR) return fail(errno), -1;
  }
  CountRead(lastRead_);
  error_ = 0;
  return static_cast<int64_t>(lastRead_);
}

WholeFile ReadWholeFile(const std::string& path, int64_t maxBytes) {
  WholeFile whole;
  File file;
  const int64_t size = file.open(path, OpenMode::Read) ? file.size() : -1;
  // Covers a failed open and a failed size() alike; status keeps its initial CannotOpen.
  if (size < 0) {
    whole.error = file.error();
    return whole;
  }
  if (size > maxBytes) {
    whole.status = WholeFile::Status::TooLarge;
    return whole;
  }
  whole.bytes.resize(static_cast<std::size_t>(size));
  const int64_t read = file.readUpTo(0, whole.bytes.data(), whole.bytes.size());
  // If a file of 1000 bytes shrinks to 600 before the read, 600 come back, the error is EIO and
  // bytes is cut to 600. After a failed read lastRead() still tells how much came before the
  // failure. Growth after size() goes unnoticed: only the first size bytes are read.
  if (read != size) {
    whole.error = read < 0 ? file.error() : EIO;
    whole.bytes.resize(file.lastRead());
    whole.status = WholeFile::Status::ShortRead;
    return whole;
  }
  whole.status = WholeFile::Status::Read;
  return whole;
}

bool File::identity(FileIdentity& id) {
  struct stat st {};
  if (fd_ < 0) return fail(EBADF);
  if (::fstat(fd_, &st) != 0) return fail(errno);
  id = {static_cast<uint64_t>(st.st_dev) + tap().deviceShift, static_cast<uint64_t>(st.st_ino)};
  return true;
}

// stat follows links as opening does, so the result can be compared with identity() of a file
// opened under the same path.
bool PathIdentity(const std::string& path, FileIdentity& id, int* err) {
  struct stat st {};
  if (::stat(ResolvePath(path).c_str(), &st) != 0) {
    if (err) *err = errno;
    return false;
  }
  id = {static_cast<uint64_t>(st.st_dev) + tap().deviceShift, static_cast<uint64_t>(st.st_ino)};
  return true;
}

int SyncDirectory(const std::string& directory) {
  if (const int err = Tapped(FileEvent::Kind::DirectorySync, directory, 0)) return err;
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // The errno is taken before close, which could overwrite it.
  const int result = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return result == EINVAL ? 0 : result;  // file systems without directory sync
}

int SyncDirectoryOf(const std::string& filePath) {
  const std::size_t slash = filePath.find_last_of('/');
  // The slash stays on, so that "/x" gives "/" and not an empty path, which SyncDirectory would
  // take for the current directory.
  return SyncDirectory(ResolvePath(slash == std::string::npos ? "." : filePath.substr(0, slash + 1)));
}

bool RemoveFile(const std::string& path, int* err) {
  if (::unlink(ResolvePath(path).c_str()) == 0) return true;
  if (err) *err = errno;
  return false;
}

bool RenameFile(const std::string& from, const std::string& to, int* err) {
  // An existing file under the new name is replaced in one step; others see the old one or the new
  // one.
  if (::rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0) return true;
  if (err) *err = errno;
  return false;
}

int64_t File::size() {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    fail(fd_ < 0 ? EBADF : errno);
    return -1;
  }
  return st.st_size;
}

bool File::truncate(int64_t length) {
  if (fd_ < 0) return fail(EBADF);
  if (const int err = Tapped(FileEvent::Kind::Truncate, path_, length)) return fail(err);
  if (::ftruncate(fd_, length) != 0) return fail(errno);
  // The map learns of the new length only after the system has made the cut.
  view_.cut(length);
  return true;
}

bool File::reserve(int64_t offset, int64_t n) {
  if (fd_ < 0) return fail(EBADF);
  // A test's tap sees it as the cut that makes the file that long.
  if (const int err = Tapped(FileEvent::Kind::Truncate, path_, offset + n)) return fail(err);
  CountCall(writeCalls);
  if (::fallocate(fd_, 0, offset, n) != 0) return fail(errno);
  view_.wrote(offset + n);
  return true;
}

bool File::flush() {
  if (fd_ < 0) return fail(EBADF);
  if (const int err = Tapped(FileEvent::Kind::Sync, path_, 0)) return fail(err);
  // Comes after the tap, so a tap still sees the sync when syncs are switched off.
  if (!tap().syncs) return true;
  // Counted only when the disk is really asked to sync.
  CountCall(syncCalls);
  if (::fdatasync(fd_) != 0) return fail(errno);
  return true;
}

bool File::close() {
  view_.unmap();
  sizeAtOpen_ = -1;
  if (fd_ < 0) return true;
  // fd_ is given up before the call because Linux frees the descriptor even when close reports an
  // error; closing it again could hit a file another thread has just opened. EINTR therefore
  // counts as closed.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) return fail(errno);
  error_ = 0;
  return true;
}

namespace {
// Taking a shared lock needs a descriptor open for reading, an exclusive one a descriptor open for
// writing, else EBADF. A length of 0 reaches to the end of the file however far it grows.
bool OfdLock(const File& f, short type, int64_t offset, int64_t length, int cmd, struct flock* out,
             int* err) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  fl.l_pid = 0;  // required for OFD locks
  CountCall(lockCalls);
  if (::fcntl(f.fd(), cmd, &fl) != 0) {
    if (err) *err = errno;
    return false;
  }
  if (out) *out = fl;
  if (err) *err = 0;
  return true;
}
}  // namespace

bool TryLockRegion(const File& f, int64_t offset, int64_t length, LockKind kind, int* err) {
  int e = 0;
  const bool ok =
      OfdLock(f, kind == LockKind::Shared ? F_RDLCK : F_WRLCK, offset, length, F_OFD_SETLK, nullptr, &e);
  // A conflict may be reported as EACCES or EAGAIN; callers get EAGAIN for both.
  if (err) *err = (e == EACCES) ? EAGAIN : e;
  return ok;
}

bool LockRegionWait(const File& f, int64_t offset, int64_t length, LockKind kind, int* err) {
  int e = 0;
  bool ok;
  // A signal must not end the wait. The errno is kept in e, so this works when the caller passes
  // no err.
  do {
    ok = OfdLock(f, kind == LockKind::Shared ? F_RDLCK : F_WRLCK, offset, length, F_OFD_SETLKW, nullptr, &e);
  } while (!ok && e == EINTR);
  if (err) *err = e;
  return ok;
}

bool UnlockRegion(const File& f, int64_t offset, int64_t length, int* err) {
  return OfdLock(f, F_UNLCK, offset, length, F_OFD_SETLK, nullptr, err);
}

// F_OFD_GETLK writes the conflicting lock into fl, or sets l_type to F_UNLCK when there is none.
// Locks held through f itself do not conflict. The answer may be out of date on return, so only
// TryLockRegion settles who has the region.
bool RegionFree(const File& f, int64_t offset, int64_t length, LockKind kind, int* err) {
  struct flock fl {};
  int e = 0;
  if (!OfdLock(f, kind == LockKind::Shared ? F_RDLCK : F_WRLCK, offset, length, F_OFD_GETLK, &fl, &e)) {
    if (err) *err = e;
    return false;
  }
  if (err) *err = fl.l_type == F_UNLCK ? 0 : EAGAIN;
  return fl.l_type == F_UNLCK;
}

bool RegionLockedByOther(const File& f, int64_t offset, int64_t length, LockKind kind) {
  int err = 0;
  // RegionFree is also false when the query fails, so EAGAIN is asked for: a closed file gives
  // EBADF and counts as not locked.
  return !RegionFree(f, offset, length, kind, &err) && err == EAGAIN;
}

}  // namespace plat
