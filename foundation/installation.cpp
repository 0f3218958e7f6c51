/*
 * Writes a complete set of settings files and data directories from options gathered beforehand.
 * The chained setters only change fields and touch no disk; build() does the work, first the
 * directories, then the files, then the deliberate damage, so that damage lands on finished files.
 * directory() and pathOf() decide where each thing lies, and position 54 of the option line also
 * selects the names of the labour and fixed cost files. The first failure ends the build with its
 * reason in error_ and leaves what was already written in place.
 */
#include "foundation/installation.h"

#include <cerrno>

#include "platform/io/file.h"
#include "platform/io/paths.h"
#include "platform/io/system.h"

namespace foundation {

namespace {

constexpr const char* kCrLf = "\r\n";

std::string RealBytes(Extended v) {
  const Real48 r(v);
  return std::string(r.bytes().begin(), r.bytes().end());
}

// Low byte first: 5000 is 0x1388 and gives 88 13. Only the low 16 bits of a larger value survive.
std::string Int16Bytes(int v) {
  const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

// The last line gets its CR LF too, so an empty entry still counts as a line in the file.
std::string TextFile(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + kCrLf;
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

}  // namespace

// Entry 0 is empty so that the slot number is the index. Slot 11 has no entry because its name
// comes from clientDirectory().
const std::array<const char*, 11>& InstallationBuilder::SlotNames() {
  static const std::array<const char*, 11> names = {"",         "STAMM",    "ADRESSEN", "ANGEBOTE",
                                                    "AUFMASSE", "BRIEFE",   "TEMP",     "OVERLAY",
                                                    "NETZUSER", "AUSLAGER", "BAUSTELL"};
  return names;
}

InstallationBuilder::InstallationBuilder(std::string root) : root_(plat::WithTrailingSlash(std::move(root))) {
  // Position 40 '1': printing through the window system, not direct.
  flags_ = std::string(80, '0');
  flags_[40 - 1] = '1';
  // The street literal is split because the following 'e' is a hex digit and would join the \xE1
  // escape.
  companyLines_ = {"Musterbetrieb Elektro GmbH",
                   "Hauptstra\xE1"
                   "e 12",
                   "12345 Musterstadt",
                   "Telefon 01234/56789",
                   "Telefax 01234/56790",
                   "info@musterbetrieb.de",
                   "Sparkasse Musterstadt",
                   "USt-IdNr. DE123456789"};
  // Makes a relative root absolute, since konf.dat carries these paths when no drive letter is
  // set. Nothing is put between the parts, so CurrentDirectory has to end in a separator.
  if (!root_.empty() && root_[0] != '/') root_ = plat::CurrentDirectory() + root_;
}

InstallationBuilder& InstallationBuilder::windowsPaths(char drive) {
  drive_ = drive;
  return *this;
}

InstallationBuilder& InstallationBuilder::clientDirectory(const std::string& name) {
  client_ = name;
  return *this;
}

// Positions below 1 are ignored, and a line that is too short is filled up with '0': "1" with
// position 4 set to '1' becomes "1001".
InstallationBuilder& InstallationBuilder::flag(int position, char value) {
  if (position >= 1) {
    if (static_cast<int>(flags_.size()) < position) flags_.resize(static_cast<std::size_t>(position), '0');
    flags_[static_cast<std::size_t>(position - 1)] = value;
  }
  return *this;
}

// Replaces the whole line, including what flag() or euroMode() set before, so call it ahead of
// them.
InstallationBuilder& InstallationBuilder::flagLine(const std::string& line) {
  flags_ = line;
  return *this;
}

InstallationBuilder& InstallationBuilder::flagLine6(const std::string& text) {
  flagLine6_ = text;
  return *this;
}

InstallationBuilder& InstallationBuilder::userFlags(const std::string& line) {
  userFlags_ = line;
  return *this;
}

InstallationBuilder& InstallationBuilder::labourRates(Extended rate1, Extended rate2) {
  rate1_ = rate1;
  rate2_ = rate2;
  return *this;
}

InstallationBuilder& InstallationBuilder::fixedCosts(Extended first, Extended perHour) {
  fixedCosts_ = std::make_pair(first, perHour);
  return *this;
}

InstallationBuilder& InstallationBuilder::vatRate(Extended percent) {
  vat_ = percent;
  return *this;
}

// An empty value leaves "mw" with the VAT record alone, 6 bytes instead of 12.
InstallationBuilder& InstallationBuilder::euroRate(std::optional<Extended> perEuro) {
  euroRate_ = perEuro;
  return *this;
}

InstallationBuilder& InstallationBuilder::networkType(int type) {
  networkType_ = type;
  return *this;
}

InstallationBuilder& InstallationBuilder::stationSlotSwitch(int value) {
  slotSwitch_ = value;
  return *this;
}

InstallationBuilder& InstallationBuilder::capacities(int lines, std::optional<int> positions) {
  lineCapacity_ = lines;
  positionCapacity_ = positions;
  return *this;
}

InstallationBuilder& InstallationBuilder::companyLines(const std::array<std::string, 8>& lines) {
  companyLines_ = lines;
  return *this;
}

InstallationBuilder& InstallationBuilder::mailSystem(bool installed) {
  mail_ = installed;
  return *this;
}

InstallationBuilder& InstallationBuilder::durableWrites(bool on) {
  durable_ = on;
  return *this;
}

// One entry is kept per exact spelling of the name, and a later replaceFile or removeFile for it
// wins. The file need not be one that build() would write.
InstallationBuilder& InstallationBuilder::replaceFile(const std::string& fileName, const std::string& bytes) {
  damage_[fileName] = bytes;
  return *this;
}

InstallationBuilder& InstallationBuilder::removeFile(const std::string& fileName) {
  damage_[fileName] = std::nullopt;
  return *this;
}

// Slot 0, a number out of range and slot 11 without a client directory all give the program
// directory.
std::string InstallationBuilder::directory(int slot) const {
  if (slot == 11 && !client_.empty()) return root_ + client_ + "/";
  if (slot >= 1 && slot <= 10) return root_ + SlotNames()[static_cast<std::size_t>(slot)] + "/";
  return root_;
}

std::string InstallationBuilder::labourFileName() const {
  // The length is tested first because flagLine() may have set a line shorter than 54 characters.
  return flags_.size() >= 54 && flags_[53] == '1' ? "lohn.eat" : "lohn.dat";
}

std::string InstallationBuilder::fixedCostFileName() const {
  return flags_.size() >= 54 && flags_[53] == '1' ? "gemein.eat" : "gemein.dat";
}

// The name is compared without regard to case but returned as spelled. Where the file system tells
// case apart, damage to the printer file must therefore name DRUCKPAR.DAT exactly as build() does,
// or a second file appears.
std::string InstallationBuilder::pathOf(const std::string& fileName) const {
  const std::string name = Lower(fileName);
  if (name == "lohn.dat" || name == "lohn.eat" || name == "gemein.dat" || name == "gemein.eat")
    return directory(1) + fileName;
  if (name == "flaguser.dat" || name == "zeilen" || name == "druckpar.dat") return directory(8) + fileName;
  if (name == "ts") return directory(11) + fileName;
  return root_ + fileName;  // konf.dat, win.ini, flag.dat, "mw", Tambik
}

std::string InstallationBuilder::konfLine(int slot) const {
  if (!drive_) return directory(slot);
  // directory() always begins with root_, so cutting its length leaves the part below it. For
  // drive K, slot 1 gives "K:\STAMM\" and slot 0 gives "K:\".
  std::string rel = directory(slot).substr(root_.size());
  for (char& c : rel) {
    if (c == '/') c = '\\';
  }
  return std::string(1, *drive_) + ":\\" + rel;
}

bool InstallationBuilder::writeFile(const std::string& path, const std::string& bytes) {
  plat::File f;
  // The close is part of the test, so a failure that shows only there is reported as well.
  if (!f.create(path) || !f.writeAt(0, bytes.data(), bytes.size()) || !f.close()) {
    error_ = path + ": " + std::to_string(f.dosError());
    return false;
  }
  return true;
}

namespace {

// The older printer file from which the print engine builds its printer
// slots and form layouts: LPT1, 72 lines, code page 437 unchanged, and an
// A4 layout for the forms "Ohne Kopf" and "Mit Kopf".
std::string OldPrinterParams() {
  // Two records of 1120 bytes with the same content; bytes not set below stay 0. The offsets in
  // the loop count from the start of each record.
  std::string bytes(2 * 1120, '\0');
  for (int r = 0; r < 2; ++r) {
    char* b = bytes.data() + r * 1120;
    b[0] = 1;
    const unsigned char plain[7] = {0x8E, 0x99, 0x9A, 0x84, 0x94, 0x81, 0xE1};
    for (int i = 0; i < 7; ++i) b[129 + i] = static_cast<char>(plain[i]);
    const unsigned char indents[8] = {0, 0, 8, 0, 3, 3, 18, 17};  // 2414..2421
    for (int i = 0; i < 8; ++i) b[392 + i] = static_cast<char>(indents[i]);
    b[401] = 72;
    const unsigned char rows[6] = {2, 3, 4, 9, 6, 62};  // 2424..2429
    for (int i = 0; i < 6; ++i) b[402 + i] = static_cast<char>(rows[i]);
    b[408] = 3;   // 2432: the page line
    b[409] = 64;  // 2430, 2431: the footer texts
    b[410] = 65;
    b[411] = 4;   // 2433: the carry-over at the top
    b[412] = 63;  // 2434: the carry-over at the bottom
  }
  return bytes;
}

}  // namespace

// May be repeated, since the options stay as they are. Files from an earlier build that the
// options no longer ask for are not removed.
bool InstallationBuilder::build() {
  error_.clear();
  // Slot 0 comes first and creates the program directory itself. Without a client directory slot
  // 11 is that directory again, so an existing one must not count as a failure.
  for (int slot = 0; slot <= 11; ++slot) {
    if (!plat::CreateDirectories(directory(slot))) {
      error_ = directory(slot) + ": Verzeichnis nicht anlegbar";
      return false;
    }
  }

  std::vector<std::string> konf;
  for (int slot = 0; slot <= 10; ++slot) konf.push_back(konfLine(slot));
  std::string clientLine;
  if (!client_.empty()) clientLine = std::string(1, '@').append(konfLine(11));
  konf.push_back(clientLine);
  konf.push_back(konfLine(0));

  std::vector<std::string> flagLines = {flags_};
  if (flagLine6_) {
    flagLines.resize(5);
    flagLines.push_back(*flagLine6_);
  }

  std::string mw = RealBytes(vat_);
  if (euroRate_) mw += RealBytes(*euroRate_);

  std::vector<std::string> tambik = {std::to_string(networkType_), ""};
  if (slotSwitch_) tambik.push_back(std::to_string(*slotSwitch_));

  // With the defaults 5000 and 1000 the file is 88 13 E8 03; without a position capacity it has
  // only the first two bytes.
  std::string zeilen = Int16Bytes(lineCapacity_);
  if (positionCapacity_) zeilen += Int16Bytes(*positionCapacity_);

  // "ts" stores each character 12 below its code; byte 13 ends a line.
  std::string ts;
  for (const auto& line : companyLines_) {
    // 'A' (65) is stored as 53. A character with code 25 would be stored as 13 and read as a line
    // end, so the lines must not contain one.
    for (const char c : line) ts += static_cast<char>(static_cast<unsigned char>(c) - 12);
    ts += '\r';
  }

  // Each section ends with an empty line. If none is asked for, the list stays empty and win.ini
  // is not written.
  std::vector<std::string> winIni;
  if (drive_) winIni.insert(winIni.end(), {"[Drives]", std::string(1, *drive_) + "=.", ""});
  if (mail_) winIni.insert(winIni.end(), {"[Mail]", std::string("MAPI=") + (*mail_ ? "1" : "0"), ""});
  if (durable_) {
    winIni.insert(
        winIni.end(),
        {"[Datenbank]",
         "; Durchschreiben=1 (Vorgabe): jede Speicherung liegt vor ihrem Abschluss sicher auf der Platte.",
         "; Durchschreiben=0 ist schneller, sichert aber nur gegen einen Programmabbruch, nicht gegen",
         "; einen Stromausfall: danach kann eine Datei defekt sein und die Reparatur brauchen, die der",
         "; folgende Start anbietet.", std::string("Durchschreiben=") + (*durable_ ? "1" : "0"), ""});
  }

  // The labour file holds rate 2 (sale) before rate 1 (cost), the reverse of the setter's
  // arguments.
  std::vector<std::pair<std::string, std::string>> files = {
      {pathOf("konf.dat"), TextFile(konf)},
      {pathOf("flag.dat"), TextFile(flagLines)},
      {pathOf("mw"), mw},
      {pathOf("Tambik"), TextFile(tambik)},
      {pathOf(labourFileName()), RealBytes(rate2_) + RealBytes(rate1_)},
      {pathOf("zeilen"), zeilen},
      {pathOf("ts"), ts},
      {pathOf("DRUCKPAR.DAT"), OldPrinterParams()},
  };
  if (!winIni.empty()) files.emplace_back(pathOf("win.ini"), TextFile(winIni));
  if (userFlags_) files.emplace_back(pathOf("flaguser.dat"), TextFile({*userFlags_}));
  if (fixedCosts_) {
    // std::to_string writes six decimals, so 12.5 becomes "12.500000" in the default C locale.
    files.emplace_back(pathOf(fixedCostFileName()),
                       TextFile({std::to_string(static_cast<double>(fixedCosts_->first)),
                                 std::to_string(static_cast<double>(fixedCosts_->second))}));
  }
  for (const auto& [path, bytes] : files) {
    if (!writeFile(path, bytes)) return false;
  }

  // Runs last, otherwise the normal files would overwrite the damage. Entries go in order of name,
  // not in the order of the calls.
  for (const auto& [name, bytes] : damage_) {
    int err = 0;
    if (bytes) {
      // A file that is already absent is as good as removed, so ENOENT is not an error.
      if (!writeFile(pathOf(name), *bytes)) return false;
    } else if (!plat::RemoveFile(pathOf(name), &err) && err != ENOENT) {
      error_ = pathOf(name) + ": nicht l\xC3\xB6schbar";
      return false;
    }
  }
  return true;
}

}  // namespace foundation
