#pragma once
// Services shared by the conversion driver and the converters: the question
// after a failed area, file names and sizes, logged deletes and checked
// copies, and the formatters that write converted amounts into fixed-width
// text fields of records.

#include <cstdint>
#include <string>
#include <vector>

#include "euroconv/convstate.h"
#include "foundation/money.h"

namespace euroconv {

// The question through the hooks (ConfirmCentered over the main window).
[[nodiscard]] bool AskYesNo(const ShortStr& message);

// Sets ConversionErrorFlag and asks whether to go on with other areas;
// true when the user wants to stop.
[[nodiscard]] bool ReportConversionError(const ShortStr& area);

// The characters before the first '.'; empty when the name has none.
ShortStr FileBaseName(const ShortStr& name);
// The new name by the extension mapping (.dat/.da -> .eat, .ix -> .eix,
// .zus -> .eus, .svs -> .evs, .txt -> .ext, .bau -> .eau, .kae -> .eae,
// .han -> .ean), keeping the base as written; empty for another extension.
ShortStr NewFileName(const ShortStr& oldName);
// The size of the file, 0 when there is none.
int64_t SizeOfFile(const std::string& path);

// The names in `directory` that match the pattern ('*' and '?', without
// regard to case), sorted; hidden names (starting with '.') never match.
std::vector<std::string> FindFiles(const std::string& directory, const std::string& pattern);

// Deletes the file when it exists; a failure gets the log line
// "!!! Kann Datei "name" nicht loeschen!" and shows the name on line 1.
void DeleteFileLogged(const std::string& path);

// The amount rounded to whole units, halves away from zero.
foundation::Decimal RoundWhole(const foundation::Decimal& amount);

// The formatters of converted text amounts; each fills exactly its width.
ShortStr FormatAmountText3(const foundation::Decimal& amount);     // "@@@"
ShortStr FormatAmountText8Dec(const foundation::Decimal& amount);  // "######.##" without the point
ShortStr FormatAmountText8(const foundation::Decimal& amount);     // "########"
ShortStr FormatAmountText6(const foundation::Decimal& amount);     // "######"

}  // namespace euroconv
