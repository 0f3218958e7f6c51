#pragma once
// The vectors of a vectored read or write the system did part of.

#include <sys/uio.h>

#include <algorithm>
#include <cstddef>

namespace plat {

// Moves the vectors from `at` on past the `done` bytes the call took, so
// that the next call goes on from where this one stopped.
inline void AdvanceVectors(iovec* io, int& at, std::size_t done) {
  while (done > 0) {
    const std::size_t step = std::min(done, io[at].iov_len);
    io[at].iov_base = static_cast<char*>(io[at].iov_base) + step;
    io[at].iov_len -= step;
    done -= step;
    if (io[at].iov_len == 0) ++at;
  }
}

}  // namespace plat
