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
  uint64_t readsAndWrites() const { return reads + writes; }
  uint64_t total() const { return reads + writes + locks + syncs; }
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

}  // namespace plat
