/*
 * Reads text files line by line from raw bytes and converts their number fields, keeping apart an
 * ordinary end, an I/O error and a bad number. Once an open or read has failed, the stored code
 * makes further Next calls return false. The caller uses that code, or the line number, to report
 * where the input stopped.
 */
#include "documents/textlines.h"

#include <cerrno>

#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace documents {

TextLineReader::TextLineReader(const std::string& path) {
  const std::string resolved = plat::ResolvePath(path);
  errno = 0;
  in_.open(resolved, std::ios::binary);
  open_ = in_.is_open();
  if (!open_) ioCode_ = errno != 0 ? plat::DosIoCode(errno) : 2;
}

bool TextLineReader::Next(std::string& line, std::size_t maxLength) {
  line.clear();
  if (!open_ || ioCode_ != 0) return false;
  std::streambuf* buffer = in_.rdbuf();
  bool any = false;
  bool pendingCr = false;  // a CR is kept back until the next byte shows it ends the line
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) break;
    any = true;
    if (c == '\n') {
      pendingCr = false;
      ++lineNumber_;
      return true;
    }
    // A CR kept back proves to be text when no LF follows, so it goes in ahead of this byte. CR CR
    // LF therefore leaves one CR in the line.
    if (pendingCr && line.size() < maxLength) line.push_back('\r');
    pendingCr = c == '\r';
    if (!pendingCr && line.size() < maxLength) line.push_back(static_cast<char>(c));
  }
  if (in_.bad()) {
    ioCode_ = 100;
    return false;
  }
  if (!any) return false;
  ++lineNumber_;
  return true;  // the last line without an end (a lone CR at its end is dropped)
}

std::optional<foundation::Extended> ReadFileNumber(const foundation::ShortStr& field) {
  const foundation::ShortStr text = foundation::TrimBlanks(foundation::CommaToDot(field));
  foundation::Extended value = 0;
  if (text.empty()) return value;
  // The six-byte conversion is just a range test; the value returned keeps its Extended precision.
  if (!foundation::StrToReal(text, value) || !foundation::Real48::tryFrom(value)) return std::nullopt;
  return value;
}

void ShowInvalidFileNumber(const foundation::ShortStr& fileName, int line) {
  foundation::ShowNotice("Achtung: Ung\x81ltige Zahl in " + fileName + ", Zeile " +
                         foundation::IntToShortStr(line) +
                         " - \x9A"
                         "bernahme abgebrochen!");
}

}  // namespace documents
