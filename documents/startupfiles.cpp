#include "documents/startupfiles.h"

#include <vector>

#include "documents/docpaths.h"
#include "documents/docsettings.h"
#include "documents/linestore.h"
#include "foundation/helpers.h"
#include "foundation/startconfig.h"
#include "platform/file.h"

namespace documents {

namespace {

constexpr int kReadError = 100;  // "Fehler beim Lesen der Datei"
constexpr int kDataError = 13;   // "Datenfehler"
constexpr int kNetworkUsersSlot = 8;
constexpr int kClientSlot = 11;

// Reads the whole file; the DOS code of a failure in `code`.
bool ReadWholeFile(const ShortStr& path, std::vector<unsigned char>& bytes, int& code) {
  plat::File file;
  if (!file.open(ResolveExistingPath(path), plat::OpenMode::Read)) {
    code = file.dosError();
    return false;
  }
  const int64_t size = file.size();
  if (size < 0) {
    code = file.dosError();
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  if (size > 0 && !file.readAt(0, bytes.data(), bytes.size())) {
    code = file.error() ? file.dosError() : kReadError;
    return false;
  }
  file.close();
  return true;
}

bool Refuse(int code, const ShortStr& name) {
  auto& config = foundation::config();
  config.currentFileName = name;
  foundation::ShowIoError(code, name);
  return false;
}

}  // namespace

bool LoadDocumentCapacities() {
  const ShortStr name = "zeilen";
  std::vector<unsigned char> bytes;
  int code = 0;
  if (!ReadWholeFile(foundation::config().pathTable[kNetworkUsersSlot] + name, bytes, code))
    return Refuse(code, name);
  if (bytes.size() < 2) return Refuse(kReadError, name);
  auto value = [&](std::size_t k) { return static_cast<int16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)); };
  int lines = value(0);
  int positions = bytes.size() >= 4 ? value(1) : 500;
  if (lines > kMaxLineCapacity) lines = 30000;
  if (positions > kMaxPositionCapacity) positions = 9999;
  if (lines < kMinLineCapacity || positions < kMinPositionCapacity) return Refuse(kDataError, name);
  auto& store = lineStore();
  store.LineCapacity = lines;
  store.PositionCapacity = positions;
  return true;
}

bool LoadOwnCompanyLines() {
  const ShortStr name = "ts";
  std::vector<unsigned char> bytes;
  int code = 0;
  if (!ReadWholeFile(foundation::config().pathTable[kClientSlot] + name, bytes, code)) return Refuse(code, name);
  std::array<ShortStr, kOwnCompanyLines> lines{};
  std::size_t at = 0;
  for (auto& line : lines) {
    while (true) {
      if (at >= bytes.size()) return Refuse(kReadError, name);
      const unsigned char b = bytes[at++];
      if (b == 13) break;
      if (static_cast<int>(line.size()) < kOwnCompanyLineLength) line += static_cast<char>(b + 12);
    }
  }
  settings().ownCompanyLines = lines;
  return true;
}

}  // namespace documents
