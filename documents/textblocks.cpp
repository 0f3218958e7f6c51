#include "documents/textblocks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "documents/commandtable.h"
#include "documents/cursormoves.h"
#include "documents/docerror.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/headerreaders.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/totals.h"
#include "documents/transferfiles.h"
#include "foundation/daynumber.h"
#include "foundation/docpaths.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace documents {

namespace {

constexpr char kPlaceholder = '\xAF';  // "»" in code page 437
constexpr char kCashDiscountMarker[] = "#SKONTOSUMME";
constexpr int kTextIndent = 9;
constexpr int kTextFileWidth = 69;
constexpr int kNarrowTextWidth = 43;
constexpr int kNarrowTextIndent = 7;
constexpr int kInsertStep = 400;

ShortStr MasterDirectory() {
  return foundation::config().pathTable[foundation::kMasterDataDirectory];
}

// The name of a file of the master-data directory the chooser offers, without
// directory and extension; none when cancelled.
std::optional<ShortStr> ChooseMasterFile(const ShortStr& mask, const ShortStr& caption) {
  const FileChoice choice = services().chooseFile(MasterDirectory() + mask, caption, "");
  if (choice.code == 254 || foundation::TrimBlanks(choice.name).empty()) return std::nullopt;
  return foundation::NameStem(choice.name);
}

// The path of the named file; error 5 or 6 and none when the name is bad or
// the file missing.
std::optional<ShortStr> ExistingMasterFile(const ShortStr& name, const ShortStr& extension) {
  if (!IsTextBlockName(name)) {
    ShowDocError(kErrBadFileName);
    return std::nullopt;
  }
  const ShortStr path = MasterDirectory() + name + extension;
  if (!foundation::DocumentFileExists(path)) {
    ShowDocError(kErrFileMissing);
    return std::nullopt;
  }
  return path;
}

// Reads up to maxLines lines of at most width characters; false after an
// I/O error (shown as error 9).
bool ReadTextLines(const ShortStr& path, int maxLines, int width, std::vector<ShortStr>& lines) {
  TransferReader reader;
  if (!reader.Open(path, foundation::FileNameOf(path))) return !CheckIoResult(reader.ioCode());
  ShortStr line;
  while (static_cast<int>(lines.size()) < maxLines && reader.Next(line, width)) lines.push_back(line);
  return true;
}

// The two digits at 1-based name positions p and p + 1 (0 when they are no number).
int NameNumber(const ShortStr& name, std::size_t p) {
  if (name.size() < p) return 0;
  const ShortStr digits = foundation::TrimBlanks(name.substr(p - 1, 2));
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return std::stoi(digits);
}

// The date `days` after the document date under the date mask; none when the
// document has no valid date (or the sum leaves the range of day numbers).
std::optional<ShortStr> PaymentDate(foundation::DayNumber documentDate, int days) {
  if (documentDate == foundation::kNoDate) return std::nullopt;
  const long day = static_cast<long>(documentDate) + days;
  if (day >= foundation::kNoDate) return std::nullopt;
  const char* mask = settings().fourDigitYear ? "dd.mm.yyyy" : "dd.mm.yy";
  return foundation::DateToMaskStr(mask, static_cast<foundation::DayNumber>(day));
}

// Fills the first two lines holding "»" with the two dates, written over the
// characters after the "»"; a missing date leaves its line as it is.
void FillPaymentDates(std::vector<ShortStr>& lines, const std::optional<ShortStr> dates[2]) {
  int filled = 0;
  for (ShortStr& line : lines) {
    if (filled == 2) break;
    const std::size_t at = line.find(kPlaceholder);
    if (at == ShortStr::npos) continue;
    if (const auto& date = dates[filled++]) {
      if (line.size() < at + 1 + date->size()) line.resize(at + 1 + date->size(), ' ');
      line.replace(at + 1, date->size(), *date);
      line.resize(std::min<std::size_t>(line.size(), kPhraseLineWidth));
    }
  }
}

bool IsCashDiscountMarker(const ShortStr& line) {
  return foundation::UpperStr(foundation::TrimBlanks(line)) == kCashDiscountMarker;
}

void WriteTextLine(int line, const ShortStr& text) {
  StoreLineText(line, PadLine(ShortStr(kTextIndent, ' ') + text));
  SetLineType(line, kTextLine);
}

}  // namespace

