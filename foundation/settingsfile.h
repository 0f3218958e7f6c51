#pragma once
// Reading the installation's small settings files at start-up. Each reader
// names the file in CurrentFileName and leaves a DOS code in the I/O result
// when the file cannot be used; the Require* forms then end the program with
// the error box naming the file (HaltOnIoError). Nothing is ever written.
//
// A file in a missing directory gives 3 ("Pfad wurde nicht gefunden").
// Codes beyond those of the system: a file that ends before a required line
// or record gives 100 ("Fehler beim Lesen der Datei"); garbage (a line longer
// than 255 characters, control characters, a typed file whose size is no
// multiple of its record, a value out of range) gives 13 ("Datenfehler").

#include <vector>

#include "foundation/real48.h"
#include "foundation/shortstr.h"

namespace foundation {

inline constexpr int kIoReadPastEnd = 100;
inline constexpr int kIoDataError = 13;

// Reads the whole file (at most 1 MiB). Sets CurrentFileName; false with the
// I/O result set when it cannot be read.
[[nodiscard]] bool ReadSettingsBytes(const ShortStr& path, std::string& bytes);

// Reads up to maxLines lines of a text file (code page 437). Lines end with
// CR LF, LF or CR; a Ctrl-Z ends the file. Sets CurrentFileName; false with
// the I/O result set when the file cannot be read or a line read is garbage.
[[nodiscard]] bool ReadSettingsLines(const ShortStr& path, int maxLines, std::vector<ShortStr>& lines);
// Reads a typed file of 6-byte reals; false with the I/O result set when it
// cannot be read or its size is no multiple of 6.
[[nodiscard]] bool ReadSettingsReals(const ShortStr& path, std::vector<Real48>& records);

// The same, ending the program (after the error box) when the file cannot be
// read or holds fewer than minCount lines or records.
std::vector<ShortStr> RequireSettingsLines(const ShortStr& path, int minLines, int maxLines);
std::vector<Real48> RequireSettingsReals(const ShortStr& path, int minRecords);

// Ends the program with the data error for the file named in CurrentFileName
// (a value the file holds is out of range).
[[noreturn]] void HaltOnDataError();

}  // namespace foundation
