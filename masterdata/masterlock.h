#pragma once
// The file manager's write lock on a master file for the length of a scope.

#include "foundation/isamretry.h"

namespace masterdata {

class IsamWriteLock {
 public:
  explicit IsamWriteLock(foundation::IsamFileBlock* fb) : fb_(fb) { foundation::IsamLockFile(fb_); }
  // Flushes what went well (a failed flush is the status afterwards) and
  // unlocks, which leaves the status as it was.
  ~IsamWriteLock() {
    if (foundation::IsamOK()) foundation::IsamFlushFile(fb_);
    foundation::IsamUnlockFile(fb_);
  }
  IsamWriteLock(const IsamWriteLock&) = delete;
  IsamWriteLock& operator=(const IsamWriteLock&) = delete;

 private:
  foundation::IsamFileBlock* fb_;
};

}  // namespace masterdata
