#pragma once
// The program's clipboard: one byte buffer carried in three formats, the
// family's private "KELVO-CLIP" (kind 0) and "KELVO-SOLVEK" (kind 2, the
// measurement data) with a 32-bit little-endian length before the bytes, and
// plain text (kind 1, the window code page). Pasted text is re-flowed into
// lines of given widths. Sibling programs read and write the same formats.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/shortstrtype.h"

namespace output {

using foundation::ShortStr;

enum ClipboardKind { kClipPrivate = 0, kClipText = 1, kClipMeasurement = 2 };

// The largest private item taken from the clipboard.
inline constexpr uint32_t kMaxClipboardItem = 64u * 1024 * 1024;

class TOrvaClipboard {
 public:
  // Callers pass 100000.
  explicit TOrvaClipboard(uint32_t capacity);

  uint32_t Capacity() const { return capacity_; }
  // The buffer, byte 1 first (kinds 0 and 2 hold their bytes from byte 5).
  // Writes beyond the capacity are refused.
  [[nodiscard]] bool Write(uint32_t position, std::string_view bytes);
  std::string Read(uint32_t position, uint32_t count) const;

  // Puts `length` bytes of the buffer on the clipboard in the kind's format
  // (after clearing it first when asked).
  void PutData(uint32_t length, int kind, bool clearFirst);
  // Whether the clipboard holds the kind; copies it into the buffer (growing
  // it for a larger private item) with its length. A private item whose
  // length does not fit its bytes is refused (false, length 0).
  [[nodiscard]] bool GetData(int kind, uint32_t& length);

  void CreateLineList();
  // The clipboard text re-flowed: the first line at most firstWidth wide,
  // the others otherWidth; the number of lines.
  int GetTextLines(int firstWidth, int otherWidth);
  // Line n (from 1), or "Fehler ..." outside the list.
  ShortStr GetLine(int n) const;
  void FreeLineList();

  // "Fehler in der Zwischenablage (" number ")".
  static void Fail(int number);

 private:
  std::vector<uint8_t> buffer_;  // index 0 unused, bytes 1..capacity, one spare
  uint32_t capacity_;
  std::optional<std::vector<ShortStr>> lines_;
};

}  // namespace output
