#pragma once
// Printer slots and form layouts: the ten slots of DRUCKPAR.NEU and the ten
// layouts of FORMULAR.DAT in the network-users directory, read once at start
// (and again when the print settings are reloaded); defaults come from the
// older two-record DRUCKPAR.DAT when a file is missing. The system never
// writes these files; the writers serve the installation builder and tests
// and keep every byte the system does not read.

#include <array>
#include <cstdint>
#include <string>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace plat {
class Font;
}

namespace output {

using foundation::ShortStr;

inline constexpr int kPrinterSlots = 10;
inline constexpr int kFormLayouts = 10;
inline constexpr std::size_t kPrinterSlotSize = 3197;
inline constexpr std::size_t kFormLayoutSize = 4052;
inline constexpr std::size_t kOldParamsRecordSize = 1120;
inline constexpr int kFileSlot = 8, kScreenSlot = 9, kPreviewSlot = 10;

// The output device of a job.
enum PrintDeviceKind : uint8_t {
  kDeviceNone = 0,
  kDeviceFile = 8,
  kDeviceScreen = 11,
  kDeviceQueue = 12,
  kDevicePreview = 13,
};
[[nodiscard]] inline bool IsPrinterDevice(int device) {
  return device >= 1 && device <= 7;
}

// The 50-byte 16-bit LOGFONT of a slot's or form's font.
struct FontDescription {
  int16_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
  uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
  uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  std::string faceName;  // up to 31 characters
};

struct PrinterSlot {
  ShortStr name, device, driver, port;
  std::array<uint8_t, 7> specialChars{};  // sent for Ä Ö Ü ä ö ü ß
  std::array<FontDescription, 5> fonts;   // attribute 1..5 at index 0..4
  std::array<int16_t, 5> pointSizes{};
  std::array<int32_t, 5> colours{};
  // Attribute k on at 2(k-1), off at 2(k-1)+1: the queue codes 1..10.
  std::array<ShortStr, 10> controlStrings;
  foundation::Real48 topCm, bottomCm, leftCm;
  uint8_t topLines = 0, bottomLines = 0, leftColumns = 0, pageLength = 0;
  bool formFeed = false, singleSheet = false;
  ShortStr fileName;
  std::array<uint8_t, kPrinterSlotSize> raw{};  // the record as read, unread bytes kept

  const ShortStr& attributeString(int attribute, bool on) const {
    return controlStrings[2 * (attribute - 1) + (on ? 0 : 1)];
  }
};

struct FormLayout {
  ShortStr name;
  uint8_t printerSlot = 0;  // 0 none, 1..7 a printer, 8 the file slot
  std::array<std::array<ShortStr, 2>, 8> controlStrings;
  std::array<FontDescription, 5> fonts;
  std::array<int16_t, 5> pointSizes{};
  std::array<int32_t, 5> colours{};
  std::array<uint8_t, 23> positions{};  // offsets 2414..2436
  std::array<ShortStr, 5> texts;
  std::array<int16_t, 5> layoutValues{};  // offsets 3042..3051
  std::array<int16_t, 3> paperBins{};
  uint8_t headFirstLine = 0;  // offset 3133
  bool graphicFlag = false;   // offset 3135
  ShortStr firstPagePicture, followPagePicture, firstPageRichText, followPageRichText;
  std::array<uint8_t, kFormLayoutSize> raw{};

  // A page-layout position by its record offset (2414..2436).
  uint8_t position(int offset) const { return positions[offset - 2414]; }
  void setPosition(int offset, uint8_t v) { positions[offset - 2414] = v; }
  // A layout value by its record offset (3042..3050, even).
  int16_t layoutValue(int offset) const { return layoutValues[(offset - 3042) / 2]; }
};

PrinterSlot DecodePrinterSlot(const uint8_t* bytes);
void EncodePrinterSlot(const PrinterSlot& slot, uint8_t* out);
FormLayout DecodeFormLayout(const uint8_t* bytes);
void EncodeFormLayout(const FormLayout& form, uint8_t* out);

// The two tables, slot and form numbers 1-based.
struct PrintTables {
  std::array<PrinterSlot, kPrinterSlots> slots;
  std::array<FormLayout, kFormLayouts> forms;
  PrinterSlot& slot(int n) { return slots[n - 1]; }
  FormLayout& form(int n) { return forms[n - 1]; }
};
PrintTables& printTables();
void ResetPrintTables();

// The files in the network-users directory.
ShortStr PrinterParamsPath();
ShortStr FormParamsPath();
ShortStr OldPrinterParamsPath();

// Fill the tables; an unreadable file ends the program with the I/O text.
void ReadPrinterParams();
void ReadFormParams();
// Installs the readers for LoadPrintSettings and runs them with the path
// table and the user flags.
void InitializePrintEngineUnit();

// The byte-exact writers of the set-up tool (installation builder, tests).
[[nodiscard]] bool WritePrinterParams(const std::string& path,
                                      const std::array<PrinterSlot, kPrinterSlots>& slots);
[[nodiscard]] bool WriteFormParams(const std::string& path,
                                   const std::array<FormLayout, kFormLayouts>& forms);

// Names as the dialogs list them: an empty name is one blank.
ShortStr GetPrinterSlotName(int slot);
ShortStr GetFormName(int form);

// Sets a font from a description at the printer's resolution.
void ApplyFontDescription(const FontDescription& d, plat::Font& font, int pointSize, int pixelsPerInch);

// 1 no Windows printer, 2 not for this printer, 3 not for this form.
void ShowPrintSetupError(int kind);

}  // namespace output
