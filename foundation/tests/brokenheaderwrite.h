#pragma once
// A broken disk at the end of a change: the data header written with its
// update marker cleared, the change's last write, fails with EIO once.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/isam.h"
#include "platform/io/filetap.h"

namespace foundation::isamtest {

// A file tap (plat::SetFileTap(BrokenHeaderWrite::Tap, &fault)) that fails
// the clean header of the data file at `path` after `skip` of them went
// through. Everything else, and the undoing of the change, is written.
struct BrokenHeaderWrite {
  std::string path;
  int skip = 0;
  bool failed = false;

  static int Tap(const plat::FileEvent& e, void* context) {
    auto& self = *static_cast<BrokenHeaderWrite*>(context);
    constexpr std::size_t kMarker = offsetof(IsamDataHeader, updateMarker);
    const bool cleanHeader = e.kind == plat::FileEvent::Kind::Write && e.offset == 0 && e.size > kMarker &&
                             static_cast<const uint8_t*>(e.data)[kMarker] == kIsamMarkerClean;
    if (self.failed || !cleanHeader || e.path != self.path) return 0;
    if (self.skip-- > 0) return 0;
    self.failed = true;
    return EIO;
  }
};

}  // namespace foundation::isamtest
