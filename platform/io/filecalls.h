#pragma once
// The system calls made through the platform's file layer so far by this
// process, all files together: what a caller that should make few can be
// measured by.

#include <cstddef>
#include <cstdint>

namespace plat {

struct FileCallCounts {
  uint64_t reads = 0, writes = 0, locks = 0, syncs = 0;
  // Directories listed entry by entry (each an open, reads and a close):
  // apart from the calls above, whose total they are not part of.
  uint64_t listings = 0;
  // What the kernel was asked to do through its submission queue (io_uring):
  // the reads, writes and data syncs submitted there, which the calls above
  // count only as the one call that submitted them.
  uint64_t queuedReads = 0, queuedWrites = 0, queuedSyncs = 0;
  uint64_t readsAndWrites() const { return reads + writes; }
  uint64_t total() const { return reads + writes + locks + syncs; }
  uint64_t queued() const { return queuedReads + queuedWrites + queuedSyncs; }
};
FileCallCounts FileCalls();
// Counts one lock call made outside File (the bounded lock wait).
void CountLockCall();
// Counts one directory listing.
void CountListing();
// Counts one read call, and bytes read, made outside File (the batched reads).
void CountReadCall();
void CountBytesRead(std::size_t n);
// Counts one write call made outside File (the batched writes).
void CountWriteCall();
// Counts one data sync call made outside File (the batched writes' syncs).
void CountSyncCall();
// Counts operations submitted to the kernel's queue.
void CountQueuedOperations(uint64_t reads, uint64_t writes, uint64_t syncs);

}  // namespace plat
