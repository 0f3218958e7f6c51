/*
 * Loads a small file whole into memory, then cuts it into text lines or 6-byte reals. A failure
 * travels as a false return plus a code in the shared I/O result; the requiring variants add a
 * minimum count and leave the verdict to HaltOnIoError. The path is stored as the current file
 * name before the open, so HaltOnDataError must run before another file is read, or the error box
 * names the wrong one.
 */
#include "foundation/settingsfile.h"

#include "foundation/helpers.h"
#include "foundation/shortstring.h"
#include "foundation/startconfig.h"
#include "platform/io/application_hooks.h"
#include "platform/io/file.h"

namespace foundation {

namespace {

// Settings files are a few lines; anything this large is not one.
constexpr int64_t kSettingsFileMax = 1 << 20;

bool Fail(int code) {
  helperState().ioResult = code;
  return false;
}

}  // namespace

bool ReadSettingsBytes(const ShortStr& path, std::string& bytes) {
  config().currentFileName = path;
  plat::File file;
  if (!file.open(path, plat::OpenMode::Read)) return Fail(file.dosError());
  const int64_t size = file.size();
  if (size < 0) return Fail(file.dosError());
  if (size > kSettingsFileMax) return Fail(kIoDataError);
  bytes.assign(static_cast<std::size_t>(size), '\0');
  if (size > 0 && !file.readAt(0, bytes.data(), bytes.size()))
    return Fail(file.dosError() ? file.dosError() : 100);
  if (!file.close()) return Fail(file.dosError());
  return true;
}

namespace {

// Tab is the only code below 32 let through. The unsigned cast keeps umlauts (128 and up) from
// comparing as negative and being refused.
bool IsGarbage(const ShortStr& line) {
  if (line.size() > kShortStringMax) return true;
  for (const char c : line) {
    if (static_cast<unsigned char>(c) < 32 && c != '\t') return true;
  }
  return false;
}

}  // namespace

bool ReadSettingsLines(const ShortStr& path, int maxLines, std::vector<ShortStr>& lines) {
  lines.clear();
  std::string bytes;
  if (!ReadSettingsBytes(path, bytes)) return false;
  // Cut before splitting, so bytes behind the Ctrl-Z are never checked as garbage.
  if (const auto eof = bytes.find('\x1A'); eof != std::string::npos) bytes.resize(eof);
  std::size_t pos = 0;
  while (pos < bytes.size() && static_cast<int>(lines.size()) < maxLines) {
    // A last line without a terminator runs to the end of the data. "A", CR LF, CR LF, "B" gives
    // "A", "" and "B"; a closing CR LF adds no empty line.
    const std::size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
    ShortStr line = bytes.substr(pos, end - pos);
    if (IsGarbage(line)) return Fail(kIoDataError);
    lines.push_back(std::move(line));
    pos = end;
    if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
    if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return true;
}

bool ReadSettingsReals(const ShortStr& path, std::vector<Real48>& records) {
  records.clear();
  std::string bytes;
  if (!ReadSettingsBytes(path, bytes)) return false;
  if (bytes.size() % sizeof(Real48) != 0) return Fail(kIoDataError);
  for (std::size_t at = 0; at < bytes.size(); at += sizeof(Real48)) {
    std::array<uint8_t, 6> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(bytes[at + i]);
    records.push_back(Real48::fromBytes(raw));
  }
  return true;
}

std::vector<ShortStr> RequireSettingsLines(const ShortStr& path, int minLines, int maxLines) {
  std::vector<ShortStr> lines;
  // The count is tested only after a successful read, so 100 never replaces the code of an earlier
  // failure.
  if (ReadSettingsLines(path, maxLines, lines) && static_cast<int>(lines.size()) < minLines)
    helperState().ioResult = kIoReadPastEnd;
  HaltOnIoError();
  return lines;
}

std::vector<Real48> RequireSettingsReals(const ShortStr& path, int minRecords) {
  std::vector<Real48> records;
  if (ReadSettingsReals(path, records) && static_cast<int>(records.size()) < minRecords)
    helperState().ioResult = kIoReadPastEnd;
  HaltOnIoError();
  return records;
}

void HaltOnDataError() {
  helperState().ioResult = kIoDataError;
  HaltOnIoError();
  plat::Terminate(1);  // not reached: the I/O result was set
}

}  // namespace foundation
