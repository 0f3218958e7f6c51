#pragma once
// How the ISAM engine reports a failed file call: the operation codes and the
// mapping of an errno to the engine status. The rebuild, which does its own
// file work beside the engine, reports its failures the same way.

#include <cstdint>
#include <string_view>

#include "foundation/isam.h"

namespace foundation::isam::detail {

// Operation codes of the first operating-system error.
enum OsOp : uint16_t {
  kOpCreate = 0x3C00,
  kOpOpenReadExclusive = 0x3D10,
  kOpOpenReadWriteExclusive = 0x3D12,
  kOpOpenRead = 0x3D40,
  kOpOpenReadWrite = 0x3D42,
  kOpClose = 0x3E00,
  kOpRead = 0x3F00,
  kOpWrite = 0x4000,
  kOpDelete = 0x4100,
  kOpFileSize = 0x4202,
  kOpAttributes = 0x4300,
  kOpRename = 0x5600,
  kOpLock = 0x5C00,
  kOpUnlock = 0x5C01,
  kOpFlush = 0x6800,
};

// The first operating-system error of an operation is kept, with the file
// it concerned when the caller names it.
void NoteOsError(int err, OsOp op, std::string_view file = {});
// Sets the engine status for a failed file call: not found 9903, path not
// found 9900, too many open files 9901, invalid handle 9904, access denied on
// open 9908, disk full 10075, anything else 10140.
void FailOs(int err, OsOp op, bool opening = false, std::string_view file = {});

}  // namespace foundation::isam::detail
