/*
 * Turns a tagged text file into document lines, header changes, printouts and bookings.
 * RunAutomatic opens the file; except in mode 'n', CheckTransferMasters reads it once and rewinds
 * it before TransferImport reads it again. Each line goes first to FirstGroup, which writes at the
 * cursor, then to SecondGroup, which acts on the whole document. Handlers take their operand lines
 * from the same reader, so one line too many or too few shifts the tags that follow. Tags such as
 * "*P" and "#ua" leave presets in the shared positionWriter(), which FinishTransfer clears at the
 * end.
 */
#include "documents/transferfiles.h"

#include <algorithm>
#include <array>

#include "documents/addressblock.h"
#include "documents/cursormoves.h"
#include "documents/doccmdservices.h"
#include "documents/docerror.h"
#include "documents/docfile.h"
#include "documents/docnumber.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "documents/positionwriter.h"
#include "documents/posutilities.h"
#include "documents/presetforms.h"
#include "documents/rulelines.h"
#include "documents/titles.h"
#include "documents/totals.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"

namespace documents {

namespace {

constexpr int kMaxFreeTextLines = 150;
constexpr int kAddressLines = 7;

ShortStr Trim(const ShortStr& s) {
  return foundation::TrimBlanks(s);
}

std::string TransferPath(const char* name) {
  return foundation::config().pathTable[foundation::kNetworkUserDirectory] + name;
}

bool StartsWith(const ShortStr& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

void MoveCursorTo(int line) {
  auto& ed = editor();
  line = std::clamp(line, 1, static_cast<int>(lineStore().LineCapacity));
  ed.CursorRow = std::clamp(ed.CursorRow + (line - ed.CursorLine), 1, static_cast<int>(ed.ScreenRows));
  ed.CursorRow = std::min(ed.CursorRow, line);
  ed.CursorLine = line;
  ReadLine(line);
}

// The master files for a whole import: one access, ended when it is done.
class MasterAccessHeld {
 public:
  MasterAccessHeld() {
    masterdata::OpenServiceFile();
    masterdata::OpenArticleFile();
    positionWriter().MasterAccessHeld = true;
  }
  ~MasterAccessHeld() {
    // The reverse of the constructor: the flag goes before the files are released, so it never
    // claims access that has already ended.
    positionWriter().MasterAccessHeld = false;
    masterdata::ReleaseServiceFile();
    masterdata::ReleaseArticleFile();
  }
  // A copy would release both files and clear the flag a second time, while the first object still
  // counts on them.
  MasterAccessHeld(const MasterAccessHeld&) = delete;
  MasterAccessHeld& operator=(const MasterAccessHeld&) = delete;
};

// Whether every "#pm" article and every "#ps" service (other than "1" and
// "bestell") of the file is in the master files; the first missing number.
bool CheckTransferMasters(TransferReader& reader, ShortStr& missing) {
  masterdata::OpenServiceFile();
  masterdata::OpenArticleFile();
  bool ok = true;
  ShortStr line;
  while (ok && reader.Next(line)) {
    const ShortStr tag = TagOf(line);
    if (tag == "#massen") {
      // The lines of a quantity block are passed over unread, so that none of them is taken for a
      // tag.
      while (reader.Next(line, 255) && TagOf(line.substr(0, 10)) != "#ende") {
      }
    } else if (tag == "#pm" || tag == "#ps" || tag == "#as") {
      ShortStr number;
      if (!reader.Next(number)) break;
      number = Trim(number);
      if (tag == "#pm") {
        masterdata::FindArticleByNumber(number);
        ok = masterdata::articleState().found;
      } else if (number == "1") {
        // Number "1" stands for a service whose text is in the file itself, up to "###"; there is
        // no master record to look up.
        while (reader.Next(line) && TagOf(line) != "###") {
        }
      } else if (number != "bestell") {
        masterdata::FindServiceByNumber(number, false);
        ok = masterdata::serviceState().found;
      }
      if (!ok) missing = number;
    }
  }
  masterdata::ReleaseServiceFile();
  masterdata::ReleaseArticleFile();
  // The import starts with the same reader, so without this it would begin where the check
  // stopped.
  reader.Rewind();
  return ok;
}

// The import of solvektoqov.tmp (mode 'k') or bestell.tmp (mode 'b').
class TransferImport {
 public:
  TransferImport(TransferReader& reader, char mode, ShortStr prefix)
      : r_(reader), mode_(mode), prefix_(std::move(prefix)) {}

  void Run() {
    const int capacity = lineStore().LineCapacity;
    ShortStr line;
    while (!stop_ && editor().CursorLine <= capacity - 7 && r_.Next(line)) {
      const ShortStr tag = TagOf(line);
      const bool position = FirstGroup(tag, line);
      if (stop_) break;
      if (!CursorToNextFreeLine()) break;
      // Outside mode 'b' a "*P" price serves one position, and the step from the free line just
      // found leaves one blank line before the next entry, two in the extended layout.
      if (position && mode_ != 'b') {
        positionWriter().TransferPricePreset = false;
        MoveCursorTo(editor().CursorLine + (lineStore().ExtendedLayout ? 2 : 1));
      }
      SecondGroup(tag, line);
    }
  }

 private:
  // A file that ends where an operand is due sets stop_, so the import ends instead of working
  // with half a tag.
  bool Operand(ShortStr& value, int width = 80) {
    if (r_.Next(value, width)) return true;
    stop_ = true;
    return false;
  }
  // Reads the first ten columns only. An invalid number is reported and ends the import; `text` is
  // filled only once the number has proved valid.
  bool NumberOperand(Extended& value, ShortStr* text = nullptr) {
    ShortStr operand;
    if (!Operand(operand)) return false;
    if (!ParseTransferNumber(operand.substr(0, 10), value)) {
      ReportInvalidNumber(r_);
      stop_ = true;
      return false;
    }
    if (text) *text = operand.substr(0, 10);
    return true;
  }

  // The position number line that follows with "#ua".
  bool PositionNumberOperand() {
    // Without "#ua" the file has no such line, and reading one here would swallow the next tag.
    auto& w = positionWriter();
    if (!w.PositionNumberPreset) return true;
    ShortStr number;
    if (!Operand(number)) return false;
    w.TransferPosition.positionNumber = number.substr(0, 18);
    return true;
  }

  // Operands come in a fixed order: the number, for number "1" the text up to "###", then the
  // position number if "#ua" was met. An alternative has neither text nor position number.
  void WriteService(bool alternative) {
    auto& w = positionWriter();
    ShortStr number;
    if (!Operand(number)) return;
    number = Trim(number);
    w.TransferPosition.kind = 1;
    w.TransferPosition.number = number.substr(0, 18);
    if (number == "1" && !alternative) {
      masterdata::ClearServiceRecord();
      auto& table = masterdata::serviceState().textTable;
      int n = 0;
      ShortStr text;
      for (;;) {
        if (!r_.Next(text)) break;
        if (TagOf(text) == "###") break;
        // Lines beyond the table's 150 are still read but dropped, so the reader reaches "###" and
        // the rest is not taken for tags.
        if (n < kMaxFreeTextLines) table[n++] = foundation::FitToLength(text, 43);
      }
      w.ServicePreset = true;
    }
    if (!alternative && !PositionNumberOperand()) return;
    (void)WritePosition('s', alternative);  // the writer tells a missing master record
    // The preset record serves this one position. The early return above leaves the flag set, but
    // stop_ is then set too and FinishTransfer clears it.
    w.ServicePreset = false;
    if (alternative) RecalcPositionTotal(editor().CursorLine);
  }

  void WriteArticle() {
    auto& w = positionWriter();
    ShortStr number;
    if (!Operand(number)) return;
    number = Trim(number);
    if (!PositionNumberOperand()) return;
    // An order takes only articles whose number begins with the prefix: with "AB", "AB123" is
    // written and "XB1" passed over together with the three lines after it. An empty prefix
    // matches each number.
    if (mode_ == 'b' && number.compare(0, prefix_.size(), prefix_) != 0) {
      ShortStr skipped;
      for (int k = 0; k < 3; ++k) (void)r_.Next(skipped);  // at the end the next read ends the loop
      return;
    }
    w.TransferPosition.kind = 2;
    w.TransferPosition.number = number.substr(0, 18);
    (void)WritePosition('m', false);  // the writer tells a missing master record
    // The mark set by "*B" counts for one written article; left standing, it would pass to the
    // next.
    w.TransferPosition.orderMark = ' ';
  }

  // The tags that write at the cursor; true for a position.
  bool FirstGroup(const ShortStr& tag, const ShortStr& line) {
    // The result says only that the tag was a position, even if nothing could be written; failures
    // that must end the import go through stop_.
    auto& w = positionWriter();
    if (tag == "#massen") {
      if (!ApplyTransferQuantities(r_, prefix_, mode_ == 'b')) stop_ = true;
    } else if (IsSupplementMark(tag)) {
      // Only the quantity transfer reads the mark.
    } else if (tag == "#ua") {
      // Stays in force up to FinishTransfer: from here on "#ps" and "#pm" each carry a position
      // number line.
      w.PositionNumberPreset = true;
      SetNumberingMode(1);
    } else if (tag == "#uk") {
      documentPresets().textLength = 1;
    } else if (tag == "*P") {
      ShortStr price;
      Extended value = 0;
      Extended time = 0;
      // Both numbers are read before anything is preset, so a broken pair leaves no half preset.
      // `value` merely proves the price valid; the writer gets its text.
      if (!NumberOperand(value, &price) || !NumberOperand(time)) return false;
      w.TransferPriceText = price;
      w.TransferTime = time;
      w.TransferPricePreset = true;
    } else if (tag == "*B") {
      Extended price = 0;
      if (!NumberOperand(price)) return false;
      w.TransferPosition.price = foundation::Real48(price);
      w.TransferPosition.orderMark = 'b';
    } else if (tag == "#ps") {
      WriteService(false);
      return true;
    } else if (StartsWith(tag, "#pf")) {
      const ShortStr name = Trim(ColumnText(line, 4, 13));
      // A name is a name in the phrase directory, never a path.
      if (name.find_first_of("/\\.") != ShortStr::npos) {
        // A refused name is told, but stop_ stays false and the import goes on with the next line.
        ShowDocError(kErrBadFileName);
        return false;
      }
      // Remembered for ReplaceAddress, so such a phrase must come before "#?s" to have its effect
      // there.
      if (StartsWith(name, "$")) phraseNamed_ = true;
      if (const auto& import = transferServices().importTextBlock) import(name);
    } else if (tag == "#as") {
      WriteService(true);
      return true;
    } else if (tag == "#pm") {
      WriteArticle();
      return true;
    } else if (tag == "#tk" || tag == "#tl") {
      ShortStr text;
      if (!Operand(text)) return false;
      if (tag == "#tk")
        InsertTitleHead(text);
      else
        InsertLotHead(text);
    } else if (tag == "#ts") {
      InsertTitleSum();
    } else if (tag == "#to") {
      InsertLotSum();
    } else if (tag == "#bs" || tag == "#bf") {
      InsertSumLine(tag == "#bf");
    } else if (tag == "#bm") {
      InsertVatLine();
    } else if (StartsWith(tag, "#ba")) {
      if (const auto& insert = commandServices().insertAbsoluteSurcharge) insert(ColumnText(line, 4, 13));
    } else if (StartsWith(tag, "#bp")) {
      if (const auto& insert = commandServices().insertPercentSurcharge) insert(ColumnText(line, 4, 13));
    } else if (tag == "#-" || tag == "#=") {
      InsertRuleLine(tag == "#=");
    } else if (StartsWith(line, "^")) {
      const int at = editor().CursorLine;
      // Only the first line can meet an occupied cursor line (later ones
      // start on a free line); what stands there moves down, never lost.
      if (LineTypeOf(at) != kFreeLine && !InsertLines(at, 1)) {
        ShowDocError(kErrLineCapacity);
        stop_ = true;
        return false;
      }
      SetLineText(at, line.substr(1));
      // The type marks the line as occupied; left free, it would be found again by
      // CursorToNextFreeLine and overwritten by the next entry.
      SetLineType(at, kTextLine);
    }
    return false;
  }

  void WriteProjectNumber(const ShortStr& number) {
    const FieldPlace place = headerFields()[kCommissionField];
    if (place.line == 0 || place.column < 1) return;
    ShortStr text = LineText(place.line);
    // Padding to ten columns wipes out a longer number that stood there: "123" over "4567890"
    // leaves no "7890" behind.
    PutColumns(text, place.column, foundation::PadRightBlanks(number.substr(0, 10), 10));
    StoreLineText(place.line, text);
  }

  void PrintAndBook(const ShortStr& line, bool invoice) {
    // The code chooses where the printout goes (no dialog while the
    // transfer runs); the kind is the invoice or the order.
    if (const auto& print = commandServices().printDocument)
      print(invoice ? 'r' : 'b', Trim(ColumnText(line, 4, 5)));
    const auto& t = transferServices();
    if (invoice) {
      if (t.bookInvoice) t.bookInvoice(bookingK_, bookingF_);
      // Cleared so that a second invoice in the same file does not get the keys of the first. An
      // order printout leaves them for a later "#dr".
      bookingK_.clear();
      bookingF_.clear();
    }
    if (settings().customerHistory && t.makeHistoryEntry) t.makeHistoryEntry();
    ReadLine(editor().CursorLine);
  }

  void ReplaceAddress() {
    // All seven lines are collected first; if the file ends among them, address and header stay
    // untouched.
    std::array<ShortStr, kAddressLines> lines;
    for (auto& l : lines)
      if (!Operand(l)) return;
    auto& a = documentAddress();
    for (int k = 0; k < kAddressLines; ++k) {
      a.current[k + 1] = foundation::PadRightBlanks(lines[k].substr(0, kAddressLineWidth), kAddressLineWidth);
      a.copy[k + 1] = a.current[k + 1];
    }
    DocumentHeader& h = lineStore().header;
    // A copy taken before the address terms are fetched. If a "$" phrase was named, its three
    // payment values are put back afterwards, while the other header changes stay.
    const DocumentHeader before = h;
    const auto& t = transferServices();
    if (t.takeAddressTerms) t.takeAddressTerms(addressKey_);
    if (phraseNamed_) {
      h.paymentDays = before.paymentDays;
      h.cashDiscountDays = before.cashDiscountDays;
      h.cashDiscountPerMille = before.cashDiscountPerMille;
    }
    if (t.formatDocumentAddressHead) t.formatDocumentAddressHead();
  }

  // The text goes on the line after an opening bracket's cursor position, but at the cursor itself
  // after a closing one. If that line is occupied, the text is dropped.
  void BracketWithText(bool opening) {
    ShortStr text;
    if (!Operand(text)) return;
    if (opening) {
      InsertOpeningBracket();
      MoveCursorTo(editor().CursorLine + 1);
    } else {
      InsertClosingBracket();
    }
    const int at = editor().CursorLine;
    if (LineTypeOf(at) != kFreeLine) return;
    SetLineText(at, text);
    SetLineType(at, kTextLine);
  }

  // The tags that act on the whole document.
  void SecondGroup(const ShortStr& tag, const ShortStr& line) {
    if (tag == "#*s") {
      // A failed save ends the import; with automatic backup off the tag does nothing.
      if (settings().autoBackup && !SaveDocument()) stop_ = true;
    } else if (tag == "#zc") {
      if (const auto& clear = transferServices().showFromCursorAndClear) clear();
    } else if (tag == "#nr+" || tag == "#na+") {
      AssignDocumentNumber(tag == "#nr+" ? 'r' : 'a');
    } else if (StartsWith(tag, "#np=")) {
      WriteProjectNumber(Trim(ColumnText(line, 5, 14)));
    } else if (StartsWith(tag, "@k")) {
      bookingK_ = Trim(line.substr(2));
    } else if (StartsWith(tag, "@f")) {
      bookingF_ = Trim(line.substr(2));
    } else if (StartsWith(tag, "#dr")) {
      PrintAndBook(line, true);
    } else if (StartsWith(tag, "#db")) {
      PrintAndBook(line, false);
    } else if (StartsWith(tag, "#?k")) {
      addressKey_ = Trim(ColumnText(line, 4, 21)).substr(0, 18);
    } else if (StartsWith(tag, "#?u")) {
      // Anything but '0' in column 4 switches the flag on: "#?u0" gives 0, "#?u1" gives 1.
      // InsertVatLine refuses a flag of 0, so this tag has to precede "#bm".
      lineStore().header.vatFlag = ColumnText(line, 4, 4)[0] != '0' ? 1 : 0;
    } else if (tag == "#?s") {
      ReplaceAddress();
    } else if (tag == "#sf58" || tag == "#sf59") {
      BracketWithText(tag == "#sf58");
    } else if (tag == "#sf8") {
      TakeOverCustomerPrices();
    }
  }

  TransferReader& r_;
  char mode_;
  ShortStr prefix_;
  // Set by a handler to end the loop in Run; what has been written up to then stays in the
  // document.
  bool stop_ = false;
  bool phraseNamed_ = false;
  // Gathered by "@k", "@f" and "#?k", which must therefore come before the "#dr" or "#?s" that
  // uses them.
  ShortStr bookingK_, bookingF_, addressKey_;
};

// The quantity-only transfer (mode 'n').
void RunQuantityTransfer(TransferReader& reader) {
  // Only the first "#massen" block is used, and a supplement mark counts only if it stands before
  // that block.
  bool supplements = false;
  ShortStr line;
  while (reader.Next(line)) {
    const ShortStr tag = TagOf(line);
    if (IsSupplementMark(tag)) supplements = true;
    if (tag != "#massen") continue;
    if (supplements)
      (void)InsertSupplements(reader);  // a damaged number is told
    else
      (void)ApplyTransferQuantities(reader, "", false);  // a damaged number is told
    return;
  }
}

// Every position's unit price becomes its material EK (mode 'b').
void PriceAtPurchase() {
  const auto& s = lineStore();
  int k = 0;
  for (int line = 1; line <= s.LineCapacity; ++line) {
    if (!IsPositionLine(line)) continue;
    // Position records are counted from 1 in line order, so k must rise at each position line
    // before it is used; a skipped one would shift all later prices.
    ++k;
    SetLineUnitPrice(line, s.positions[k].value(kMaterialEk));
    RecalcPositionTotal(line);
  }
}

// The writer and the document presets outlive the import, so what the tags left there would
// otherwise still hold for the next position written.
void FinishTransfer() {
  auto& w = positionWriter();
  w.TransferPosition.orderMark = ' ';
  w.TransferPosition.price = foundation::Real48();
  w.NumberPreset = false;
  w.TransferPricePreset = false;
  w.PositionNumberPreset = false;
  w.ServicePreset = false;
  documentPresets().textLength = 0;
}

}  // namespace

TransferServices& transferServices() {
  static TransferServices services;
  return services;
}

void ResetTransferServices() {
  // Assigns into the one static object, so references to it stay valid; the emptied hooks are
  // tested before each call.
  transferServices() = TransferServices{};
}

void ShowMissingMaster(const ShortStr& number) {
  foundation::ShowNotice("Artikel/Leistung Nr.: " + number +
                         " existiert nicht im Stamm!\rBitte erst anlegen!");
}

// Mode 'a' writes the measurement file, 'b' builds a purchase order, 'n' transfers quantities
// only, and other modes run the full import.
void RunAutomatic(char mode) {
  if (mode == 'a') {
    WriteMeasurementFile();
    return;
  }
  PurchaseOrderChoice order;
  if (mode == 'b') {
    const auto& dialog = transferServices().runCreatePurchaseOrderDialog;
    if (!dialog || !dialog(order)) return;
    // WriteArticle compares the prefix with trimmed numbers, so blanks around it would keep it
    // from matching.
    order.articlePrefix = Trim(order.articlePrefix);
  }
  // Lines are written from the cursor down, so a start above the position head would land in the
  // document's header area.
  if (editor().CursorLine < headerFields()[kPositionHeadField].line) {
    ShowDocError(kErrCursorPlacement);
    return;
  }
  AutomaticModeOn automatic;
  TransferReader reader;
  const char* name = mode == 'b' ? kOrderFile : kMeasurementInFile;
  auto& w = positionWriter();
  if (!reader.Open(TransferPath(name), name)) {
    w.NumberPreset = false;
    CheckIoResult(reader.ioCode());
    return;
  }
  if (mode != 'n') {
    ShortStr missing;
    // Runs before the first line is written, so a missing number leaves the document as it was.
    if (!CheckTransferMasters(reader, missing)) {
      ShowMissingMaster(missing);
      return;
    }
  }
  // Set only after the checks, because the returns above do not pass through FinishTransfer.
  w.NumberPreset = true;
  w.TransferPosition.price = foundation::Real48();
  w.TransferPosition.orderMark = ' ';
  if (mode == 'n') {
    RunQuantityTransfer(reader);
  } else {
    {
      // The inner block ends the master file access before the supplier's address is taken over
      // and the sums are computed.
      MasterAccessHeld files;
      TransferImport(reader, mode, order.articlePrefix).Run();
    }
    if (mode == 'b') {
      if (const auto& takeOver = transferServices().takeAddressIntoDocument) takeOver(order.supplierKey);
      // Has to precede RecalculateAllSums, or the sum lines would still show the amounts at the
      // old prices.
      PriceAtPurchase();
    }
    (void)RecalculateAllSums();  // an overflow is told by its notice
  }
  FinishTransfer();
  documentView().ShowLinesFrom(1, false);
  ReadLine(editor().CursorLine);
}

}  // namespace documents
