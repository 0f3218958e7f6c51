#pragma once
// Transfer files that other programs take as whole (artikel.tmp for the
// price import, bestell.tmp for the automatic order creation) are replaced
// in one step: a failed write leaves the old file, never a cut one.

#include <string>

namespace foundation {

// Writes the text as the file; false after the I/O error box.
[[nodiscard]] bool WriteWholeTextFile(const std::string& path, const std::string& text);

}  // namespace foundation
