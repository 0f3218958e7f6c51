/*
 * Carries out single commands on the open document: toggling marks, setting, importing or
 * exchanging prices with the customer's lines, flipping quantities, converting units and printing
 * lists. Two stores have to stay in step: the text lines, which show quantity, price and marks,
 * and the position records, which are reached by the running index of their line. A command
 * typically asks or shows a dialog, changes line and record, recalculates the position total, then
 * the document sums where many positions changed, and finally reads the cursor line again.
 * Customer prices, price recalculation and printing come through optional service hooks, tested
 * before use.
 */
#include "documents/posutilities.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "documents/cursormoves.h"
#include "documents/doccmdservices.h"
#include "documents/docdialogs.h"
#include "documents/docerror.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/markedrange.h"
#include "documents/maskfields.h"
#include "documents/titles.h"
#include "documents/transferfiles.h"
#include "forms/widvalues.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace documents {

namespace {

// Counted from 1, so the mark sits at string index 79.
constexpr int kPrintMarkColumn = 80;

plat::Component* MainForm() {
  return plat::Application::instance().mainForm();
}

// The caller owns the form and moves it into ExecuteForm, so bound variables must live in the
// caller; the form cannot be touched after that call.
template <class F>
std::unique_ptr<F> MakeDialog() {
  auto form = std::make_unique<F>(MainForm());
  form->CenterOnOwner();
  return form;
}

bool OnPositionLine() {
  return IsPositionLine(editor().CursorLine);
}

// Asks unless a transfer drives the command.
bool Confirm(const ShortStr& question) {
  return settings().AutomaticMode || foundation::AskYesNo(question);
}

// Blank-trimmed, so a number of nothing but blanks counts as no number.
ShortStr CustomerNumber() {
  return foundation::TrimBlanks(lineStore().header.customerNumber.str());
}

// A customer's article lines are kept under the key of its address; a
// document without customer number has no customer to ask.
ShortStr CustomerKey() {
  if (CustomerNumber().empty()) return {};
  return foundation::TrimBlanks(lineStore().header.addressKey.str());
}

// The customers' lines held open for a walk over every position.
std::shared_ptr<void> HoldCustomerLines() {
  const auto& hold = commandServices().holdCustomerLines;
  return hold ? hold() : nullptr;
}

// Services under "L", articles under "M".
char CustomerLineKind(const PositionRecord& record) {
  return record.kind == kArticlePosition ? 'M' : 'L';
}

// Calls f(line, position index) for every position line.
template <class F>
void ForEachPositionLine(F f) {
  const auto& store = lineStore();
  int index = 0;
  for (int line = 1; line <= store.LineCapacity; ++line)
    if (IsPositionType(store.LineType[line])) f(line, ++index);
}

// For use after a walk over many positions, whose totals must already be recalculated one by one.
void RecomputeSums() {
  (void)RecalculateAllSums();  // an overflow is told by its notice
  ReadLine(editor().CursorLine);
}

// The list printing of the printing layer; false when it is not there or
// the printer was refused.
bool PrintList(const std::vector<ShortStr>& lines) {
  auto& s = commandServices();
  // All three hooks are tested before the job begins, so a job is not opened that could not be
  // filled or ended.
  if (!s.beginListPrint || !s.printLine || !s.endPrintJob) {
    ShowNotBuiltNotice();
    return false;
  }
  // A refused start returns without endPrintJob, as there is no job to end.
  if (!s.beginListPrint()) return false;
  for (const auto& line : lines) s.printLine(line);
  s.endPrintJob();
  return true;
}

// "torvelin.tmp": the number in columns 1-15 and the price in columns 28-39.
void ApplyComparisonPrice(const PositionLookup& found, Extended price) {
  // The price goes into both subcontract values of the record and into the line, so that record
  // and text agree; the document sums are left to the caller.
  auto& store = lineStore();
  ReadPositionRecord(found.positionIndex);
  store.CurrentPositionRecord.setValue(kSubcontractEk, price);
  store.CurrentPositionRecord.setValue(kSubcontractVk, price);
  WritePositionRecord(found.positionIndex);
  SetLineUnitPrice(found.line, price);
  RecalcPositionTotal(found.line);
}

}  // namespace

