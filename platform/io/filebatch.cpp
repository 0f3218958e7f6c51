#include "platform/io/filebatch.h"

#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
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
constexpr unsigned kRingEntries = 32;
constexpr std::size_t kOwnerBytes = 4096;

// One vectored read or write: pieces (and, read, the gaps between them);
// or a sync of a file's data.
struct Run {
  int64_t offset = 0;
  std::size_t size = 0;
  int first = 0, vectors = 0;  // into the vector table
  int file = -1;
  bool sync = false;
};

}  // namespace

// A submission and completion queue shared with the kernel.
struct FileRing {
  int fd = -1;
  void* sq = MAP_FAILED;
  void* cq = MAP_FAILED;
  std::size_t sqBytes = 0, cqBytes = 0, sqeBytes = 0;
  io_uring_sqe* sqes = static_cast<io_uring_sqe*>(MAP_FAILED);
  unsigned *sqTail = nullptr, *sqMask = nullptr, *sqArray = nullptr;
  unsigned *cqHead = nullptr, *cqTail = nullptr, *cqMask = nullptr;
  io_uring_cqe* cqes = nullptr;
  unsigned entries = 0;
  // A page of its own that a fork leaves zero in the child: the child has
  // the parent's queue mapped, which only the parent may use.
  void* owner = MAP_FAILED;

  ~FileRing() {
    if (owner != MAP_FAILED) ::munmap(owner, kOwnerBytes);
    if (sqes != MAP_FAILED) ::munmap(sqes, sqeBytes);
    if (cq != MAP_FAILED && cq != sq) ::munmap(cq, cqBytes);
    if (sq != MAP_FAILED) ::munmap(sq, sqBytes);
    if (fd >= 0) ::close(fd);
  }

  bool ownedHere() const { return *static_cast<const volatile uint8_t*>(owner) != 0; }

