#include "platform/io/filebatch.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/io/filecalls.h"
#include "platform/io/filetap.h"
#include "platform/io/iovecs.h"

namespace plat {

namespace {

// Bytes between two pieces that are read and dropped rather than costing
// a call of their own; the vectors of one run.
constexpr std::size_t kMaxGap = 16 * 1024;
constexpr int kMaxVectors = 64;

// One vectored read or write: pieces (and, read, the gaps between them);
// or a sync of a file's data.
struct Run {
  int64_t offset = 0;
  std::size_t size = 0;
  int first = 0, vectors = 0;  // into the vector table
  int file = -1;
  bool sync = false;
};

enum class Transfer { Read, Write };

// One run moved by vectored calls until it is whole; false with errno (a
// read that meets the end EIO, a write the disk takes nothing more of
// ENOSPC).
bool TransferRun(Transfer transfer, int file, const Run& run, const iovec* vectors, int* err) {
  std::array<iovec, kMaxVectors> io{};
  std::copy_n(vectors + run.first, run.vectors, io.begin());
  int at = 0;
  int64_t offset = run.offset;
  while (at < run.vectors) {
    ssize_t moved;
    if (transfer == Transfer::Read) {
      CountReadCall();
      moved = ::preadv(file, io.data() + at, run.vectors - at, offset);
    } else {
      CountWriteCall();
      moved = ::pwritev(file, io.data() + at, run.vectors - at, offset);
    }
    if (moved < 0) {
      if (errno == EINTR) continue;
      if (err) *err = errno;
      return false;
    }
    if (moved == 0) {
      if (err) *err = transfer == Transfer::Read ? EIO : ENOSPC;
      return false;
    }
    offset += moved;
    AdvanceVectors(io.data(), at, static_cast<std::size_t>(moved));
  }
  return true;
}

// A sync run; false with errno.
bool SyncRun(int file, int* err) {
  CountSyncCall();
  while (::fdatasync(file) != 0) {
    if (errno == EINTR) continue;
    if (err) *err = errno;
    return false;
  }
  return true;
}

}  // namespace

bool BatchReader::read(const File& f, const ReadPiece* pieces, int count, int* err) {
  if (err) *err = 0;
  if (count <= 0) return true;
  std::vector<iovec> vectors;
  std::vector<Run> runs;
  vectors.reserve(static_cast<std::size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    const ReadPiece& p = pieces[i];
    Run* run = runs.empty() ? nullptr : &runs.back();
    const int64_t end = run ? run->offset + static_cast<int64_t>(run->size) : 0;
    const bool joins = run && p.offset >= end && static_cast<std::size_t>(p.offset - end) <= kMaxGap &&
                       run->vectors + 2 <= kMaxVectors;
    if (!joins) {
      runs.push_back(Run{p.offset, 0, static_cast<int>(vectors.size()), 0});
      run = &runs.back();
    } else if (p.offset > end) {
      if (gap_.empty()) gap_.resize(kMaxGap);
      vectors.push_back({gap_.data(), static_cast<std::size_t>(p.offset - end)});
      run->size += static_cast<std::size_t>(p.offset - end);
      run->vectors += 1;
    }
    vectors.push_back({p.data, p.size});
    run->size += p.size;
    run->vectors += 1;
  }
  for (const Run& run : runs) {
    if (!TransferRun(Transfer::Read, f.fd(), run, vectors.data(), err)) return false;
    CountBytesRead(run.size);
  }
  return true;
}

bool BatchWriter::write(const WritePiece* pieces, int count, int* err) {
  if (err) *err = 0;
  if (count <= 0) return true;
  std::vector<iovec> vectors;
  std::vector<Run> runs;
  vectors.reserve(static_cast<std::size_t>(count));
  // The tap sees every piece before anything is written; one it fails is
  // where the batch ends, with its error.
  int tapError = 0;
  for (int i = 0; i < count && tapError == 0; ++i) {
    const WritePiece& p = pieces[i];
    const bool sync = p.data == nullptr;
    tapError = sync ? TapSync(*p.file) : TapWrite(*p.file, p.offset, p.data, p.size);
    if (tapError != 0) break;
    if (sync) {
      // Where test runs turn syncs off, only the tap sees them.
      if (DiskSyncs()) runs.push_back(Run{0, 0, static_cast<int>(vectors.size()), 0, p.file->fd(), true});
      continue;
    }
    Run* run = runs.empty() ? nullptr : &runs.back();
    const bool joins = run && !run->sync && run->file == p.file->fd() &&
                       p.offset == run->offset + static_cast<int64_t>(run->size) &&
                       run->vectors < kMaxVectors;
    if (!joins) {
      runs.push_back(Run{p.offset, 0, static_cast<int>(vectors.size()), 0, p.file->fd()});
      run = &runs.back();
    }
    vectors.push_back({const_cast<void*>(p.data), p.size});
    run->size += p.size;
    run->vectors += 1;
  }
  // In order, each run begun only when the one before it is done; a run that
  // fails ends the batch with its error.
  for (const Run& run : runs) {
    if (run.sync ? !SyncRun(run.file, err) : !TransferRun(Transfer::Write, run.file, run, vectors.data(), err))
      return false;
  }
  if (tapError != 0 && err) *err = tapError;
  return tapError == 0;
}

}  // namespace plat