void FlipOptionPosition(int position) {
  // The qualifier is needed: without it the function would call itself.
  foundation::FlipOptionPosition(position);
}

void EditStartValues() {
  // The dialog edits a copy, so cancelling leaves the numbering settings alone. Declining the
  // question afterwards still keeps the new values and merely leaves the document's present
  // numbers standing.
  NumberingSettings values = numberingSettings();
  auto form = MakeDialog<TSTARTSEITENR>();
  form->BindWord(100, values.startPage);
  form->BindWord(101, values.startLos);
  form->BindWord(102, values.startTitle);
  form->BindWord(103, values.startPosition);
  form->BindWord(104, values.positionStep);
  if (!forms::ExecuteForm(std::move(form))) return;
  numberingSettings() = values;
  if (foundation::AskYesNo("Neue Numerierung durchf\x81hren?")) RenumberDocument();
}

void ToggleFixedPrice() {
  if (!OnPositionLine()) return;
  auto& store = lineStore();
  const int line = editor().CursorLine;
  const int k = PositionIndexOfLine(line);
  ReadPositionRecord(k);
  // Any value other than 1 counts as unlocked and becomes 1.
  store.CurrentPositionRecord.lock = store.CurrentPositionRecord.lock == 1 ? 0 : 1;
  WritePositionRecord(k);
  // The first column mirrors the lock, 'F' for locked and blank otherwise, and is overwritten
  // whatever stood there.
  ShortStr text = LineText(line);
  text[0] = store.CurrentPositionRecord.lock == 1 ? 'F' : ' ';
  StoreLineText(line, text);
  ReadLine(line);
  RedrawCursorRow();
}

void EditPriceGroup() {
  uint16_t group = lineStore().header.priceGroup;
  auto form = MakeDialog<TPREISGRUPPE>();
  form->BindWord(100, group);
  if (forms::ExecuteForm(std::move(form))) lineStore().header.priceGroup = group;
}

void ZeroPositionTimes() {
  if (!foundation::AskYesNo("Nullsetzen der Zeitangaben: Sind Sie sicher?")) return;
  auto& store = lineStore();
  // Taken before the first time is cleared, because a refused recalculation needs every record
  // back, not just the times.
  PositionRecords kept = store.positions;
  for (int k = 1; k <= store.PositionCapacity; ++k) store.positions[k].setValue(kTimeMinutes, 0);
  // A typed unit price below its parts rises with them: one beyond its
  // column refuses the command, the times included.
  const auto& recalculate = commandServices().recalculateDocumentPrices;
  if (!recalculate) {
    ShowNotBuiltNotice();
  } else if (!recalculate()) {
    // The records go back first, since the sums are then rebuilt from them.
    store.positions = std::move(kept);
    (void)RecalculateAllSums();  // an overflow is told by its notice
  }
  ReadLine(editor().CursorLine);
}

void TakeOverCustomerPrices() {
  auto& lookUp = commandServices().lookUpCustomerPrice;
  if (!lookUp) return ShowNotBuiltNotice();
  if (!Confirm("Preise aus Kundenstamm uebernehmen?")) return;
  // An empty key ends the command silently, after the question has been answered.
  const ShortStr customer = CustomerKey();
  if (customer.empty()) return;
  const auto held = HoldCustomerLines();
  try {
    ForEachPositionLine([&](int line, int k) {
      const PositionRecord& record = lineStore().positions[k];
      // Percent positions have no customer price.
      if (record.kind != kServicePosition && record.kind != kArticlePosition) return;
      // No entry for this customer leaves the position as it is; a price that is found replaces
      // the line's unit price, and the total must follow it at once.
      if (const auto price = lookUp(customer, CustomerLineKind(record), record.number.str())) {
        SetLineUnitPrice(line, *price);
        RecalcPositionTotal(line);
      }
    });
  } catch (const foundation::EIsam&) {
    // Damaged customer lines end the walk with their error; the prices taken
    // before it stand, and the sums follow them before the error is told.
    RecomputeSums();
    // Passes the same error on to the caller; by now the sums match the prices taken.
    throw;
  }
  RecomputeSums();
}

