#pragma once
// The file manager's write lock on a master file for the length of a scope.

#include <vector>

#include "foundation/isamretry.h"

namespace masterdata {

class IsamWriteLock {
 public:
  explicit IsamWriteLock(foundation::IsamFileBlock* fb) : fb_(fb) { foundation::IsamLockFile(fb_); }
  // Ends the change on a way out that has failed already: what went well is
  // written as by release(), whose result only the status afterwards tells.
  ~IsamWriteLock() { static_cast<void>(release()); }
  // Ends the change at once: whether it reached the disk. Much of it (the
  // index pages, records added under the lock) is written only here; when
  // that fails, the whole change is rolled back and the status says why. So
  // a change reports success only once this has said true.
  [[nodiscard]] bool release() {
    if (!fb_) return true;
    if (foundation::IsamOK()) foundation::IsamFlushFile(fb_);
    const bool flushed = foundation::IsamOK();
    foundation::IsamUnlockFile(fb_);
    fb_ = nullptr;
    return flushed && foundation::IsamOK();
  }
  IsamWriteLock(const IsamWriteLock&) = delete;
  IsamWriteLock& operator=(const IsamWriteLock&) = delete;

 private:
  foundation::IsamFileBlock* fb_;
};

// A read lock on a master file for a look-up of several steps (key, record,
// linked records): the station's row is locked once for all of them instead
// of once per step. Without a lock method, or with a lock held already, it
// does nothing; a lock not obtained leaves each step to lock for itself.
class IsamReadScope {
 public:
  explicit IsamReadScope(foundation::IsamFileBlock* fb) {
    if (!fb || foundation::isam::HoldsLock(fb)) return;
    foundation::IsamStatusKeeper keep;
    foundation::isam::ReadLock(fb);
    if (foundation::isam::HoldsLock(fb)) fb_ = fb;
  }
  // A failed release shows unless the look-up failed first.
  ~IsamReadScope() {
    if (!fb_) return;
    const foundation::IsamStatus before = foundation::isamStatus();
    foundation::isam::Unlock(fb_);
    if (before.code != foundation::kIsamOk || foundation::IsamOK()) foundation::isamStatus() = before;
  }
  IsamReadScope(const IsamReadScope&) = delete;
  IsamReadScope& operator=(const IsamReadScope&) = delete;

 private:
  foundation::IsamFileBlock* fb_ = nullptr;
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
