#pragma once
// Several pieces of one file read in as few system calls as they allow:
// pieces that lie close together in one vectored read (the bytes between
// them read and dropped), and the runs left over submitted to the kernel
// together where it offers a submission queue (io_uring), else one vectored
// read per run. Writes the same way, in order: pieces of several files,
// those that follow one another back to back in one vectored write, the
// writes submitted together, each begun only when the one before it is done;
// a sync of a file's data among them submitted with them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/io/file.h"

namespace plat {

struct ReadPiece {
  int64_t offset;
  void* data;
  std::size_t size;
};

struct FileRing;

class BatchReader {
 public:
  // `queue`: the kernel's submission queue may be used (tests read
  // without it, as on a kernel that does not offer one).
  explicit BatchReader(bool queue = true);
  ~BatchReader();
  BatchReader(const BatchReader&) = delete;
  BatchReader& operator=(const BatchReader&) = delete;

  // Reads every piece whole; the pieces lie in ascending order of offset
  // and do not overlap. False with errno in *err when a read fails or the
  // file ends before a piece does (EIO).
  bool read(const File& f, const ReadPiece* pieces, int count, int* err = nullptr);

 private:
  std::unique_ptr<FileRing> ring_;  // set up at the first read of several runs
  bool ringTried_ = false;          // or not to be tried
  std::vector<uint8_t> gap_;        // where the bytes between pieces land
};

struct WritePiece {
  const File* file;
  int64_t offset;
  const void* data;  // none: a sync (SyncPiece)
  std::size_t size;
};

// A piece that brings what the batch wrote into `f` before it to the disk
// (its data, as File::flush) before the pieces after it begin.
inline WritePiece SyncPiece(const File& f) {
  return {&f, 0, nullptr, 0};
}

// Whether the kernel offers the submission queue to this process.
bool KernelQueueOffered();

class BatchWriter {
 public:
  // `queue` as for BatchReader.
  explicit BatchWriter(bool queue = true);
  ~BatchWriter();
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // Writes every piece whole (and makes every sync), in the order given, as
  // if one followed the other: a submission counts as one call, its syncs
  // none. (Where the file system cannot take a buffered write without
  // blocking, as ext4, the kernel hands the submission to a worker thread of
  // its own: one call, but the caller waits for a thread switch.) False with
  // errno in *err when a write or sync fails (ENOSPC when the disk takes
  // nothing more): the pieces before it are written, the rest not or in part.
  bool write(const WritePiece* pieces, int count, int* err = nullptr);

 private:
  std::unique_ptr<FileRing> ring_;  // set up at the first batch of several runs
  bool ringTried_ = false;          // or not to be tried
};

}  // namespace plat
