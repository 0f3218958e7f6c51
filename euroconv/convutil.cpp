/*
 * Helps the converters with questions, file names, file searches, logged deletes and the text form
 * of amounts. Questions and log lines run through the hooks of the conversion state, and a
 * reported area failure also leaves its mark there in the error flag. Paths are resolved to their
 * spelling on disk before a file is touched, while messages keep the name the caller gave.
 */
#include "euroconv/convutil.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"

namespace euroconv {

using foundation::Decimal;

bool AskYesNo(const ShortStr& message) {
  const auto& ask = conversionState().hooks.askYesNo;
  // With no hook set the answer is no, which ReportConversionError turns into a wish to stop.
  return ask ? ask(message) : false;
}

bool ReportConversionError(const ShortStr& area) {
  conversionState().conversionErrorFlag = true;
  // The user is asked whether to continue, but the caller learns whether to stop, hence the
  // negation.
  return !AskYesNo("Es ist ein Fehler bei der Umstellung von \"" + area +
                   "\" aufgetreten, daher kann Trelmoskar nicht auf EURO umgestellt werden. "
                   "Wollen Sie mit der Umstellung anderer Bereiche testweise fortfahren?");
}

ShortStr FileBaseName(const ShortStr& name) {
  const auto dot = name.find('.');
  return dot == ShortStr::npos ? ShortStr() : name.substr(0, dot);
}

ShortStr NewFileName(const ShortStr& oldName) {
  static constexpr std::pair<std::string_view, std::string_view> kMapping[] = {
      {".dat", ".eat"}, {".ix", ".eix"},  {".zus", ".eus"}, {".svs", ".evs"}, {".txt", ".ext"},
      {".da", ".eat"},  {".bau", ".eau"}, {".kae", ".eae"}, {".han", ".ean"}};
  // The last dot counts here, the first one in FileBaseName: "a.b.dat" becomes "a.b.eat", while
  // its base name is "a".
  const auto dot = oldName.rfind('.');
  if (dot == ShortStr::npos) return {};
  const ShortStr ext = foundation::LowerStr(oldName.substr(dot));
  for (const auto& [from, to] : kMapping)
    if (ext == from) return oldName.substr(0, dot) + ShortStr(to);
  return {};
}

int64_t SizeOfFile(const std::string& path) {
  struct stat st {};
  // Anything that is not a regular file, such as a directory, also counts as size 0.
  if (::stat(plat::ResolvePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_size;
}

namespace {

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Iterative match with backtracking to the last '*'.
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || foundation::LowerAsciiChar(pattern[p]) ==
                                                        foundation::LowerAsciiChar(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // The last '*' takes one more character and matching resumes behind it. With "hvbuch*.dat"
      // and "hvbuch1.dat", '.' fails against '1', so mark goes from 6 to 7 and the rest matches.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The whole pattern must be used up by the end of the name; only trailing '*' may match nothing.
  return p == pattern.size();
}

}  // namespace

std::vector<std::string> FindFiles(const std::string& directory, const std::string& pattern) {
  std::vector<std::string> names;
  const std::string dir = plat::ResolvePath(directory.empty() ? "." : directory);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.empty() || name[0] == '.' || !WildcardMatch(pattern, name)) continue;
    if (plat::FileExists(plat::WithTrailingSlash(dir) + std::string(name))) names.emplace_back(name);
  }
  ::closedir(d);
  // readdir gives no fixed order; sorting makes runs over the same files alike.
  std::sort(names.begin(), names.end());
  return names;
}

void DeleteFileLogged(const std::string& path) {
  const std::string onDisk = plat::ResolvePath(path);
  if (!plat::FileExists(onDisk)) return;
  int err = 0;
  if (!plat::RemoveFile(onDisk, &err)) LogLine("!!! Kann Datei \"" + path + "\" nicht loeschen!");
  // The name is shown whether or not the delete worked; only a file that does not exist is passed
  // over silently.
  ShowProgressLine(path);
}

namespace {

ShortStr Fit(ShortStr text, std::size_t width) {
  return foundation::FitToLength(std::move(text), static_cast<int>(width));
}

}  // namespace

// The amount divided by 100 and rounded to the cent holds exactly the whole
// units in hundreds.
Decimal RoundWhole(const Decimal& amount) {
  // For example 1234.50 / 100 = 12.345, rounded to 12.35, times 100 gives 1235.
  return foundation::RoundedCents({amount}, {100}) * Decimal(100);
}

ShortStr FormatAmountText3(const Decimal& amount) {
  return Fit(foundation::FormatRealPicture("@@@", RoundWhole(amount).stored()), 3);
}

ShortStr FormatAmountText8Dec(const Decimal& amount) {
  // Unlike the other formatters this one keeps the cents: 123456.78 is stored as "12345678".
  ShortStr text = foundation::FormatRealPicture("######.##", foundation::CentsOf(amount).stored());
  text.erase(6, 1);  // the point, character 7
  return Fit(text, 8);
}

ShortStr FormatAmountText8(const Decimal& amount) {
  return Fit(foundation::FormatRealPicture("########", RoundWhole(amount).stored()), 8);
}

ShortStr FormatAmountText6(const Decimal& amount) {
  return Fit(foundation::FormatRealPicture("######", RoundWhole(amount).stored()), 6);
}

}  // namespace euroconv
