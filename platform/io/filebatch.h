#pragma once
// Several pieces of one file read in as few system calls as they allow:
// pieces that lie close together in one vectored read (the bytes between
// them read and dropped), one vectored read per run. Writes the same way, in
// order: pieces of several files, those that follow one another back to back
// in one vectored write, each begun only when the one before it is done; a
// sync of a file's data among them where it stands.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/io/file.h"

namespace plat {

struct ReadPiece {
  int64_t offset;
  void* data;
  std::size_t size;
};

class BatchReader {
 public:
  // Reads every piece whole; the pieces lie in ascending order of offset
  // and do not overlap. False with errno in *err when a read fails or the
  // file ends before a piece does (EIO).
  [[nodiscard]] bool read(const File& f, const ReadPiece* pieces, int count, int* err = nullptr);

 private:
  std::vector<uint8_t> gap_;  // where the bytes between pieces land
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

class BatchWriter {
 public:
  // Writes every piece whole (and makes every sync), in the order given.
  // False with errno in *err when a write or sync fails (ENOSPC when the
  // disk takes nothing more): the pieces before it are written, the rest not
  // or in part.
  [[nodiscard]] bool write(const WritePiece* pieces, int count, int* err = nullptr);
};

}  // namespace plat
