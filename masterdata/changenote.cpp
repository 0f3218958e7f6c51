/*
 * Writes and reads a small note file laid out as mark, body and a 4-byte checksum over both, so
 * that a reader can tell a whole note from a damaged one or from another kind.
 */
#include "masterdata/changenote.h"

#include <cstdint>
#include <cstring>

#include "foundation/bookjournal.h"
#include "platform/io/file.h"
#include "platform/io/safefile.h"

namespace masterdata {

namespace {

constexpr int64_t kMaxNoteBytes = int64_t{1} << 30;

}  // namespace

bool WriteChangeNote(const std::string& path, std::string_view mark, std::string_view body) {
  std::string bytes(mark);
  bytes.append(body);
  const uint32_t sum = foundation::JournalChecksum(bytes);
  bytes.append(reinterpret_cast<const char*>(&sum), sizeof sum);
  plat::AtomicFileWriter file(path);
  return file.Open() && file.Append(bytes.data(), bytes.size()) && file.Commit();
}

// body is changed only when the result is Whole.
ChangeNoteRead ReadChangeNote(const std::string& path, std::string_view mark, std::string& body) {
  const auto file = plat::ReadWholeFile(path, kMaxNoteBytes);
  if (file.status == plat::WholeFile::Status::CannotOpen) return ChangeNoteRead::Missing;
  const std::string_view bytes(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
  uint32_t sum = 0;
  // The length test comes first, as the subtractions below would wrap around on a shorter file.
  if (!file.ok() || bytes.size() < mark.size() + sizeof sum || bytes.substr(0, mark.size()) != mark)
    return ChangeNoteRead::Damaged;
  std::memcpy(&sum, bytes.data() + bytes.size() - sizeof sum, sizeof sum);
  if (sum != foundation::JournalChecksum(bytes.substr(0, bytes.size() - sizeof sum)))
    return ChangeNoteRead::Damaged;
  // With a 4-byte mark, an 18-byte file holds 10 bytes of body.
  body.assign(bytes.substr(mark.size(), bytes.size() - mark.size() - sizeof sum));
  return ChangeNoteRead::Whole;
}

}  // namespace masterdata
