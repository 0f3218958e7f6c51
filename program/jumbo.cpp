/*
 * Folds a marked run of position lines into a single position and routes the jumbo commands to
 * their handlers. Marking stores the start line in the shared jumbo state; composing takes the
 * cursor line as the end, so a start has to be marked first. Composing gathers the run, sums its
 * records and prices, replaces the records in the line store and only then rewrites the document
 * lines. The list-writing modes are passed on to functions defined elsewhere.
 */
#include "program/jumbo.h"

#include <algorithm>
#include <vector>

#include "documents/commandtable.h"
#include "documents/cursormoves.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/materiallist.h"
#include "documents/positionslots.h"
#include "documents/presetforms.h"
#include "documents/titles.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "program/jumbolists.h"

namespace documents {

namespace {

constexpr char kMarkedNotice[] = "Erste Jumboposition wurde markiert! Weiter mit Leertaste!";
constexpr char kNoPositionLine[] = "Fehler: Keine Positionszeile! Weiter mit Leertaste!";
constexpr char kMarkStartFirst[] = "Fehler: Erst Anfangsposition markieren! Weiter mit Leertaste!";
constexpr char kBadMarks[] = "Fehler: Unkorrekte Markierung! Weiter mit Leertaste!";

// Columns a composed position line gives up: price and total.
constexpr int kPriceColumnsFirst = 60;

bool IsNormalPositionLine(int line) {
  return IsNormalPositionType(LineTypeOf(line));
}

// An alternative inside the run would add its costing and price to the
// jumbo although it is not part of the offer.
bool RunHoldsAlternative(int first, int last) {
  for (int line = first; line <= last; ++line) {
    const int type = LineTypeOf(line);
    if (IsAlternativePositionType(type) || type == kAltPositionHead) return true;
  }
  return false;
}

struct RunPosition {
  int line = 0;
  int k = 0;  // its position record
  Extended quantity = 0;
  foundation::Decimal unitPrice;
};

// Counts record indexes upwards from the line before the run, so the run's records are
// consecutive. StoreJumboRecord relies on this when it closes the gap by first and last index
// alone.
std::vector<RunPosition> CollectRun(int first, int last) {
  std::vector<RunPosition> run;
  int k = PositionIndexOfLine(first - 1);
  for (int line = first; line <= last; ++line) {
    if (!IsPositionType(LineTypeOf(line))) continue;
    run.push_back({line, ++k, GetLineQuantity(line), LineUnitPriceValue(line)});
  }
  return run;
}

// The record of a run position with its material list, times its quantity
// when the quantities of the run differ.
PositionRecord RunRecord(const RunPosition& p, bool scale) {
  auto& store = lineStore();
  // The list is built in the store, but scaling below changes only the copy. The stored record
  // keeps its amounts per unit.
  if (store.positions[p.k].materials.empty()) BuildPositionMaterialList(p.k);
  PositionRecord r = store.positions[p.k];
  if (scale) {
    for (Real48& v : r.values) v = Real48(v.value() * p.quantity);
    // Materials scale along with the values: 2 units of a material in a position of quantity 3
    // become 6 in a jumbo of quantity 1.
    for (MaterialNode& node : r.materials) node.quantity = Real48(node.quantity.value() * p.quantity);
  }
  return r;
}

// Replaces records first..last by `jumbo` in slot first; the later records
// move down to close the gap.
void StoreJumboRecord(int first, int last, PositionRecord jumbo) {
  // For records 3 to 5 this closes two slots from 4 on, and the jumbo then overwrites slot 3.
  ClosePositionSlots(first + 1, last - first);
  lineStore().positions[first] = std::move(jumbo);
}

void BlankColumns(int line, int first, int last) {
  ShortStr text = LineText(line);
  PutColumns(text, first, ShortStr(last - first + 1, ' '));
  StoreLineText(line, text);
}

// The run's position lines after the first become text lines of the jumbo.
void FoldNormalLayout(const std::vector<RunPosition>& run, bool allEqual) {
  const LineColumns& c = ColumnsFor(false);
  // Starts at 1 because the first line stays the jumbo's position line and later receives its
  // price.
  for (std::size_t i = 1; i < run.size(); ++i) {
    const int line = run[i].line;
    BlankColumns(line, c.positionNumber.first, c.positionNumber.last);
    BlankColumns(line, kPriceColumnsFirst, kLineWidth);
    // With differing quantities the column stays, so the text still shows how much of each
    // position went in.
    if (allEqual) BlankColumns(line, c.quantity.first, c.quantity.last);
    SetLineType(line, kTextLine);
  }
}

// Extended layout: the position lines of the run but the last become blank
// text lines, and so do the number columns of the heads inside the run.
void FoldExtendedLayout(int first, int last) {
  // The head of the first position lies above the run and is left alone, so it becomes the head of
  // the jumbo. The last position line survives to carry quantity and price.
  const LineColumns& c = ColumnsFor(true);
  for (int line = first; line <= last; ++line) {
    const int type = LineTypeOf(line);
    if (type == kPositionHead) {
      BlankColumns(line, c.positionNumber.first, c.positionNumber.last);
      SetLineType(line, kTextLine);
    } else if (IsPositionType(type) && line != last) {
      StoreLineText(line, "");
      SetLineType(line, kTextLine);
    }
  }
}

void ComposeJumbo() {
  auto& marks = jumboState();
  auto& store = lineStore();
  auto& ed = editor();
  const int cursor = ed.CursorLine;
  // The start line's type is tested again, since the document may have changed after it was
  // marked. A refusal here leaves the start mark set.
  if (marks.start == 0 || cursor <= marks.start || !IsNormalPositionLine(marks.start)) {
    foundation::ShowNotice(kMarkStartFirst);
    return;
  }
  if (!IsNormalPositionLine(cursor)) {
    foundation::ShowNotice(kNoPositionLine);
    return;
  }
  marks.end = cursor;
  if (marks.start >= marks.end || RunHoldsAlternative(marks.start, marks.end)) {
    foundation::ShowNotice(kBadMarks);
    return;
  }
  const std::vector<RunPosition> run = CollectRun(marks.start, marks.end);
  const Extended q0 = run.front().quantity;
  const bool allEqual =
      std::all_of(run.begin(), run.end(), [q0](const RunPosition& p) { return p.quantity == q0; });

  PositionRecord jumbo = RunRecord(run.front(), !allEqual);
  jumbo.kind = kServicePosition;
  jumbo.number.assign("1");
  foundation::Decimal price = 0;
  for (std::size_t i = 0; i < run.size(); ++i) {
    const RunPosition& p = run[i];
    const foundation::Decimal& unit = p.unitPrice;
    // Equal quantities keep the quantity and add unit prices: 10 and 5 at quantity 2 give 15,
    // total 30. Differing ones add line amounts: 10 at 2 and 5 at 3 give 35 at quantity 1. Each
    // product is rounded to cents before it is added.
    price += allEqual ? unit : foundation::ProductCents(unit, foundation::Decimal::OfStored(p.quantity));
    if (i == 0) continue;
    const PositionRecord r = RunRecord(p, !allEqual);
    for (int v = 0; v < kPositionValueCount; ++v)
      jumbo.values[v] = Real48(jumbo.value(PositionValue(v)) + r.value(PositionValue(v)));
    jumbo.materials.insert(jumbo.materials.end(), r.materials.begin(), r.materials.end());
  }
  // Has to follow the loop: closing slots shifts the later records, and the indexes held in the
  // run no longer fit.
  StoreJumboRecord(run.front().k, run.back().k, std::move(jumbo));

  const int priceLine = store.ExtendedLayout ? marks.end : marks.start;
  if (store.ExtendedLayout) {
    FoldExtendedLayout(marks.start, marks.end);
  } else {
    FoldNormalLayout(run, allEqual);
  }
  // The amounts already contain the quantities, so any other quantity here would count them twice.
  if (!allEqual) SetLineQuantity(priceLine, 0, 1);
  SetLineUnitPrice(priceLine, price.stored());
  RecalcPositionTotal(priceLine);

  if (NumberingMode() == 0) RenumberDocument();
  (void)RecalculateAllSums();  // an overflow is told by its notice
  ed.CursorLine = marks.end;
  // Cleared because the folded lines have changed type; another jumbo needs a fresh start mark.
  marks.start = marks.end = 0;
  ShowLinesFrom(ed.CursorLine - ed.CursorRow + 1, false);
}

void MarkJumboStart() {
  auto& marks = jumboState();
  const int line = editor().CursorLine;
  if (IsNormalPositionLine(line)) {
    foundation::ShowNotice(kMarkedNotice);
    marks.start = marks.end = line;
  } else {
    foundation::ShowNotice(kNoPositionLine);
    // A failed attempt also drops a start marked earlier.
    marks.start = marks.end = 0;
  }
}

}  // namespace

JumboState& jumboState() {
  static JumboState state;
  return state;
}

void ResetJumboState() {
  jumboState() = JumboState{};
}

void JumboPositions(char mode) {
  switch (mode) {
    case 'v':
      MarkJumboStart();
      break;
    case 'b':
      ComposeJumbo();
      break;
    case 'e':
      WriteJumboFile();
      break;
    case 'd':
      WritePartsListFile();
      break;
    case 'x':
      WriteMarkedEntries();
      break;
    case 's':
      ResolveBillOfMaterials();
      break;
    default:
      break;
  }
  // Runs after every mode, even a refused or unknown one, because handlers may move the cursor or
  // rewrite its line.
  ReadLine(editor().CursorLine);
}

void RegisterJumboOperations() {
  SetCommand(1231, [] { JumboPositions('e'); });
  SetCommand(1232, [] { JumboPositions('v'); });
  SetCommand(1233, [] { JumboPositions('b'); });
  SetSpecialFunction(14, [] { JumboPositions('d'); });
  SetSpecialFunction(25, [] { JumboPositions('s'); });
  // Flips the flag directly, without the reload of the cursor line that JumboPositions does.
  SetSpecialFunction(26, [] { jumboState().option = !jumboState().option; });
  SetSpecialFunction(60, [] { JumboPositions('x'); });
}

}  // namespace documents
