/*
 * Decodes two small settings files into the document settings. Each loader reads the whole file as
 * bytes, decodes it into locals and assigns to settings() only after the last check, so a bad file
 * leaves the previous values. Failures leave through Halt, whose false tells the caller to stop as
 * well.
 */
#include "documents/startupfiles.h"

#include "documents/docsettings.h"
#include "documents/linestore.h"
#include "foundation/docpaths.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/settingsfile.h"
#include "foundation/startconfig.h"

namespace documents {

namespace {

constexpr int kDefaultPositions = 500;

bool Halt(int code) {
  foundation::helperState().ioResult = code;
  foundation::HaltOnIoError();
  return false;
}

}  // namespace

bool LoadDocumentCapacities() {
  std::string bytes;
  if (!foundation::ReadSettingsBytes(
          foundation::ResolveExistingPath(foundation::config().pathTable[foundation::kNetworkUserDirectory] +
                                          "zeilen"),
          bytes))
    return Halt(foundation::IoResult());
  if (bytes.size() < 2) return Halt(foundation::kIoReadPastEnd);
  if (bytes.size() % 2 != 0) return Halt(foundation::kIoDataError);
  auto value = [&](std::size_t k) {
    // Low byte first and signed: the bytes F4 01 give 500.
    return static_cast<int16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
  };
  int lines = value(0);
  int positions = bytes.size() >= 4 ? value(1) : kDefaultPositions;
  if (lines > kMaxLineCapacity) lines = 30000;
  if (positions > kMaxPositionCapacity) positions = 9999;
  // Only the upper ends are clamped above. A stored 50000 reads as -15536 in 16 signed bits, so it
  // ends here as a data error.
  if (lines < kMinLineCapacity || positions < kMinPositionCapacity) return Halt(foundation::kIoDataError);
  settings().lineCapacity = lines;
  settings().positionCapacity = positions;
  return true;
}

bool LoadOwnCompanyLines() {
  std::string bytes;
  if (!foundation::ReadSettingsBytes(foundation::ResolveExistingPath(
                                         foundation::config().pathTable[foundation::kClientDirectory] + "ts"),
                                     bytes))
    return Halt(foundation::IoResult());
  std::array<ShortStr, kOwnCompanyLines> lines{};
  std::size_t at = 0;
  for (auto& line : lines) {
    while (true) {
      // The last line needs its byte 13 too; a file that stops without it counts as cut short.
      if (at >= bytes.size()) return Halt(foundation::kIoReadPastEnd);
      const unsigned char b = static_cast<unsigned char>(bytes[at++]);
      if (b == 13) break;
      // Surplus characters are dropped but still read up to the 13, so the next line starts at the
      // right byte.
      if (static_cast<int>(line.size()) < kOwnCompanyLineLength) line += static_cast<char>(b + 12);
    }
  }
  settings().ownCompanyLines = lines;
  return true;
}

}  // namespace documents
