/*
 * Converts the printer slot and form layout tables between fixed-size file records and structs,
 * and holds both in one program-wide instance. Decoding keeps the whole record in raw beside the
 * fields; encoding starts from that copy and lays the fields over it, so bytes that no field
 * covers survive a load and save. Each reader takes its table's file when it exists and otherwise
 * builds defaults from the older parameter file. A blank network-user directory or a file that is
 * too short ends the program, so the path configuration has to be in place before the first read.
 */
#include "output/printparams.h"

#include <cstring>

#include "foundation/docpaths.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/settingsfile.h"
#include "foundation/startconfig.h"
#include "platform/graphics.h"
#include "platform/io/application_hooks.h"
#include "platform/io/file.h"

namespace output {

namespace {

// Field access on a record; a length byte beyond its field is clamped.
ShortStr GetStr(const uint8_t* b, std::size_t off, std::size_t room) {
  // With room 20, a length byte of 200 yields 20 characters, so a damaged length cannot pull in
  // the next field.
  const std::size_t len = std::min<std::size_t>(b[off], room);
  return ShortStr(reinterpret_cast<const char*>(b + off + 1), len);
}
// Text longer than the field is cut to room. Bytes behind the new text are not blanked: "Liste"
// written over "Drucker 10" sets the length to 5 and leaves "er 10" behind it, which GetStr
// ignores.
void PutStr(uint8_t* b, std::size_t off, std::size_t room, const ShortStr& s) {
  if (GetStr(b, off, room) == s) return;  // an unchanged field keeps its bytes
  const std::size_t len = std::min(s.size(), room);
  b[off] = static_cast<uint8_t>(len);
  std::memcpy(b + off + 1, s.data(), len);
}
// Low byte first, whatever the host's byte order: 0x2C 0x01 reads as 300, and 0xFF 0xFF as -1.
int16_t GetI16(const uint8_t* b, std::size_t off) {
  return static_cast<int16_t>(b[off] | (b[off + 1] << 8));
}
void PutI16(uint8_t* b, std::size_t off, int16_t v) {
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
int32_t GetI32(const uint8_t* b, std::size_t off) {
  // Each byte is widened to uint32_t first, because shifting the top byte as an int could run into
  // the sign bit.
  return static_cast<int32_t>(uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 |
                              uint32_t(b[off + 3]) << 24);
}
void PutI32(uint8_t* b, std::size_t off, int32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
foundation::Real48 GetReal(const uint8_t* b, std::size_t off) {
  std::array<uint8_t, 6> r;
  std::memcpy(r.data(), b + off, 6);
  return foundation::Real48::fromBytes(r);
}
void PutReal(uint8_t* b, std::size_t off, const foundation::Real48& r) {
  std::memcpy(b + off, r.bytes().data(), 6);
}

// A font takes 50 bytes: five 16-bit words, eight single bytes and a 32-byte face name ended by a
// zero.
FontDescription GetFont(const uint8_t* b, std::size_t off) {
  FontDescription d;
  d.height = GetI16(b, off);
  d.width = GetI16(b, off + 2);
  d.escapement = GetI16(b, off + 4);
  d.orientation = GetI16(b, off + 6);
  d.weight = GetI16(b, off + 8);
  d.italic = b[off + 10];
  d.underline = b[off + 11];
  d.strikeOut = b[off + 12];
  d.charSet = b[off + 13];
  d.outPrecision = b[off + 14];
  d.clipPrecision = b[off + 15];
  d.quality = b[off + 16];
  d.pitchAndFamily = b[off + 17];
  const char* face = reinterpret_cast<const char*>(b + off + 18);
  d.faceName.assign(face, strnlen(face, 32));
  // A face field without a terminator would give 32 characters; 31 is the limit so that PutFont
  // still has room for the zero.
  if (d.faceName.size() > 31) d.faceName.resize(31);
  return d;
}
void PutFont(uint8_t* b, std::size_t off, const FontDescription& d) {
  PutI16(b, off, d.height);
  PutI16(b, off + 2, d.width);
  PutI16(b, off + 4, d.escapement);
  PutI16(b, off + 6, d.orientation);
  PutI16(b, off + 8, d.weight);
  const uint8_t bytes[8] = {d.italic,       d.underline,     d.strikeOut, d.charSet,
                            d.outPrecision, d.clipPrecision, d.quality,   d.pitchAndFamily};
  // The order of the array above is the record's order at offsets 10 to 17 and must match GetFont.
  std::memcpy(b + off + 10, bytes, 8);
  // The face keeps the bytes after its terminator as they were.
  const std::size_t len = std::min<std::size_t>(d.faceName.size(), 31);
  const char* old = reinterpret_cast<const char*>(b + off + 18);
  const std::size_t oldLen = std::min<std::size_t>(strnlen(old, 32), 31);
  // Both lengths are capped at 31, so an unterminated 32-byte face that was only read and written
  // back compares equal and is left alone. The terminator lands at offset 49 at the latest, the
  // last byte of the font.
  if (oldLen != len || std::memcmp(old, d.faceName.data(), len) != 0) {
    std::memcpy(b + off + 18, d.faceName.data(), len);
    b[off + 18 + len] = 0;
  }
}

}  // namespace

// Expects kPrinterSlotSize readable bytes at b. The offsets must agree with EncodePrinterSlot;
// byte 2092, for one, is not decoded and lives on only in raw.
PrinterSlot DecodePrinterSlot(const uint8_t* b) {
  PrinterSlot s;
  std::memcpy(s.raw.data(), b, kPrinterSlotSize);
  s.name = GetStr(b, 0, 20);
  s.device = GetStr(b, 21, 80);
  s.driver = GetStr(b, 102, 80);
  s.port = GetStr(b, 183, 80);
  std::memcpy(s.specialChars.data(), b + 264, 7);
  for (int n = 1; n <= 5; ++n) {
    // The offsets count from n = 1: font 1 starts at 271, right behind the seven special
    // characters, and font 5 at 471. The arrays count from 0, hence n - 1.
    s.fonts[n - 1] = GetFont(b, 221 + 50 * n);
    s.pointSizes[n - 1] = GetI16(b, 1055 + 2 * n);
    s.colours[n - 1] = GetI32(b, 1065 + 4 * n);
  }
  // Two strings for each of five attributes: attribute a has its pair at 2 * (a - 1) and the index
  // after it. Each takes 81 bytes, a length byte and 80 characters.
  for (int i = 0; i < 10; ++i) s.controlStrings[i] = GetStr(b, 1093 + 81 * i, 80);
  s.topCm = GetReal(b, 2065);
  s.bottomCm = GetReal(b, 2071);
  s.leftCm = GetReal(b, 2077);
  s.topLines = b[2089];
  s.bottomLines = b[2090];
  s.leftColumns = b[2091];
  s.pageLength = b[2093];
  s.formFeed = b[2094] != 0;
  s.singleSheet = b[2095] != 0;
  s.fileName = GetStr(b, 2096, 100);
  return s;
}

// Overwrites all kPrinterSlotSize bytes at b. The raw copy has to come first, since the Put
// helpers compare each field with the bytes already there to decide whether to touch it.
void EncodePrinterSlot(const PrinterSlot& s, uint8_t* b) {
  std::memcpy(b, s.raw.data(), kPrinterSlotSize);
  PutStr(b, 0, 20, s.name);
  PutStr(b, 21, 80, s.device);
  PutStr(b, 102, 80, s.driver);
  PutStr(b, 183, 80, s.port);
  std::memcpy(b + 264, s.specialChars.data(), 7);
  for (int n = 1; n <= 5; ++n) {
    PutFont(b, 221 + 50 * n, s.fonts[n - 1]);
    PutI16(b, 1055 + 2 * n, s.pointSizes[n - 1]);
    PutI32(b, 1065 + 4 * n, s.colours[n - 1]);
  }
  for (int i = 0; i < 10; ++i) PutStr(b, 1093 + 81 * i, 80, s.controlStrings[i]);
  PutReal(b, 2065, s.topCm);
  PutReal(b, 2071, s.bottomCm);
  PutReal(b, 2077, s.leftCm);
  b[2089] = s.topLines;
  b[2090] = s.bottomLines;
  b[2091] = s.leftColumns;
  b[2093] = s.pageLength;
  // A boolean byte other than 1 that still means "on" stays as it was.
  if ((b[2094] != 0) != s.formFeed) b[2094] = s.formFeed;
  if ((b[2095] != 0) != s.singleSheet) b[2095] = s.singleSheet;
  PutStr(b, 2096, 100, s.fileName);
}

// Counterpart of EncodeFormLayout and bound to the same offsets; b must hold kFormLayoutSize
// bytes.
FormLayout DecodeFormLayout(const uint8_t* b) {
  FormLayout f;
  std::memcpy(f.raw.data(), b, kFormLayoutSize);
  f.name = GetStr(b, 0, 20);
  // Only slots up to 8 can be tied to a form; a stored 9 or more becomes 0.
  f.printerSlot = b[21] >= 9 ? 0 : b[21];
  // Eight pairs of 81-byte strings: the last one (k = 8, j = 1) starts at 1237 and ends at 1317,
  // just before font 1 at 1318.
  for (int k = 1; k <= 8; ++k)
    for (int j = 0; j < 2; ++j) f.controlStrings[k - 1][j] = GetStr(b, 22 + 162 * (k - 1) + 81 * j, 80);
  for (int n = 1; n <= 5; ++n) {
    f.fonts[n - 1] = GetFont(b, 1268 + 50 * n);
    f.pointSizes[n - 1] = GetI16(b, 2364 + 2 * n);
    f.colours[n - 1] = GetI32(b, 2378 + 4 * n);
  }
  // The 23 position bytes stay one block covering record offsets 2414 to 2436; the first text
  // follows at 2437.
  std::memcpy(f.positions.data(), b + 2414, 23);
  for (int i = 0; i < 5; ++i) {
    f.texts[i] = GetStr(b, 2437 + 121 * i, 120);
    f.layoutValues[i] = GetI16(b, 3042 + 2 * i);
  }
  for (int k = 0; k < 3; ++k) f.paperBins[k] = GetI16(b, 3052 + 2 * k);
  f.headFirstLine = b[3133];
  f.graphicFlag = b[3135] != 0;
  f.firstPagePicture = GetStr(b, 3136, 100);
  f.followPagePicture = GetStr(b, 3237, 100);
  f.firstPageRichText = GetStr(b, 3338, 100);
  f.followPageRichText = GetStr(b, 3439, 100);
  return f;
}

// Works like EncodePrinterSlot: raw first, then the fields over it, so that unchanged fields and
// undecoded bytes come out as they were read.
void EncodeFormLayout(const FormLayout& f, uint8_t* b) {
  std::memcpy(b, f.raw.data(), kFormLayoutSize);
  PutStr(b, 0, 20, f.name);
  // A slot byte of 9 or more was read as 0; it stays as stored unless changed.
  if (!(f.printerSlot == 0 && b[21] >= 9)) b[21] = f.printerSlot;
  for (int k = 1; k <= 8; ++k)
    for (int j = 0; j < 2; ++j) PutStr(b, 22 + 162 * (k - 1) + 81 * j, 80, f.controlStrings[k - 1][j]);
  for (int n = 1; n <= 5; ++n) {
    PutFont(b, 1268 + 50 * n, f.fonts[n - 1]);
    PutI16(b, 2364 + 2 * n, f.pointSizes[n - 1]);
    PutI32(b, 2378 + 4 * n, f.colours[n - 1]);
  }
  std::memcpy(b + 2414, f.positions.data(), 23);
  for (int i = 0; i < 5; ++i) {
    PutStr(b, 2437 + 121 * i, 120, f.texts[i]);
    PutI16(b, 3042 + 2 * i, f.layoutValues[i]);
  }
  for (int k = 0; k < 3; ++k) PutI16(b, 3052 + 2 * k, f.paperBins[k]);
  b[3133] = f.headFirstLine;
  // As with the slot's booleans, a stored value such as 255 already means true and is rewritten
  // only when the flag really changes.
  if ((b[3135] != 0) != f.graphicFlag) b[3135] = f.graphicFlag;
  PutStr(b, 3136, 100, f.firstPagePicture);
  PutStr(b, 3237, 100, f.followPagePicture);
  PutStr(b, 3338, 100, f.firstPageRichText);
  PutStr(b, 3439, 100, f.followPageRichText);
}

PrintTables& printTables() {
  static PrintTables tables;
  return tables;
}

// Assigns into the same object, so references to the tables stay valid but see the initial
// contents.
void ResetPrintTables() {
  printTables() = PrintTables{};
}

namespace {

ShortStr NetworkUsersFile(const char* name) {
  return foundation::ResolveExistingPath(foundation::config().pathTable[foundation::kNetworkUserDirectory] +
                                         name);
}

// The code goes into the shared I/O result first, because HaltOnIoError takes no argument and
// works from that state. The throw also keeps the noreturn promise should the call come back.
[[noreturn]] void Halt(int code) {
  foundation::helperState().ioResult = code;
  foundation::HaltOnIoError();
  throw std::logic_error("print settings unreadable");  // HaltOnIoError ends the program
}

// Without this directory the file names below would resolve to some other place, so a blank entry
// stops the program after the notice.
void RequirePathSlot(const char* message) {
  if (foundation::TrimBlanks(foundation::config().pathTable[foundation::kNetworkUserDirectory]).empty()) {
    foundation::ShowNotice(message);
    plat::Terminate(1);
  }
}

// Reads the first `count` records; a shorter file ends the program.
std::string ReadRecords(const ShortStr& path, std::size_t recordSize, std::size_t count) {
  std::string bytes;
  if (!foundation::ReadSettingsBytes(path, bytes)) Halt(foundation::IoResult());
  if (bytes.size() < recordSize * count) Halt(foundation::kIoReadPastEnd);
  // Anything behind the expected records is dropped, so a longer file is accepted.
  bytes.resize(recordSize * count);
  return bytes;
}

// The old file holds two records of kOldParamsRecordSize, and both must be present. It is needed
// only while one of the newer files does not exist.
std::string ReadOldParams() {
  const ShortStr path = OldPrinterParamsPath();
  if (!foundation::FileExistsShort(path)) foundation::ShowIoError(2, path);
  return ReadRecords(path, kOldParamsRecordSize, 2);
}

// Old strings take 16 bytes, a length byte and up to 15 characters.
ShortStr OldStr(const std::string& rec, std::size_t off) {
  return GetStr(reinterpret_cast<const uint8_t*>(rec.data()), off, 15);
}

constexpr uint8_t kPlainSpecialChars[7] = {0x8E, 0x99, 0x9A, 0x84, 0x94, 0x81, 0xE1};

// Slots 1 to 3 take over the old records, slots 4 to 7 get fixed control strings, and the file,
// screen and preview slots need little more than a name. The caller has emptied the slots before,
// so fields not set here keep their initial values.
void DefaultPrinterSlots(PrintTables& t) {
  const std::string bytes = ReadOldParams();
  const std::string rec[2] = {bytes.substr(0, kOldParamsRecordSize), bytes.substr(kOldParamsRecordSize)};
  auto fromRecord = [&](PrinterSlot& s, const std::string& r) {
    std::memcpy(s.specialChars.data(), r.data() + 129, 7);
    s.pageLength = static_cast<uint8_t>(r[401]);
    s.singleSheet = r[400] == 1;
    // Form feed counts as on only when both strings contain the character 0x0C. They are the
    // fields that DefaultFormLayouts copies to controlStrings[6][1] and controlStrings[7][0].
    s.formFeed =
        OldStr(r, 344).find('\x0C') != ShortStr::npos && OldStr(r, 360).find('\x0C') != ShortStr::npos;
    // Record order wide, underline, bold, condensed; slot attributes 2, 4, 5, 3.
    const int attributes[4] = {2, 4, 5, 3};
    // For i = 0 (wide, attribute 2) the old strings at offsets 1 and 17 go to controlStrings[2]
    // and [3]; for i = 3 (condensed, attribute 3) those at 97 and 113 go to [4] and [5].
    for (int i = 0; i < 4; ++i) {
      s.controlStrings[2 * (attributes[i] - 1)] = OldStr(r, 1 + 32 * i);
      s.controlStrings[2 * (attributes[i] - 1) + 1] = OldStr(r, 17 + 32 * i);
    }
  };
  t.slot(1).name = "Listendrucker";
  t.slot(1).port = "LPT1:";
  // The list printer shares the second old record with slot 3 but always gets LPT1, whatever port
  // byte that record has.
  fromRecord(t.slot(1), rec[1]);
  for (int n = 2; n <= 3; ++n) {
    const std::string& r = rec[n - 2];
    t.slot(n).name = "Drucker " + std::to_string(n);
    t.slot(n).port = r[0] == 2 ? "LPT2:" : "LPT1:";
    fromRecord(t.slot(n), r);
  }
  for (int n = 4; n <= 7; ++n) {
    PrinterSlot& s = t.slot(n);
    s.name = "Drucker " + std::to_string(n);
    std::memcpy(s.specialChars.data(), kPlainSpecialChars, 7);
    s.pageLength = 72;
    // Pairs in attribute order, the first left empty. The string with a zero byte needs its
    // explicit length, or it would end at the zero. The escape sequences before E and F are split
    // because both letters are hex digits and would otherwise join the \x escape.
    s.controlStrings = {"",
                        "",
                        "\x0E",
                        "\x14",
                        "\x0F",
                        "\x12",
                        ShortStr("\x1B-\x01"),
                        ShortStr("\x1B-\x00", 3),
                        "\x1B"
                        "E",
                        "\x1B"
                        "F"};
  }
  t.slot(kFileSlot).name = "Datei";
  std::memcpy(t.slot(kFileSlot).specialChars.data(), kPlainSpecialChars, 7);
  t.slot(kScreenSlot).name = "Bildschirm";
  t.slot(kPreviewSlot).name = "Vorschau";
  // Brings raw in line with the fields, as it is for slots read from a file.
  for (PrinterSlot& s : t.slots) EncodePrinterSlot(s, s.raw.data());
}

// Forms 2 and 3 come from the old records and forms 4 to 10 from fixed positions; form 1 gets just
// its name and printer slot.
void DefaultFormLayouts(PrintTables& t) {
  const std::string bytes = ReadOldParams();
  t.form(1).name = "Liste";
  t.form(1).printerSlot = 1;
  for (int n = 2; n <= 3; ++n) {
    FormLayout& f = t.form(n);
    // Form 2 reads the first record and form 3 the second, the same ones printer slots 2 and 3 are
    // built from, so each form matches the printer it names.
    const auto* r = reinterpret_cast<const uint8_t*>(bytes.data()) + (n - 2) * kOldParamsRecordSize;
    f.name = n == 2 ? "Ohne Kopf" : "Mit Kopf";
    f.printerSlot = static_cast<uint8_t>(n);
    // setPosition takes the offset within the form record, not an index. The copies up to offset
    // 2423 below fill all 23 position bytes, but not in the old order: old bytes 408, 409 and 410
    // go to 2432, 2430 and 2431.
    for (int i = 0; i < 8; ++i) f.setPosition(2414 + i, r[392 + i]);
    for (int i = 0; i < 6; ++i) f.setPosition(2424 + i, r[402 + i]);
    f.setPosition(2432, r[408]);
    f.setPosition(2430, r[409]);
    f.setPosition(2431, r[410]);
    for (int i = 0; i < 4; ++i) f.setPosition(2433 + i, r[411 + i]);
    f.setPosition(2422, r[1030]);
    f.setPosition(2423, r[1031]);
    // The five words go to the layout values the offsets name; the bins stay 0.
    for (int i = 0; i < 5; ++i) f.layoutValues[i] = GetI16(r, 1020 + 2 * i);
    for (int k = 1; k <= 8; ++k)
      for (int j = 0; j < 2; ++j) f.controlStrings[k - 1][j] = GetStr(r, 136 + 32 * (k - 1) + 16 * j, 15);
    f.headFirstLine = 1;
  }
  for (int n = 4; n <= 10; ++n) {
    FormLayout& f = t.form(n);
    f.name = "Formular " + std::to_string(n);
    const std::pair<int, uint8_t> defaults[] = {{2416, 8},  {2418, 3},  {2419, 3},  {2420, 18},
                                                {2421, 17}, {2426, 10}, {2427, 9},  {2428, 6},
                                                {2429, 67}, {2430, 68}, {2431, 69}, {2432, 5}};
    for (auto [offset, value] : defaults) f.setPosition(offset, value);
  }
  for (FormLayout& f : t.forms) EncodeFormLayout(f, f.raw.data());
}

}  // namespace

ShortStr PrinterParamsPath() {
  return NetworkUsersFile("DRUCKPAR.NEU");
}
ShortStr FormParamsPath() {
  return NetworkUsersFile("FORMULAR.DAT");
}
ShortStr OldPrinterParamsPath() {
  return NetworkUsersFile("DRUCKPAR.DAT");
}

// Fills the shared slots. With no file the defaults exist only in memory, as nothing is written
// here.
void ReadPrinterParams() {
  RequirePathSlot("Kann Druckparameter nicht lesen KONF.DAT ist vermutlich falsch");
  PrintTables& t = printTables();
  const ShortStr path = PrinterParamsPath();
  if (!foundation::FileExistsShort(path)) {
    t.slots = {};
    DefaultPrinterSlots(t);
    return;
  }
  // The records are decoded only after the whole file has been read and its size checked, so the
  // table is never left half replaced.
  const std::string bytes = ReadRecords(path, kPrinterSlotSize, kPrinterSlots);
  for (int n = 0; n < kPrinterSlots; ++n)
    t.slots[n] = DecodePrinterSlot(reinterpret_cast<const uint8_t*>(bytes.data()) + n * kPrinterSlotSize);
}

// Same course as ReadPrinterParams for the forms; either file may be missing on its own, and only
// its table is then built from defaults.
void ReadFormParams() {
  RequirePathSlot("Kann Formularparameter nicht lesen KONF.DAT ist vermutlich falsch");
  PrintTables& t = printTables();
  const ShortStr path = FormParamsPath();
  if (!foundation::FileExistsShort(path)) {
    t.forms = {};
    DefaultFormLayouts(t);
    return;
  }
  const std::string bytes = ReadRecords(path, kFormLayoutSize, kFormLayouts);
  for (int n = 0; n < kFormLayouts; ++n)
    t.forms[n] = DecodeFormLayout(reinterpret_cast<const uint8_t*>(bytes.data()) + n * kFormLayoutSize);
}

// Registers the readers with the configuration so that code there can reload both tables. The path
// configuration is loaded before the two reads because they find their files through its path
// table.
void InitializePrintEngineUnit() {
  foundation::config().printSettingsReaders = [] {
    ReadPrinterParams();
    ReadFormParams();
  };
  foundation::LoadPathConfig();
  ReadPrinterParams();
  ReadFormParams();
  foundation::LoadUserFlags();
}

namespace {

// Builds the complete file image in memory before the file is created. The array size is fixed at
// 10, so changing the slot or form count stops this from compiling.
template <std::size_t Size, typename Record, typename Encode>
bool WriteTable(const std::string& path, const std::array<Record, 10>& records, Encode encode) {
  std::string bytes(Size * records.size(), '\0');
  for (std::size_t n = 0; n < records.size(); ++n)
    encode(records[n], reinterpret_cast<uint8_t*>(bytes.data()) + n * Size);
  plat::File file;
  // The first failing step ends the chain and gives false; the result of close counts too, since a
  // write error may only show there.
  return file.create(path) && file.writeAt(0, bytes.data(), bytes.size()) && file.close();
}

}  // namespace

// Writes the records passed in, not the shared table, so a caller that edits a copy must store it
// in printTables() itself.
bool WritePrinterParams(const std::string& path, const std::array<PrinterSlot, kPrinterSlots>& slots) {
  return WriteTable<kPrinterSlotSize>(path, slots, EncodePrinterSlot);
}

bool WriteFormParams(const std::string& path, const std::array<FormLayout, kFormLayouts>& forms) {
  return WriteTable<kFormLayoutSize>(path, forms, EncodeFormLayout);
}

// An unknown slot or an unnamed one gives a single blank, so the result is never empty.
ShortStr GetPrinterSlotName(int slot) {
  if (slot < 1 || slot > kPrinterSlots) return " ";
  const ShortStr& name = printTables().slot(slot).name;
  return name.empty() ? " " : name;
}

ShortStr GetFormName(int form) {
  if (form < 1 || form > kFormLayouts) return " ";
  const ShortStr& name = printTables().form(form).name;
  return name.empty() ? " " : name;
}

// Only face name, weight and the three style bytes come from the description; its height, width
// and angles are ignored, and the size comes from pointSize.
void ApplyFontDescription(const FontDescription& d, plat::Font& font, int pointSize, int pixelsPerInch) {
  font.setName(d.faceName);
  plat::FontStyles style = 0;
  // 400 is the regular weight in Windows, so 400 stays plain while 401 and above, such as 700,
  // turn bold.
  if (d.weight >= 401) style |= plat::fsBold;
  if (d.italic) style |= plat::fsItalic;
  if (d.underline) style |= plat::fsUnderline;
  if (d.strikeOut) style |= plat::fsStrikeOut;
  font.setStyle(style);
  font.setPixelsPerInch(pixelsPerInch);
  font.setSize(pointSize);
}

void ShowPrintSetupError(int kind) {
  static const char* const texts[] = {"Kein Windows-Drucker zu diesem Kelvo-Drucker hinterlegt",
                                      "Funktion zu diesem Drucker nicht m\x94glich",
                                      "Funktion zu diesem Formular nicht m\x94glich"};
  // The kinds count from 1 in the order of the texts; another value shows nothing.
  if (kind >= 1 && kind <= 3) foundation::ShowNotice(texts[kind - 1]);
}

}  // namespace output