  bool setUp() {
    owner = ::mmap(nullptr, kOwnerBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (owner == MAP_FAILED || ::madvise(owner, kOwnerBytes, MADV_WIPEONFORK) != 0) return false;
    *static_cast<volatile uint8_t*>(owner) = 1;
    io_uring_params p{};
    fd = static_cast<int>(::syscall(__NR_io_uring_setup, kRingEntries, &p));
    if (fd < 0) return false;
    entries = p.sq_entries;
    sqBytes = p.sq_off.array + p.sq_entries * sizeof(unsigned);
    cqBytes = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
    const bool single = (p.features & IORING_FEAT_SINGLE_MMAP) != 0;
    if (single) sqBytes = cqBytes = std::max(sqBytes, cqBytes);
    sq = ::mmap(nullptr, sqBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQ_RING);
    if (sq == MAP_FAILED) return false;
    cq = single ? sq
                : ::mmap(nullptr, cqBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd,
                         IORING_OFF_CQ_RING);
    if (cq == MAP_FAILED) return false;
    sqeBytes = p.sq_entries * sizeof(io_uring_sqe);
    sqes = static_cast<io_uring_sqe*>(
        ::mmap(nullptr, sqeBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQES));
    if (sqes == MAP_FAILED) return false;
    auto* s = static_cast<char*>(sq);
    auto* c = static_cast<char*>(cq);
    sqTail = reinterpret_cast<unsigned*>(s + p.sq_off.tail);
    sqMask = reinterpret_cast<unsigned*>(s + p.sq_off.ring_mask);
    sqArray = reinterpret_cast<unsigned*>(s + p.sq_off.array);
    cqHead = reinterpret_cast<unsigned*>(c + p.cq_off.head);
    cqTail = reinterpret_cast<unsigned*>(c + p.cq_off.tail);
    cqMask = reinterpret_cast<unsigned*>(c + p.cq_off.ring_mask);
    cqes = reinterpret_cast<io_uring_cqe*>(c + p.cq_off.cqes);
    return true;
  }

  // Counts `count` runs the kernel took into its queue as its operations.
  static void CountSubmitted(uint8_t opcode, const Run* runs, int count) {
    const auto syncs =
        static_cast<uint64_t>(std::count_if(runs, runs + count, [](const Run& r) { return r.sync; }));
    const uint64_t transfers = static_cast<uint64_t>(count) - syncs;
    CountQueuedOperations(opcode == IORING_OP_READV ? transfers : 0,
                          opcode == IORING_OP_READV ? 0 : transfers, syncs);
  }

  // Submits the runs (at most `entries`) as vectored reads or writes (and
  // data syncs) and waits for all of them; each run's result (bytes done or
  // -errno) in `results`. `linked`: each run begins only when the one before it
  // completed whole (the kernel cancels the rest after one that did not).
  // False when the ring failed; the results of what completed stand.
  bool runAll(uint8_t opcode, bool linked, const Run* runs, int count, const iovec* vectors, int* results) {
    unsigned tail = *sqTail;
    for (int i = 0; i < count; ++i) {
      const unsigned at = tail & *sqMask;
      io_uring_sqe& e = sqes[at];
      std::memset(&e, 0, sizeof e);
      if (linked && i + 1 < count) e.flags = IOSQE_IO_LINK;
      e.fd = runs[i].file;
      if (runs[i].sync) {
        e.opcode = IORING_OP_FSYNC;
        e.fsync_flags = IORING_FSYNC_DATASYNC;
      } else {
        e.opcode = opcode;
        e.addr = reinterpret_cast<uint64_t>(vectors + runs[i].first);
        e.len = static_cast<uint32_t>(runs[i].vectors);
        e.off = static_cast<uint64_t>(runs[i].offset);
      }
      e.user_data = static_cast<uint64_t>(i);
      sqArray[at] = at;
      results[i] = -EINPROGRESS;
      ++tail;
    }
    __atomic_store_n(sqTail, tail, __ATOMIC_RELEASE);
    // Reads handed to the kernel write into the callers' buffers until they
    // complete (writes read them): they are waited for even when the ring
    // fails on the way.
    int submitted = 0, done = 0;
    bool failed = false;
    while (done < (failed ? submitted : count)) {
      if (opcode == IORING_OP_READV) {
        CountReadCall();
      } else {
        CountWriteCall();
      }
      const unsigned toSubmit = failed ? 0u : static_cast<unsigned>(count - submitted);
      const unsigned waitFor = static_cast<unsigned>((failed ? submitted : count) - done);
      const long entered =
          ::syscall(__NR_io_uring_enter, fd, toSubmit, waitFor, IORING_ENTER_GETEVENTS, nullptr, 0);
      if (entered > 0) {
        const int now = static_cast<int>(std::min<long>(entered, toSubmit));
        CountSubmitted(opcode, runs + submitted, now);
        submitted += now;
      }
      if (entered < 0 && errno != EINTR && !failed) {
        failed = true;
        if (submitted == 0) break;
      } else if (entered < 0 && errno != EINTR) {
        return false;  // cannot even wait: the ring is given up with the reads
      }
      unsigned head = *cqHead;
      const unsigned end = __atomic_load_n(cqTail, __ATOMIC_ACQUIRE);
      for (; head != end; ++head) {
        const io_uring_cqe& c = cqes[head & *cqMask];
        if (c.user_data < static_cast<uint64_t>(count)) results[c.user_data] = c.res;
        ++done;
      }
      __atomic_store_n(cqHead, head, __ATOMIC_RELEASE);
    }
    return !failed;
  }
};

BatchReader::BatchReader(bool queue) : ringTried_(!queue) {}
BatchReader::~BatchReader() = default;

namespace {

// The ring of a batch, set up at its first use by several runs; none when
// the kernel offers none (or `tried`). A process started by fork sets up a
// queue of its own.
FileRing* RingFor(std::unique_ptr<FileRing>& ring, bool& tried) {
  if (ring && !ring->ownedHere()) {
    ring.reset();
    tried = false;
  }
  if (!ring && !tried) {
    tried = true;
    auto fresh = std::make_unique<FileRing>();
    if (fresh->setUp()) ring = std::move(fresh);
  }
  return ring.get();
}

// Hands the runs to the batch's ring a queue's worth at a time, each linked
// to the one before when `linked`, so that a linked queue's worth that did
// not end whole stops the rest. A ring that fails is dropped: the batch goes
// on without it. `results` says what each run came to; what it leaves
// untouched was not done.
void RunThroughRing(std::unique_ptr<FileRing>& ring, bool& tried, uint8_t opcode, bool linked,
                    const std::vector<Run>& runs, const std::vector<iovec>& vectors,
                    std::vector<int>& results) {
  if (runs.size() <= 1 || !RingFor(ring, tried)) return;
  for (std::size_t from = 0; from < runs.size(); from += ring->entries) {
    const int n = static_cast<int>(std::min<std::size_t>(ring->entries, runs.size() - from));
    if (!ring->runAll(opcode, linked, runs.data() + from, n, vectors.data(), results.data() + from)) {
      ring.reset();
      return;
    }
    const std::size_t last = from + static_cast<std::size_t>(n) - 1;
    if (linked && results[last] != static_cast<int>(runs[last].size)) return;
  }
}

enum class Transfer { Read, Write };

// What of one run is left from `done` bytes on, moved by vectored calls
// until it is whole; false with errno (a read that meets the end EIO, a
// write the disk takes nothing more of ENOSPC).
bool TransferRunAlone(Transfer transfer, int file, const Run& run, const iovec* vectors, std::size_t done,
                      int* err) {
  std::array<iovec, kMaxVectors> io{};
  std::copy_n(vectors + run.first, run.vectors, io.begin());
  int at = 0;
  AdvanceVectors(io.data(), at, done);
  int64_t offset = run.offset + static_cast<int64_t>(done);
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

// A sync run made alone; false with errno.
bool SyncRunAlone(int file, int* err) {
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
  for (Run& run : runs) run.file = f.fd();
  std::vector<int> results(runs.size(), -EINPROGRESS);
  RunThroughRing(ring_, ringTried_, IORING_OP_READV, false, runs, vectors, results);
  // What the ring did not read whole is read run by run.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (results[i] >= 0 && static_cast<std::size_t>(results[i]) == runs[i].size) {
      CountBytesRead(runs[i].size);
      continue;
    }
    if (!TransferRunAlone(Transfer::Read, f.fd(), runs[i], vectors.data(), 0, err)) return false;
    CountBytesRead(runs[i].size);
  }
  return true;
}

bool KernelQueueOffered() {
  static const bool offered = FileRing().setUp();
  return offered;
}

BatchWriter::BatchWriter(bool queue) : ringTried_(!queue) {}
BatchWriter::~BatchWriter() = default;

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
  std::vector<int> results(runs.size(), -ECANCELED);
  RunThroughRing(ring_, ringTried_, IORING_OP_WRITEV, true, runs, vectors, results);
  // In order, what the ring did not write whole is written run by run; a
  // run the kernel failed ends the batch with its error.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const int result = results[i];
    if (result >= 0 && static_cast<std::size_t>(result) == runs[i].size) continue;
    const bool undone =
        result == -ECANCELED || result == -EINPROGRESS || result == -EINTR || result == -EAGAIN;
    if (result < 0 && !undone) {
      if (err) *err = -result;
      return false;
    }
    if (runs[i].sync) {
      if (!SyncRunAlone(runs[i].file, err)) return false;
      continue;
    }
    if (!TransferRunAlone(Transfer::Write, runs[i].file, runs[i], vectors.data(),
                          result > 0 ? static_cast<std::size_t>(result) : 0, err))
      return false;
  }
  if (tapError != 0 && err) *err = tapError;
  return tapError == 0;
}

}  // namespace plat
