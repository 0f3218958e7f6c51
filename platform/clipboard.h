#pragma once
// The clipboard: text in the window code page and registered private
// formats. Tests switch it to a private in-memory store.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class Clipboard {
 public:
  using Bytes = std::vector<uint8_t>;

  // Registers (or finds) a named private format; the same name gives the
  // same number for the whole process.
  static uint32_t registerFormat(const std::string& name);
  static std::string formatName(uint32_t format);

  static void setText(const std::string& ansi);
  // The text in the window code page; a character the code page lacks
  // becomes `replacement` (a NUL lets the caller refuse it instead).
  static std::optional<std::string> text(char replacement = '?');
  [[nodiscard]] static bool hasText();
  // Puts data in a private format; the text, if given, goes beside it.
  static void setData(uint32_t format, const Bytes& data);
  static void setDataWithText(uint32_t format, const Bytes& data, const std::string& ansi);
  // Adds data in a format or the text to what the clipboard holds, as a
  // window system clipboard opened without emptying it does; the same
  // format is replaced.
  static void addData(uint32_t format, const Bytes& data);
  static void addText(const std::string& ansi);
  static std::optional<Bytes> data(uint32_t format);
  [[nodiscard]] static bool hasFormat(uint32_t format);
  static void clear();

  // In-memory clipboard instead of the desktop's (tests).
  static void useMemoryStore(bool on);
};

}  // namespace plat
