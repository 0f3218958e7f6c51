#pragma once
// For a station process that is to die at one point of a change: ends it
// just before its n-th write to any file (a file created, written or cut).
// Every write counts on its own: while a write hook is set the file manager
// writes one by one instead of handing its gathered writes to the kernel's
// submission queue together.

#include <signal.h>

#include <string>

#include "foundation/isam.h"
#include "platform/io/filetap.h"

namespace masterdata::testing {

inline void KillBeforeWrite(int n) {
  static int left = 0;
  left = n;
  foundation::isamWriteHook() = [](const std::string&) {};
  plat::SetFileTap(
      [](const plat::FileEvent& event, void*) {
        // Syncs (of a file's data or of a directory's entries) write nothing
        // a kill could lose.
        const bool sync =
            event.kind == plat::FileEvent::Kind::Sync || event.kind == plat::FileEvent::Kind::DirectorySync;
        if (!sync && --left == 0) ::raise(SIGKILL);
        return 0;
      },
      nullptr);
}

}  // namespace masterdata::testing
