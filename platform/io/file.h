#pragma once
// Files as the system uses them: a POSIX descriptor owned by one object,
// positioned reads and writes, flush to disk, and the DOS-style I/O result
// codes that the system's error texts are keyed by.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/io/mappedview.h"

namespace plat {

// The DOS I/O result for an errno value (0 for 0; ENOENT 2, ENOTDIR 3,
// EMFILE 4, EACCES 5, EBADF 6, ENOMEM 8, EINVAL 10, EROFS 150, ENOSPC 101,
// EIO 100, ...). Unknown errors give 100-range codes the texts know. A file
// that open() or createOrOpenExisting() cannot open because its directory is
// missing fails with ENOTDIR, so that DOS tells "path not found" (3) from
// "file not found" (2); create() keeps ENOENT (2).
int DosIoCode(int err);

// The bytes read through File so far by this process, all files together:
// what a caller that should read little can be measured by.
uint64_t FileBytesRead();

enum class OpenMode { Read, ReadWrite };

// The modes the program creates its files and folders with: for the owner
// and the office's group, never for every user of the machine. A file made
// for a moment or for another program (an export, a print to the screen, a
// mail copy) is the user's alone.
inline constexpr mode_t kSharedFileMode = 0660;
inline constexpr mode_t kSharedFolderMode = 0770;
inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kPrivateFolderMode = 0700;

// From now on whatever this process and its children create (through any
// library) leaves out the other users: their bits join the umask. The
// umask the user set for the owner and the group stays.
void KeepNewFilesFromOthers();

// Makes `path` (a path on disk) anew for this process alone and opens it
// for writing: what lies under the name (an earlier copy, a link, another's
// file) is removed, never followed nor written into, and the new file is
// made with O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600, `extraFlags` added (such
// as O_NONBLOCK). The descriptor, or -1 with errno set (EEXIST when the name
// could not be freed, as in another user's sticky folder).
int CreatePrivateFile(const std::string& path, int extraFlags = 0);

// Which file a handle or a path refers to, to tell a file from one that has
// replaced it under the same name.
struct FileIdentity {
  uint64_t device = 0, inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// How a path given to File is taken: under the path rules, or as the path
// on disk already (a name of the caller's own in a directory it found under
// them), which a file yet to be created needs no search of its directory for.
enum class PathLookup { Rules, OnDisk };

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Paths follow the path rules of platform/io/paths.h (Windows paths, drive
  // letters, case-insensitive lookup of existing components); path() is the
  // path on disk.
  // Opens an existing file. Returns false and sets error() on failure.
  [[nodiscard]] bool open(const std::string& path, OpenMode mode, PathLookup lookup = PathLookup::Rules);
  // Creates a new file or truncates an existing one ("create or replace").
  [[nodiscard]] bool create(const std::string& path);
  // Creates the file only when it does not exist (O_CREAT|O_EXCL); when it
  // exists, opens it read-write. created() tells which happened.
  [[nodiscard]] bool createOrOpenExisting(const std::string& path, PathLookup lookup = PathLookup::Rules);
  // Creates the file afresh for this process alone (CreatePrivateFile),
  // read-write; the path is taken as on disk.
  [[nodiscard]] bool createPrivate(const std::string& path);

  [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  [[nodiscard]] bool created() const { return created_; }
  const std::string& path() const { return path_; }
  // errno of the last failed call (0 after success).
  [[nodiscard]] int error() const { return error_; }
  int dosError() const { return DosIoCode(error_); }

  // From now until the file is closed, readAt() and readUpTo() copy what
  // lies within the file out of a read-only map of it, without a system
  // call, and read the ordinary way only what the map cannot give (past the
  // end, or cut under the map). False when the system maps no such file
  // (nor one on a file server): reads stay as they were.
  [[nodiscard]] bool mapReads();
  [[nodiscard]] bool readsMapped() const { return view_.mapped(); }

  // Reads exactly n bytes at offset; false on error or short read (error()
  // is then EIO for a short read, 0 for a clean end of file; see lastRead()).
  [[nodiscard]] bool readAt(int64_t offset, void* buf, std::size_t n);
  // The same into pieces of memory one after another, as one read: what
  // the file holds from offset on fills the first piece, then the next.
  struct ReadPiece {
    void* data;
    std::size_t size;
  };
  [[nodiscard]] bool readAt(int64_t offset, const ReadPiece* pieces, int count);
  std::size_t lastRead() const { return lastRead_; }
  // Reads up to n bytes at offset, fewer only at the end of the file; the
  // count read, or -1 on error (error() set).
  int64_t readUpTo(int64_t offset, void* buf, std::size_t n);
  // One read of up to n bytes at offset: of a regular file it comes back
  // short only where the file ends, so a caller that asks for more than the
  // file can hold learns its size without a second call. The count read, or
  // -1 on error (error() set).
  int64_t readOnce(int64_t offset, void* buf, std::size_t n);
  // Writes exactly n bytes at offset; a short write sets ENOSPC.
  [[nodiscard]] bool writeAt(int64_t offset, const void* buf, std::size_t n);
  // Writes pieces of memory one after another from offset, as one write.
  struct Piece {
    const void* data;
    std::size_t size;
  };
  [[nodiscard]] bool writeAt(int64_t offset, const Piece* pieces, int count);
  int64_t size();
  // The size the file had when open() opened it, from the same look that
  // told it from a directory: a reader that takes it needs no call of its
  // own (-1 when the file was not opened by open()).
  int64_t sizeAtOpen() const { return sizeAtOpen_; }
  [[nodiscard]] bool truncate(int64_t length);
  // Takes room on the disk for n bytes from offset, the file growing to
  // cover them (zeros): a full disk, or a file longer than the process may
  // write, refuses it here rather than at the writes into it. False with
  // error() set (EOPNOTSUPP where the file system cannot).
  [[nodiscard]] bool reserve(int64_t offset, int64_t n);
  [[nodiscard]] bool flush();  // fdatasync
  [[nodiscard]] bool close();  // checked close
  // Closes without a word, as the destructor does: for a file only read
  // from, or one given up after a failure that is reported already, where a
  // close error changes nothing the caller could act on.
  void release();
  // Device and inode of the open file.
  [[nodiscard]] bool identity(FileIdentity& id);

 private:
  // Both record err and return false, for `return fail(err);`.
  bool fail(int err);
  bool failOpen(int err);
  // All n bytes from the map, counted as read; false when they must be read.
  [[nodiscard]] bool readMapped(int64_t offset, void* buf, std::size_t n);
  // Reads the pieces (at most 16) with the system's calls, a read cut short
  // going on from where it stopped.
  [[nodiscard]] bool readPieces(int64_t offset, const ReadPiece* pieces, int count);
  int fd_ = -1;
  int error_ = 0;
  bool created_ = false;
  std::size_t lastRead_ = 0;
  int64_t sizeAtOpen_ = -1;
  std::string path_;
  MappedView view_;
};

// A whole file read at once.
struct WholeFile {
  enum class Status {
    Read,
    CannotOpen,  // error() tells why
    TooLarge,    // larger than the caller takes; nothing read
    ShortRead,   // the read failed or the file shrank (error() EIO) on the way; bytes holds what came
  };
  Status status = Status::CannotOpen;
  int error = 0;  // errno for CannotOpen and ShortRead
  std::vector<uint8_t> bytes;
  [[nodiscard]] bool ok() const { return status == Status::Read; }
};
// Reads the file (paths as for File::open) when it holds at most maxBytes.
// The buffer is allocated for the size found (std::bad_alloc when there is
// no room for it).
WholeFile ReadWholeFile(const std::string& path, int64_t maxBytes);

// The identity of the file the path names now; false (errno in *err) when
// there is none.
[[nodiscard]] bool PathIdentity(const std::string& path, FileIdentity& id, int* err = nullptr);
// Deletes and renames files (paths as for File::open); false with errno in *err.
[[nodiscard]] bool RemoveFile(const std::string& path, int* err = nullptr);
[[nodiscard]] bool RenameFile(const std::string& from, const std::string& to, int* err = nullptr);

// Flushes a directory's entries (a creation, rename or removal in it) to
// disk; 0 or the errno of the failure (file systems without directory sync
// count as done).
[[nodiscard]] int SyncDirectory(const std::string& directory);
// The same for the directory a file lies in (paths as for File::open).
int SyncDirectoryOf(const std::string& filePath);

// Byte-range locks on an open file description (OFD locks): they belong to
// the open file, not the process, so closing another handle of the same file
// never drops them, and they fall when the process dies.
enum class LockKind { Shared, Exclusive };

// Tries once to take the lock; false when another holder conflicts (error
// EAGAIN) or the call fails (other errno in *err).
[[nodiscard]] bool TryLockRegion(const File& f, int64_t offset, int64_t length, LockKind kind,
                                 int* err = nullptr);
// Waits until the lock can be taken; false only when the call fails.
[[nodiscard]] bool LockRegionWait(const File& f, int64_t offset, int64_t length, LockKind kind,
                                  int* err = nullptr);
[[nodiscard]] bool UnlockRegion(const File& f, int64_t offset, int64_t length, int* err = nullptr);
// Whether the lock could be taken now, asked in one call without taking it:
// false when another holder conflicts (error EAGAIN) or the call fails
// (other errno in *err).
[[nodiscard]] bool RegionFree(const File& f, int64_t offset, int64_t length, LockKind kind,
                              int* err = nullptr);
// True when a lock of that kind would conflict with another holder.
[[nodiscard]] bool RegionLockedByOther(const File& f, int64_t offset, int64_t length, LockKind kind);

}  // namespace plat