void BookPositionsToCustomer() {
  auto& book = commandServices().bookPositionToCustomer;
  if (!book) return ShowNotBuiltNotice();
  if (!Confirm("Positionen auf Kundenstamm buchen?")) return;
  const ShortStr customer = CustomerKey();
  if (customer.empty()) return;
  const auto held = HoldCustomerLines();
  ForEachPositionLine([&](int line, int k) {
    const PositionRecord& record = lineStore().positions[k];
    // Quantity and unit price are taken from the line, the number from the record.
    book(customer, CustomerLineKind(record), record.number.str(), GetLineQuantity(line),
         LineUnitPriceValue(line).stored());
  });
  ReadLine(editor().CursorLine);
}

void EditPrintMark() {
  if (!OnPositionLine()) return;
  const int line = editor().CursorLine;
  ShortStr text = LineText(line);
  const char current = text[kPrintMarkColumn - 1];
  std::array<bool, 7> choices{};
  // Marks '1' to '7' map to choices 0 to 6, so '3' preselects choices[2]. A blank or any other
  // character preselects the first, and confirming the dialog then writes '1'.
  choices[(current >= '1' && current <= '7') ? current - '1' : 0] = true;
  auto form = MakeDialog<TKENNZEICHEN>();
  for (int k = 0; k < 7; ++k) form->BindRadioButton(100 + k, choices[k]);
  if (!forms::ExecuteForm(std::move(form))) return;
  for (int k = 0; k < 7; ++k)
    if (choices[k]) text[kPrintMarkColumn - 1] = static_cast<char>('1' + k);
  StoreLineText(line, text);
  ReadLine(line);
  RedrawCursorRow();
}

void SwitchColumnLayout() {
  const auto& store = lineStore();
  for (int line = 1; line <= store.LineCapacity; ++line) {
    // A single position or position head line is enough to refuse, and the layout flag stays
    // untouched.
    if (IsPositionType(store.LineType[line]) || IsPositionHeadType(store.LineType[line])) {
      foundation::ShowNotice("Umschalten mit erfassten Positionen nicht moeglich!");
      return;
    }
  }
  lineStore().ExtendedLayout = !store.ExtendedLayout;
  RedrawShownLines();
}

void FlipPieceRateOption() {
  FlipOptionPosition(foundation::optionpos::kPieceRateLabour);
}

void NegateQuantities() {
  ForEachPositionLine([](int line, int) {
    // The line's own number of decimals is handed back, so only the sign changes; running the
    // command twice restores the quantities.
    SetLineQuantity(line, QuantityDecimals(line), -GetLineQuantity(line));
    RecalcPositionTotal(line);
  });
  RecomputeSums();
}

void ImportComparisonPrices() {
  const std::string path =
      std::string(foundation::config().pathTable[foundation::kTemporaryDirectory]) + kComparisonPriceFile;
  TransferReader reader;
  if (!reader.Open(path, kComparisonPriceFile)) {
    CheckIoResult(reader.ioCode());
    return;
  }
  ShortStr text;
  // Lines lacking a number or a price are skipped. An unreadable price ends the import, but prices
  // applied before it stand, which is why the sums are recomputed after the loop in either case.
  while (reader.Next(text, 255)) {
    const ShortStr number = foundation::TrimBlanks(ColumnText(text, 1, 15));
    const ShortStr priceText = foundation::TrimBlanks(ColumnText(text, 28, 39));
    if (number.empty() || priceText.empty()) continue;
    // A price that is no number must not overwrite the position with 0.
    Extended price = 0;
    if (!ParseTransferNumber(priceText, price)) {
      ReportInvalidNumber(reader);
      break;
    }
    const PositionLookup found = FindPositionByNumber(number);
    // Index 0 means that no position carries this number; the line is passed over without a
    // notice.
    if (found.positionIndex > 0) ApplyComparisonPrice(found, price);
  }
  RecomputeSums();
}

