/*
 * Writes a text through an atomic writer; the first step that fails skips the rest, so a failed
 * append is not committed.
 */
#include "foundation/wholefile.h"

#include "foundation/helpers.h"
#include "platform/io/safefile.h"

namespace foundation {

bool WriteWholeTextFile(const std::string& path, const std::string& text) {
  plat::AtomicFileWriter file(path);
  if (file.Open() && file.Append(text.data(), text.size()) && file.Commit()) return true;
  foundation::ShowIoError(file.ioCode(), path);
  return false;
}

}  // namespace foundation
