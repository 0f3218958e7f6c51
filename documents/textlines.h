#pragma once
// Reading the text files other programs and users hand the document:
// lines ended by CR LF or LF, the last one with or without an end, bytes
// kept as they are (code page 437). A line longer than the caller takes is
// cut and the rest of it skipped, so a damaged file with one huge line
// costs no more memory than a good one.

#include <cstddef>
#include <fstream>
#include <optional>
#include <string>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace documents {

class TextLineReader {
 public:
  // The path follows the path rules (case-insensitive lookup).
  explicit TextLineReader(const std::string& path);
  bool isOpen() const { return open_; }
  // The next line, cut to maxLength; false at the end of the file or on a
  // read error (ioCode() tells which).
  bool Next(std::string& line, std::size_t maxLength);
  // 0, or the I/O code of a failed open or read.
  int ioCode() const { return ioCode_; }
  int lineNumber() const { return lineNumber_; }

 private:
  std::ifstream in_;
  bool open_ = false;
  int ioCode_ = 0;
  int lineNumber_ = 0;
};

// A number field of such a file: blank is 0 and a decimal comma reads as a
// point; none for anything else or a value a six-byte real cannot hold, so
// that a damaged field never passes for 0.
std::optional<foundation::Extended> ReadFileNumber(const foundation::ShortStr& field);
// "Achtung: Ungültige Zahl in <file>, Zeile <n> - Übernahme abgebrochen!"
void ShowInvalidFileNumber(const foundation::ShortStr& fileName, int line);

}  // namespace documents