void PrintMarkedBlock() {
  std::vector<ShortStr> lines;
  if (markState().count > 0) {
    const DocumentMark mark = NormalizedMark();
    for (int line = mark.startLine; line >= 1 && line <= mark.endLine; ++line)
      lines.push_back(foundation::PadLeftBlanks(foundation::IntToShortStr(line), 5) + " " + LineText(line));
  }
  // The jump marks are printed as line/column, such as 12/5, even when no block is marked.
  lines.push_back("Sprungmarken");
  const auto& stops = tabStops();
  for (int k = 0; k < stops.count; ++k)
    lines.push_back(foundation::IntToShortStr(stops.entries[k].line) + "/" +
                    foundation::IntToShortStr(stops.entries[k].column));
  PrintList(lines);
  ReadLine(editor().CursorLine);
}

void PrintServiceNumberList() {
  if (!foundation::AskYesNo("Ausdruck Liste der verwendetenen Textbaustein-Nummern ?")) return;
  std::vector<ShortStr> lines = {"", "Liste der verwendeten Textbaustein-Nummern", ""};
  ForEachPositionLine([&](int line, int k) {
    const PositionRecord& record = lineStore().positions[k];
    // Articles are listed too; the kind at the end of the row tells them apart.
    lines.push_back(ColumnText(LineText(line), 1, 57) + "  " +
                    foundation::PadRightBlanks(record.number.str(), 20) +
                    foundation::IntToShortStr(record.kind));
  });
  PrintList(lines);
  ReadLine(editor().CursorLine);
}

void EditTimeFactor() {
  // The dialog works on a Real48 copy, so the setting changes only on confirmation.
  foundation::Real48 factor(settings().TimeFactor);
  auto form = MakeDialog<TZEITFAKTOR>();
  form->BindReal(100, factor);
  if (forms::ExecuteForm(std::move(form))) settings().TimeFactor = factor.value();
}

void ConvertAreaToPieces() {
  if (!OnPositionLine()) return;
  auto& store = lineStore();
  const int line = editor().CursorLine;
  foundation::Real48 pieces(0);
  auto form = MakeDialog<TSTUECKZAHL>();
  form->BindReal(100, pieces);
  if (!forms::ExecuteForm(std::move(form))) return;
  const Extended n = pieces.value();
  const Extended quantity = GetLineQuantity(line);
  // Below one piece, or without a quantity to divide, the position stays
  // as it is: a factor of 0 would wipe its prices and materials.
  if (n < 1 || quantity == 0) return;
  // Old units per piece: 12 units at 10.00 turned into 4 pieces give f = 3, a unit price of 120 /
  // 4 = 30.00, and costs and material quantities per piece three times as large.
  const Extended f = quantity / n;
  // Must come before the new quantity is set, as it needs the old total. Rounding to cents can
  // shift the total: 100.00 over 3 pieces gives 33.33 each, hence 99.99.
  SetLineUnitPrice(line, foundation::RoundCents(GetLineTotal(line) / n));
  SetLineQuantity(line, QuantityDecimals(line), n);
  RecalcPositionTotal(line);
  const int k = PositionIndexOfLine(line);
  ReadPositionRecord(k);
  ScalePositionCosts(f);
  PositionRecord& record = store.CurrentPositionRecord;
  // Article positions keep their material quantities; only the costs are scaled.
  if (record.kind != kArticlePosition)
    for (auto& node : record.materials) node.quantity = foundation::Real48(node.quantity.value() * f);
  WritePositionRecord(k);
  ReadLine(line);
  RedrawCursorRow();
}

}  // namespace documents
