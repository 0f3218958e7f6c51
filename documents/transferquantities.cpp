// Reading incoming transfer files, and their quantity sections: measured
// quantities for the positions of the document, and supplements
// ("Nachträge") written as new positions.

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "documents/docerror.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "documents/positionedit.h"
#include "documents/positionwriter.h"
#include "documents/presetforms.h"
#include "documents/transferfiles.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "masterdata/servicefile.h"
#include "platform/io/file.h"

namespace documents {

namespace {

// TransferReader::Open refuses a file above this size with code 8.
constexpr int64_t kMaxTransferBytes = 64LL * 1024 * 1024;
constexpr int kQuantityWidth = 255;
// The list must stay below this number: 99 supplements are still offered for insertion, 100 bring
// the notice and none is inserted.
constexpr int kMaxSupplements = 100;

ShortStr Trim(const ShortStr& s) {
  return foundation::TrimBlanks(s);
}

ShortStr Columns(const ShortStr& line, int first, int last) {
  return ColumnText(line, first, last);
}

// Only the first ten columns count, so text from column 11 on does not hide the end mark.
bool IsEnd(const ShortStr& line) {
  return TagOf(line.substr(0, 10)) == "#ende";
}

// All sums again without their own redraw, then the screen from line 1.
void RecalculateAndRedraw() {
  auto& ed = editor();
  const bool saved = ed.NoRedraw;
  ed.NoRedraw = true;
  (void)RecalculateAllSums();  // an overflow is told by its notice
  // Puts back the earlier value rather than false, so a caller that had already switched redrawing
  // off keeps it off.
  ed.NoRedraw = saved;
  documentView().ShowLinesFrom(1, false);
  ReadLine(ed.CursorLine);
}

// The decimals come from the text because the value no longer shows them: "12" is written with
// none, "12,5" with two, "1,234" with three. Only the position's own total follows here; the
// callers run RecalculateAndRedraw once after their last quantity.
void WriteQuantity(int line, const ShortStr& text, Extended value) {
  SetLineQuantity(line, TransferDecimals(text), value);
  RecalcPositionTotal(line);
}

// One record of the supplement form.
struct Supplement {
  ShortStr quantityText;
  Extended quantity = 0;
  ShortStr positionNumber;
  char kind = '1';
  ShortStr number;
  // Kept beside the number because blank and "0" both read as 0, but only a blank leaves the unit
  // price alone.
  ShortStr priceText;
  Extended price = 0;
  ShortStr text;
};

// Cuts a record by fixed 1-based columns; column 52 belongs to no field. The fields are filled
// before the numbers are checked, so after false the record must not be used.
bool ReadSupplement(const TransferReader& reader, const ShortStr& line, Supplement& s) {
  s.quantityText = Trim(Columns(line, 1, 10));
  s.positionNumber = Trim(Columns(line, 11, 30));
  s.kind = Columns(line, 31, 31)[0];
  s.number = Trim(Columns(line, 32, 51));
  s.priceText = Trim(Columns(line, 53, 62));
  s.text = Columns(line, 63, 102);
  if (!ParseTransferNumber(s.quantityText, s.quantity) || !ParseTransferNumber(s.priceText, s.price)) {
    ReportInvalidNumber(reader);
    return false;
  }
  // Number "1" makes WriteSupplements build the position from the record's own text, whatever
  // number the line carried.
  if (s.kind == '3') s.number = "1";
  return true;
}

// The last occupied line, not above the column-heading line.
int LastOccupiedLine() {
  const int heading = headerFields()[kPositionHeadField].line;
  // Searching from the end finds the last used line even when free lines lie between the
  // positions. With nothing below the heading, the heading line is the result.
  for (int line = lineStore().LineCapacity; line > heading && line >= 1; --line)
    if (LineTypeOf(line) != kFreeLine) return line;
  return std::max(heading, 0);
}

void WriteSupplements(const std::vector<Supplement>& supplements) {
  SetNumberingMode(1);
  const int at = LastOccupiedLine() + 2;
  if (at > lineStore().LineCapacity || !InsertLines(at, 1)) {
    ShowDocError(kErrLineCapacity);
    return;
  }
  SetLineText(at, "Nachtr\x84ge");
  SetLineType(at, kTextLine);
  auto& ed = editor();
  ed.CursorLine = at + 1;
  ed.CursorRow = std::min<int>(ed.ScreenRows, ed.CursorRow);
  auto& w = positionWriter();
  for (const Supplement& s : supplements) {
    w.TransferPosition.kind = s.kind == '2' ? 2 : 1;
    w.TransferPosition.number = s.number.substr(0, 18);
    // The two leading blanks count towards the 18 characters, so at most 16 of the position number
    // remain.
    w.TransferPosition.positionNumber = ("  " + s.positionNumber).substr(0, 18);
    w.PositionNumberPreset = true;
    w.ServicePreset = false;
    // Number "1" refers to no master record to look up: the service record is cleared and gets the
    // supplement's text as its first line. ServicePreset is taken back after the write so that the
    // next supplement does not use this record.
    if (s.number == "1") {
      masterdata::ClearServiceRecord();
      masterdata::serviceState().textTable[0] = s.text;
      w.ServicePreset = true;
    }
    const bool written = WritePosition(s.kind == '2' ? 'm' : 's', false);
    w.ServicePreset = false;
    // Price and quantity go to the line where the cursor stands after the write, hence the second
    // look at its type.
    if (written && IsPositionLine(ed.CursorLine)) {
      if (!s.priceText.empty()) SetLineUnitPrice(ed.CursorLine, s.price);
      WriteQuantity(ed.CursorLine, s.quantityText, s.quantity);
    }
    if (ed.CursorLine < lineStore().LineCapacity) ++ed.CursorLine;
  }
  w.PositionNumberPreset = false;
}

}  // namespace

bool TransferReader::Open(const std::string& path, const ShortStr& displayName) {
  name_ = displayName;
  Rewind();
  const plat::WholeFile file = plat::ReadWholeFile(path, kMaxTransferBytes);
  if (!file.ok()) {
    ioCode_ = file.status == plat::WholeFile::Status::TooLarge ? 8 : plat::DosIoCode(file.error);
    // A failure whose DOS code would be 0 is given 100, so ioCode() is never 0 after false.
    if (ioCode_ == 0) ioCode_ = 100;
    return false;
  }
  bytes_ = file.bytes;
  ioCode_ = 0;
  return true;
}

bool TransferReader::Next(ShortStr& line, int width) {
  if (next_ >= bytes_.size()) return false;
  const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(next_);
  const auto end = std::find(begin, bytes_.end(), static_cast<uint8_t>('\n'));
  std::size_t length = static_cast<std::size_t>(end - begin);
  // Steps over the line feed only if there is one. A last line without it is still delivered, and
  // a file ending in a line feed gives no extra empty line. For "12" CR LF the length is 3, next_
  // moves by 4 and the caller gets "12".
  next_ += length + (end == bytes_.end() ? 0 : 1);
  if (length > 0 && *(begin + static_cast<std::ptrdiff_t>(length) - 1) == '\r') --length;
  line.assign(begin, begin + static_cast<std::ptrdiff_t>(std::min<std::size_t>(length, width)));
  ++line_;
  return true;
}

ShortStr TagOf(const ShortStr& line) {
  // Leading blanks stay, so an indented tag does not match.
  ShortStr tag = line;
  while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\r' || tag.back() == '\n')) tag.pop_back();
  return tag;
}

bool IsSupplementMark(const ShortStr& tag) {
  return tag == "#\xF8" || tag == "#\xC2\xB0";
}

bool ParseTransferNumber(const ShortStr& text, Extended& value) {
  ShortStr t = Trim(text);
  // Set before any check, so the caller finds 0 after a blank text and after a failure alike.
  value = 0;
  if (t.empty()) return true;
  std::replace(t.begin(), t.end(), ',', '.');
  std::size_t k = 0;
  if (t[k] == '+' || t[k] == '-') ++k;
  int digits = 0;
  int points = 0;
  for (; k < t.size(); ++k) {
    if (std::isdigit(static_cast<unsigned char>(t[k]))) {
      ++digits;
    } else if (t[k] == '.' && points == 0) {
      // A second point is refused, and with it thousands separators: "1.234,50" becomes "1.234.50"
      // and fails, while ",5" and "5," are read.
      ++points;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  // A value no six-byte real holds is as damaged as a letter.
  if (!foundation::Real48::tryFrom(foundation::TextToReal(t))) return false;
  value = foundation::TextToReal(t);
  return true;
}

void ReportInvalidNumber(const TransferReader& reader) {
  foundation::ShowNotice("Achtung: Ung\x81ltige Zahl in " + reader.name() + ", Zeile " +
                         std::to_string(reader.lineNumber()) +
                         " - \x9A"
                         "bernahme abgebrochen!");
}

int TransferDecimals(const ShortStr& text) {
  ShortStr t = Trim(text);
  std::replace(t.begin(), t.end(), ',', '.');
  const auto point = t.find('.');
  if (point == ShortStr::npos) return 0;
  // A separator always gives at least two decimals, even in "12,"; more than three digits after it
  // still give 3.
  return t.size() - point - 1 <= 2 ? 2 : 3;
}

bool ApplyTransferQuantities(TransferReader& reader, const ShortStr& orderPrefix, bool orderMode) {
  bool ok = true;
  bool ended = false;
  // An alternative position takes no line from the file but repeats the quantity of the normal
  // position before it; ahead of the first one that is blank and 0.
  ShortStr lastText;
  Extended last = 0;
  const int capacity = lineStore().LineCapacity;
  for (int line = 1; line <= capacity && ok && !ended; ++line) {
    const int type = LineTypeOf(line);
    if (IsAlternativePositionType(type)) {
      WriteQuantity(line, lastText, last);
      continue;
    }
    // Other line types use up no file line, so file and document stay in step.
    if (!IsNormalPositionType(type)) continue;
    for (;;) {
      ShortStr text;
      if (!reader.Next(text, kQuantityWidth) || IsEnd(text)) {
        // When the section ends early, the remaining positions keep the quantities they had.
        ended = true;
        break;
      }
      text = text.substr(0, 10);
      if (orderMode) {
        ShortStr number;
        if (!reader.Next(number, kQuantityWidth)) {
          ended = true;
          break;
        }
        // Reads the next pair for the same document line. With prefix "AB", "CD7" is passed over
        // and "AB100" supplies the quantity; an empty prefix accepts each article.
        if (Trim(number).compare(0, orderPrefix.size(), orderPrefix) != 0) continue;
      }
      Extended value = 0;
      if (!ParseTransferNumber(text, value)) {
        ReportInvalidNumber(reader);
        // Quantities written before the damaged number stay, and the sums below are still
        // recalculated to match them.
        ok = false;
        break;
      }
      lastText = text;
      last = value;
      WriteQuantity(line, text, value);
      break;
    }
  }
  if (!ended && ok) {
    // The rest of the section up to "#ende" is passed over.
    ShortStr text;
    while (reader.Next(text, kQuantityWidth) && !IsEnd(text)) {
    }
  }
  RecalculateAndRedraw();
  return ok;
}

bool InsertSupplements(TransferReader& reader) {
  const int capacity = lineStore().LineCapacity;
  // A quantity of 0 marks a position as not yet served in the search below, so all of them must be
  // cleared first. Two records with the same position number therefore go to two different lines,
  // or the second becomes a supplement.
  for (int line = 1; line <= capacity; ++line)
    if (IsPositionLine(line)) WriteQuantity(line, "", 0);
  std::vector<Supplement> supplements;
  bool ok = true;
  ShortStr text;
  while (reader.Next(text, kQuantityWidth) && !IsEnd(text)) {
    Supplement s;
    if (!ReadSupplement(reader, text, s)) {
      ok = false;
      break;
    }
    int found = 0;
    for (int line = 1; line <= capacity && found == 0; ++line) {
      if (!IsNormalPositionType(LineTypeOf(line)) || GetLineQuantity(line) != 0) continue;
      if (Trim(GetPositionNumber(NumberLineOf(line))) == s.positionNumber) found = line;
    }
    if (found != 0)
      WriteQuantity(found, s.quantityText, s.quantity);
    else
      supplements.push_back(s);
  }
  // Runs before the question, so the sums fit the matched quantities even when the user declines
  // the insertion.
  RecalculateAndRedraw();
  if (!ok || supplements.empty()) return ok;
  if (supplements.size() >= kMaxSupplements) {
    foundation::ShowNotice("Zuviele Nachtraege");
    // Too many supplements do not count as a failed import; the matched quantities remain.
    return ok;
  }
  if (!foundation::AskYesNo(std::to_string(supplements.size()) +
                            " Nachtrags-Positionen gefunden. Automatisch einfuegen?"))
    return ok;
  WriteSupplements(supplements);
  RecalculateAndRedraw();
  return ok;
}

}  // namespace documents
