#pragma once
// New files are never written in place: each converter and copy writes a
// staging file beside its target, flushed to disk, under a name neither
// program uses (a hidden name ending in ".euro-neu", which no file search of
// either program finds). Only the commit of the driver renames them. The old
// files are read whole, their size and modification time noted, so that the
// driver can tell before the commit whether one changed after it was read.

#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "euroconv/convstate.h"
#include "platform/io/file.h"
#include "platform/io/largememory.h"

namespace euroconv {

// Memory for a whole file's bytes: in huge pages where the system has them
// (a large file faults in once per 2 MiB, not per 4 KiB), and left as it is
// when the vector grows, since the file's bytes are read over it at once.
template <typename T>
struct ImageAllocator : plat::LargeAllocator<T> {
  template <typename U>
  struct rebind {
    using other = ImageAllocator<U>;
  };
  ImageAllocator() = default;
  template <typename U>
  ImageAllocator(const ImageAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using FileImage = std::vector<uint8_t, ImageAllocator<uint8_t>>;

inline constexpr const char* kStagingSuffix = ".euro-neu";

// The staging name of a target path: same directory, ".<name>.euro-neu".
std::string StagingPathFor(const std::string& target);
[[nodiscard]] bool IsStagingName(const std::string& name);

// Reads the old file whole and notes its state; AreaFailure when it cannot.
std::vector<uint8_t> ReadOldFile(const std::string& path);
// The same into memory for large record files (see FileImage).
FileImage ReadOldImage(const std::string& path);

// Writes the bytes as the staged new file of `target` (its existing spelling
// kept) and notes it for the commit; AreaFailure when anything fails.
void StageNewFile(const std::string& target, const uint8_t* bytes, std::size_t size);
template <typename Bytes>
void StageNewFile(const std::string& target, const Bytes& bytes) {
  StageNewFile(target, bytes.data(), bytes.size());
}

// An old file read stretch by stretch, for files too large to hold whole:
// its state is noted as ReadOldFile notes it once it was read to its end
// (done()). AreaFailure when it cannot be opened or read.
class OldFile {
 public:
  explicit OldFile(const std::string& path);
  int64_t size() const { return state_.size; }
  // Exactly `n` bytes at `offset`, which lie within size().
  void readAt(int64_t offset, uint8_t* into, std::size_t n);
  void done();

 private:
  std::string path_;
  SourceState state_;
  plat::File file_;
};

// A staged new file written stretch by stretch: created at once, flushed,
// closed and noted for the commit by finish(), removed when it is left
// before that (a failure on the way). AreaFailure when anything fails.
class StagingWriter {
 public:
  explicit StagingWriter(const std::string& target);
  ~StagingWriter();
  StagingWriter(const StagingWriter&) = delete;
  StagingWriter& operator=(const StagingWriter&) = delete;
  void writeAt(int64_t offset, const uint8_t* bytes, std::size_t n);
  void finish();

 private:
  [[noreturn]] void fail();
  std::string target_, staging_;
  plat::File file_;
  bool finished_ = false;
  // The digest of the bytes written in order from the start; a write
  // elsewhere leaves it to be read back at the end.
  int64_t size_ = 0;
  uint32_t digest_ = 0;
  bool inOrder_ = true;
};

// The size and CRC-32 of a file's bytes as they are on disk now; false when
// it cannot be read.
[[nodiscard]] bool FileDigest(const std::string& path, int64_t& size, uint32_t& digest);

// The size and modification time of a file now; false when it has none.
[[nodiscard]] bool CurrentFileState(const std::string& path, int64_t& size, int64_t& mtimeNs);

}  // namespace euroconv
