#pragma once
// A bounded wait for a byte-range lock: the caller is blocked in the lock
// call, so it has the lock the moment its holder lets go, and gets it back
// empty-handed once the time is up.

#include <cstdint>

#include "platform/io/file.h"

namespace plat {

// Waits at most timeoutMs (0: one attempt) for the lock; false with EAGAIN
// in *err when the time ran out, or with the errno of a failed call.
[[nodiscard]] bool LockRegionWaitFor(const File& f, int64_t offset, int64_t length, LockKind kind,
                                     int timeoutMs, int* err = nullptr);

}  // namespace plat
