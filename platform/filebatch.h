#pragma once
// Several pieces of one file read or written in as few system calls as they
// allow: pieces that lie close together in one vectored read (the bytes
// between them read and dropped), and the runs left over submitted to the
// kernel together where it offers a submission queue (io_uring), else one
// vectored read per run; pieces back to back in one vectored write.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file.h"

namespace plat {

struct ReadPiece {
  int64_t offset;
  void* data;
  std::size_t size;
};

struct WritePiece {
  int64_t offset;
  const void* data;
  std::size_t size;
};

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
  // Writes every piece whole, one vectored write per run of pieces back to
  // back; the pieces lie in ascending order of offset and do not overlap.
  // False with f.error() set when a write fails (runs written before it
  // stay written).
  bool write(File& f, const WritePiece* pieces, int count);

 private:
  struct Ring;
  std::unique_ptr<Ring> ring_;  // set up at the first read of several runs
  bool ringTried_ = false;      // or not to be tried
  std::vector<uint8_t> gap_;    // where the bytes between pieces land
};

}  // namespace plat