bool IsTextBlockName(const ShortStr& name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c == ' ' || c == '$' || c == '~' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
  });
}

bool ImportTextBlock(const std::optional<ShortStr>& presetName) {
  auto& ed = editor();
  auto& store = lineStore();
  std::optional<ShortStr> name = presetName;
  if (!name) name = ChooseMasterFile("*.flo", "Floskel w\x84hlen");
  if (!name) return false;
  *name = foundation::TrimBlanks(*name);
  const auto path = ExistingMasterFile(*name, ".flo");
  if (!path) return false;
  std::vector<ShortStr> lines;
  if (!ReadTextLines(*path, kMaxPhraseLines, kPhraseLineWidth, lines)) return false;

  const bool paymentTerms = !name->empty() && name->front() == '$';
  if (paymentTerms) {
    const foundation::DayNumber date = GetDocumentDate();
    const std::optional<ShortStr> dates[2] = {PaymentDate(date, NameNumber(*name, 3)),
                                              PaymentDate(date, NameNumber(*name, 5))};
    FillPaymentDates(lines, dates);
  }
  const int n = static_cast<int>(lines.size());
  // A refused insert would let the phrase overwrite the lines below.
  if (n > 0 && !InsertLines(ed.CursorLine, n)) {
    ShowDocError(kErrLineCapacity);
    ReadLine(ed.CursorLine);
    return false;
  }
  if (paymentTerms) {
    store.header.paymentDays = static_cast<uint16_t>(NameNumber(*name, 3));
    store.header.cashDiscountDays = static_cast<uint16_t>(NameNumber(*name, 5));
    store.header.cashDiscountPerMille = static_cast<uint16_t>(NameNumber(*name, 7));
  }
  int markerLine = 0;
  for (int k = 1; k <= n; ++k) {
    const int line = ed.CursorLine + k - 1;
    if (ed.CursorLine + k >= store.LineCapacity) break;
    if (IsCashDiscountMarker(lines[k - 1])) {
      markerLine = line;
      continue;
    }
    WriteTextLine(line, lines[k - 1]);
  }
  RedrawFromCursorRow();
  ReadLine(ed.CursorLine);
  if (markerLine != 0) {
    CursorDown(markerLine - ed.CursorLine);
    InsertCashDiscountSum();
  }
  return true;
}

void ImportTextFile() {
  auto& ed = editor();
  const auto name = ChooseMasterFile("*.txt", "ASCII-Datei w\x84hlen");
  if (!name) return;
  const auto path = ExistingMasterFile(*name, ".txt");
  if (!path) return;
  const int capacity = lineStore().LineCapacity;
  std::vector<ShortStr> lines;
  // More lines than the document holds can never fit: no need to read on.
  if (!ReadTextLines(*path, capacity + 1, kMaxTextFileColumns, lines)) return;
  const int n = static_cast<int>(lines.size());
  if (n == 0 || ed.CursorLine + n > capacity) return;
  if (!CanInsertLines(ed.CursorLine, n)) {
    ShowDocError(kErrLineCapacity);
    return;
  }
  for (int done = 0; done < n; done += kInsertStep)
    if (!InsertLines(ed.CursorLine + done, std::min(kInsertStep, n - done))) return;

  std::size_t longest = 0;
  for (const ShortStr& line : lines) longest = std::max(longest, line.size());
  longest = std::min<std::size_t>(longest, kTextFileWidth);
  const ShortStr indent(longest <= kNarrowTextWidth ? kNarrowTextIndent : 0, ' ');
  for (int k = 0; k < n; ++k) WriteTextLine(ed.CursorLine + k, indent + lines[k].substr(0, longest));
  RedrawFromCursorRow();
  ReadLine(ed.CursorLine);
}

void RegisterTextBlockOperations() {
  SetCommand(66, [] { (void)ImportTextBlock(); });  // the command tells its outcome
  SetSpecialFunction(20, ImportTextFile);
}

}  // namespace documents
