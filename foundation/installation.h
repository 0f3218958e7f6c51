#pragma once
// Builds an installation in a directory: the program directory with konf.dat,
// flag.dat, "mw", Tambik, win.ini, the data directories konf.dat names, and in
// them lohn.dat, flaguser.dat, "zeilen" and "ts", all in their real formats
// (6-byte reals, CR LF text lines in code page 437). Tests and the demo set-up
// share it; options set flags and rates or damage files on purpose.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/real48.h"

namespace foundation {

class InstallationBuilder {
 public:
  // root: the program directory (system directory), created when missing.
  explicit InstallationBuilder(std::string root);

  // konf.dat with drive-letter paths ("K:\STAMM\"), the letter mapped to the
  // program directory in win.ini; otherwise absolute host paths.
  InstallationBuilder& windowsPaths(char drive = 'K');
  // Line 12 of konf.dat: "@" and a client directory below the program directory.
  InstallationBuilder& clientDirectory(const std::string& name);

  // flag.dat: one character of the option line (1-based position).
  InstallationBuilder& flag(int position, char value);
  InstallationBuilder& euroMode(bool on = true) { return flag(54, on ? '1' : '0'); }
  InstallationBuilder& flagLine(const std::string& line);   // the whole first line
  InstallationBuilder& flagLine6(const std::string& text);  // the two short texts of line 6
  InstallationBuilder& userFlags(const std::string& line);  // flaguser.dat

  // lohn.dat (lohn.eat in euro mode): rate 1 (cost) and rate 2 (sale).
  InstallationBuilder& labourRates(Extended rate1, Extended rate2);
  // gemein.dat (gemein.eat): its first value and the fixed costs per hour.
  InstallationBuilder& fixedCosts(Extended first, Extended perHour);
  // "mw": the VAT rate and the national currency per euro (none: one record).
  InstallationBuilder& vatRate(Extended percent);
  InstallationBuilder& euroRate(std::optional<Extended> perEuro);

  InstallationBuilder& networkType(int type);
  InstallationBuilder& stationSlotSwitch(int value);
  // "zeilen": line capacity and (optional) position capacity.
  InstallationBuilder& capacities(int lines, std::optional<int> positions);
  // "ts": the eight own-company lines (code page 437).
  InstallationBuilder& companyLines(const std::array<std::string, 8>& lines);
  InstallationBuilder& mailSystem(bool installed);
  // The section [Datenbank] of win.ini with Durchschreiben and the words
  // that tell the one who edits it what each value risks.
  InstallationBuilder& durableWrites(bool on);

  // Damage on purpose: after writing, the named settings file gets these
  // bytes, or is removed.
  InstallationBuilder& replaceFile(const std::string& fileName, const std::string& bytes);
  InstallationBuilder& removeFile(const std::string& fileName);

  // Writes everything; false with error() naming what failed.
  [[nodiscard]] bool build();
  const std::string& error() const { return error_; }

  const std::string& root() const { return root_; }
  // The directory of a path slot, with a trailing '/'.
  std::string directory(int slot) const;
  // Where a settings file of the installation lies (konf.dat, flag.dat, "mw",
  // Tambik, win.ini, lohn.dat, gemein.dat, flaguser.dat, "zeilen", "ts").
  std::string pathOf(const std::string& fileName) const;

  // The directory names of slots 1-10 below the program directory.
  static const std::array<const char*, 11>& SlotNames();

 private:
  [[nodiscard]] bool writeFile(const std::string& path, const std::string& bytes);
  std::string konfLine(int slot) const;
  std::string labourFileName() const;
  std::string fixedCostFileName() const;

  std::string root_;
  std::optional<char> drive_;
  std::string client_;
  std::string flags_;
  std::optional<std::string> flagLine6_;
  std::optional<std::string> userFlags_;
  Extended rate1_ = 30.0L, rate2_ = 45.0L;
  std::optional<std::pair<Extended, Extended>> fixedCosts_;
  Extended vat_ = 19.0L;
  std::optional<Extended> euroRate_ = 1.95583L;
  int networkType_ = 3;
  std::optional<int> slotSwitch_;
  int lineCapacity_ = 5000;
  std::optional<int> positionCapacity_ = 1000;
  std::array<std::string, 8> companyLines_;
  std::optional<bool> mail_;
  std::optional<bool> durable_;
  std::map<std::string, std::optional<std::string>> damage_;  // nullopt: remove
  std::string error_;
};

}  // namespace foundation
