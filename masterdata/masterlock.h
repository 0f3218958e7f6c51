#pragma once
// The file manager's write lock on a master file for the length of a scope.

#include <vector>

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

// Takes out the records a write added before it failed; the failure stays
// the status the caller reports.
inline void RemoveAddedRecords(foundation::IsamFileBlock* fb, const std::vector<foundation::IsamRef>& added) {
  foundation::IsamStatusKeeper keep;
  for (foundation::IsamRef ref : added) {
    foundation::isamStatus().reset();
    foundation::IsamDeleteRecord(fb, ref);
  }
}

}  // namespace masterdata
