/*
 * Prints the article lists of the open document and builds the article export. PrintMaterialLists
 * puts the user's choices into the one shared MaterialListRun; the work then goes either to the
 * overall list, which collects, sorts and prints the whole document, or to the position list,
 * which refills the material table for each normal position and prints it as a block. Header,
 * column and footer helpers read the same run, so the choice must be stored and the totals cleared
 * before printing. The metal columns add to the totals while being formatted, so they must be
 * built once per printed entry.
 */
#include "costing/materiallists.h"

#include "costing/costingstate.h"
#include "costing/documentmaterials.h"
#include "costing/formula.h"
#include "costing/materialtable.h"
#include "documents/addressblock.h"
#include "documents/dispatcher.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/headerreaders.h"
#include "documents/linestore.h"
#include "documents/masterlookup.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "foundation/wholefile.h"
#include "output/printengine.h"

namespace costing {

namespace {

using foundation::Decimal;
using foundation::Extended;
using foundation::FitToLength;
using foundation::RealToStr;

const ShortStr kRule(78, '-');

int MetalMode() {
  return foundation::config().options.metalMode;
}

// Which extra columns the first line of an entry carries.
enum class Columns { None, Prices, WeightSurface, Copper, Stock };

// The order decides when several flags are set: prices win over metal, metal over stock. With
// metal set but a mode other than 1 or 2, the test falls through to stock and then to no extra
// columns.
Columns ColumnsOf(const MaterialListChoice& c) {
  if (c.prices) return Columns::Prices;
  if (c.metal && MetalMode() == 2) return Columns::WeightSurface;
  if (c.metal && MetalMode() == 1) return Columns::Copper;
  if (c.stock) return Columns::Stock;
  return Columns::None;
}

// Both the GP column and the running total come from here, so the printed amounts add up to the
// total; 2.5 pieces at 1.20 give 3.00 in each.
Decimal LineValue(const MaterialEntry& e) {
  return foundation::ProductCents(Decimal::Of(e.quantity), Decimal::Of(e.value));
}

ShortStr PriceColumns(const MaterialEntry& e) {
  // The unit value of merged entries is an average: its cent from its decimal.
  return RealToStr(foundation::CentsOf(Decimal::Of(e.value)).stored(), 8, 2) +
         RealToStr(LineValue(e).stored(), 9, 2);
}

// The totals take the unrounded products, so they can differ in the last digit from the sum of the
// printed lines: two weights of 0.0014 print as 0.001 each but total 0.003.
ShortStr WeightColumns(const MaterialEntry& e, const documents::MasterArticle& a) {
  MaterialListRun& run = materialListRun();
  const Extended q = e.quantity.value();
  const Extended weight = q * a.copperWeight.value();
  const Extended surface = q * a.silverWeight.value();
  run.metalTotal1 += weight;
  run.metalTotal2 += surface;
  return RealToStr(weight, 8, 3) + RealToStr(surface, 9, 3);
}

// The quotes count per 100 kg, hence the factor 0.01: 20 kg at a quote of 500 against a base of
// 150 give 20 * 0.01 * 350 = 70. A quote below the base gives a negative difference.
ShortStr CopperColumns(const MaterialEntry& e, const documents::MasterArticle& a) {
  MaterialListRun& run = materialListRun();
  const Extended q = e.quantity.value();
  const Extended weight = q * a.copperWeight.value();
  const Extended quote = costingState().copperQuote.value();
  const Extended difference = weight * 0.01L * (quote - documents::BasePriceValue(a.copperBaseQuote));
  run.metalTotal1 += weight;
  run.metalTotal2 += difference;
  return RealToStr(weight, 8, 3) + RealToStr(difference, 9, 3);
}

// After the prefix the head is 18 + 30 + 8 + 1 + 4 = 61 characters wide; the 8 and 9 of the price
// or metal columns fill it up to the 78 of kRule, and the footer's widths rely on this.
ShortStr EntryHead(const MaterialEntry& e, const ShortStr& text, const documents::MasterArticle& a) {
  const MaterialListRun& run = materialListRun();
  return run.prefix + FitToLength(e.number.str(), 18) + FitToLength(text, 30) +
         RealToStr(e.quantity.value(), 8, 2) + " " + FitToLength(a.unit, 4);
}

void PrintFooter(Columns columns) {
  const MaterialListRun& run = materialListRun();
  output::PrintLine(run.prefix + kRule);
  if (columns == Columns::Prices) output::PrintLine(run.prefix + RealToStr(run.valueTotal.stored(), 78, 2));
  if (columns == Columns::WeightSurface || columns == Columns::Copper)
    output::PrintLine(run.prefix + RealToStr(run.metalTotal1, 69, 3) + RealToStr(run.metalTotal2, 9, 3));
}

// Starts the collection afresh: the table and totals cleared.
void StartCollection() {
  MaterialListRun& run = materialListRun();
  ClearMaterialTable();
  run.valueTotal = Decimal();
  run.metalTotal1 = run.metalTotal2 = 0;
}

bool WriteArticleExport() {
  return foundation::WriteWholeTextFile(
      foundation::config().pathTable[foundation::kMasterDataDirectory] + "artikel.tmp", ArticleExportText());
}

}  // namespace

const forms::FormDecl& TM_LISTE::Declaration() {
  using namespace forms::decl;
  // The caption "Oberfl\xE4" is split before "che" because a hex escape takes in every hex digit
  // that follows, and c is one. The tags are the numbers the constructor binds, and the order of
  // the Auswahl entries must match kTitles and the filter values.
  static const forms::FormDecl d{
      "TM_LISTE",
      "Druck Liste der Artikel",
      0,
      0,
      plat::FormBorder::Dialog,
      {Group("Listenform"), Radio(100, "&gesamt"), Radio(101, "&positionsweise"), Group("Zusatz-Infos:"),
       Radio(102, "&ohne "), Radio(103, "&mit Einzel / Gesamtpreis"), Radio(104, "mit &Lagerbestand/-ort"),
       Radio(105,
             "mit &Gewicht / Oberfl\xE4"
             "che"),
       Group("Gleiche Artikel"), Radio(106, "&zusammenfassen"), Radio(107, "&aufschl\xFCsseln"),
       Combo(150, "Auswahl",
             {"alle Artikel", "nur Lohn (l-)", "nur Material", "nur Ger\xE4te (g-)", "nur Fremd (f-)"}),
       Button(1, "&Beginn", true), Button(2, "&Abbruch")}};
  return d;
}

TM_LISTE::TM_LISTE(plat::Component* owner, MaterialListChoice& choice) : TEntryForm(owner, Declaration()) {
  // Each group of radio buttons lies in its own box, so choosing one clears
  // only the others of that group.
  const std::vector<std::pair<std::string, std::vector<int>>> groups = {
      {"GroupBox1", {100, 101}}, {"GroupBox2", {102, 103, 104, 105}}, {"GroupBox3", {106, 107}}};
  for (const auto& [name, tags] : groups) {
    auto* box = dynamic_cast<plat::Control*>(findComponent(name));
    if (!box) continue;
    const plat::Rect outer = box->bounds();
    int bottom = outer.bottom;
    for (int tag : tags) {
      auto* radio = dynamic_cast<plat::Control*>(FindTag(tag));
      if (!radio) continue;
      // Read before setParent, while the bounds still count from the form; afterwards they count
      // from the box. A radio button at left 20 in a box at left 12 is placed at 8.
      const plat::Rect r = radio->bounds();
      radio->setParent(box);
      radio->setBounds(r.left - outer.left, r.top - outer.top, r.width(), r.height());
      bottom = std::max(bottom, r.bottom + 4);
    }
    // The value of bottom began at the box's own lower edge, so the box can grow but not shrink; a
    // button ending at 120 in a box from 40 makes it at least 84 high.
    box->setBounds(outer.left, outer.top, outer.width(), bottom - outer.top);
  }
  BindRadioButton(100, choice.overall);
  BindRadioButton(101, choice.positionWise);
  BindRadioButton(102, choice.plain);
  BindRadioButton(103, choice.prices);
  BindRadioButton(104, choice.stock);
  BindRadioButton(105, choice.metal);
  BindRadioButton(106, choice.merge);
  BindRadioButton(107, choice.split);
  BindComboBox(150, choice.filter);
}

void TM_LISTE::BeforeShow() {
  TEntryForm::BeforeShow();
  if (!documents::StockProgramInstalled()) DisableTag(104, true);
  if (MetalMode() == 0) HideTag(105, true);
  if (MetalMode() == 1) SetTagCaption(105, "&Kupfer-Diff.");
}

MaterialListRun& materialListRun() {
  static MaterialListRun run;
  return run;
}

// Works on the table as it stands, so that must be collected and sorted beforehand. Each record is
// 18 + 10 + 10 + 10 = 48 characters and a line end: number, quantity, purchase price, sales price.
// Zero quantities, such as 2 and -2 merged, and numbers without an article leave no record.
std::string ArticleExportText() {
  std::string text;
  const MaterialTable& t = materialTable();
  for (int i = 1; i <= t.count; ++i) {
    const MaterialEntry& e = t.entries[i];
    if (e.quantity.isZero()) continue;
    const auto a = documents::FindArticle(e.number.str());
    if (!a) continue;
    text += FitToLength(a->number, 18) + RealToStr(e.quantity.value(), 10, 3) +
            RealToStr(a->purchasePrice.value(), 10, 2) + RealToStr(a->salesPrice.value(), 10, 2) + "\r\n";
  }
  return text;
}

// Counts the page itself, so it must run once for each page begun, whether at the start or after
// EnsurePrintLines reports a new one.
void PrintMaterialListHeader() {
  MaterialListRun& run = materialListRun();
  ++run.page;
  static const char* const kTitles[] = {"Materialliste", "Lohnliste", "Materialliste", "Ger\x84teliste",
                                        "Fremdleistungen"};
  // A filter outside 0 to 4 would read past kTitles, so it falls back to the first title.
  const int filter = run.choice.filter >= 0 && run.choice.filter <= 4 ? run.choice.filter : 0;
  output::PrintWide(true);
  output::PrintText(run.prefix + kTitles[filter]);
  output::PrintWide(false);
  output::PrintLine("        Datum: " + foundation::DateToMaskStr("dd.mm.yyyy", foundation::GetToday()) +
                    "   Seite: " + foundation::IntToShortStr(run.page));
  output::PrintLine("");
  const auto& address = documents::documentAddress().current;
  for (int i = 1; i <= 4; ++i) output::PrintLine(run.prefix + address[i]);
  output::PrintLine("");
  output::PrintLine(run.prefix + FitToLength(address[5], 45) +
                    "zu Auftrag Nr.: " + foundation::TrimBlanks(documents::GetDocumentNumber().substr(0, 8)));
  output::PrintLine("");
  output::PrintLine(run.prefix + documents::GetDocumentSubject().substr(0, 36));
  output::PrintLine("");
  output::PrintText(run.prefix + "Nr.               Artikel                           Menge");
  switch (ColumnsOf(run.choice)) {
    case Columns::Prices:
      output::PrintLine("           EP      GP");
      break;
    case Columns::WeightSurface:
      output::PrintLine("   Gew.(kg) Obfl.(qm)");
      break;
    case Columns::Copper:
      output::PrintLine("     Cu(kg)  Diff(DM)");
      break;
    default:
      output::PrintLine("");
  }
  output::PrintLine(run.prefix + kRule);
}

// With export on it returns before any printing, and the result tells whether the file was
// written; a printed list returns true. Sorting must follow the complete collection, as new
// entries are appended in the order found.
bool PrintOverallMaterialList(bool exportArticles) {
  MaterialListRun& run = materialListRun();
  StartCollection();
  CollectDocumentMaterials();
  SortMaterialTable();
  if (exportArticles) return WriteArticleExport();
  const Columns columns = ColumnsOf(run.choice);
  PrintMaterialListHeader();
  const MaterialTable& t = materialTable();
  for (int i = 1; i <= t.count; ++i) {
    const MaterialEntry& e = t.entries[i];
    if (e.quantity.isZero()) continue;
    const auto a = documents::FindArticle(e.number.str());
    if (!a) continue;
    ShortStr line = EntryHead(e, a->text1, *a);
    switch (columns) {
      case Columns::Prices:
        line += PriceColumns(e);
        break;
      case Columns::WeightSurface:
        line += WeightColumns(e, *a);
        break;
      case Columns::Copper:
        line += CopperColumns(e, *a);
        break;
      case Columns::Stock:
        line += RealToStr(a->stock.value(), 8, 2) + "  " + a->storagePlace.substr(0, 6);
        break;
      case Columns::None:
        break;
    }
    output::PrintLine(line);
    output::PrintLine(run.prefix + ShortStr(18, ' ') + a->text2);
    if (documents::settings().BarcodeSwitch) {
      output::PrintLine("");
      output::PrintBarcodeFont(true);
      output::PrintLine("*" + e.number.str() + "*");
      output::PrintBarcodeFont(false);
      output::PrintLine("");
      output::PrintLine("");
    }
    run.valueTotal += LineValue(e);
    if (output::EnsurePrintLines(5)) PrintMaterialListHeader();
  }
  PrintFooter(columns);
  return true;
}

// Expects the table filled for this one position, and the cursor and current line set to it, as
// PrintPositionMaterialList does; the formula variables depend on that.
void PrintPositionMaterialBlock(int line) {
  MaterialListRun& run = materialListRun();
  const auto& store = documents::lineStore();
  const ShortStr title =
      store.ExtendedLayout ? run.headText : foundation::CopyRange(documents::LineText(line), 3, 58);
  output::PrintLine(run.prefix + title);
  output::PrintLine("");
  const MaterialTable& t = materialTable();
  const bool weights = run.choice.metal && MetalMode() == 2;
  for (int i = 1; i <= t.count; ++i) {
    const MaterialEntry& e = t.entries[i];
    if (e.quantity.isZero()) continue;
    const auto a = documents::FindArticle(e.number.str());
    if (!a) continue;
    ShortStr text = a->text1;
    if (!e.number.str().empty() && e.number.str()[0] == '#') {
      const ShortStr joined = foundation::TrimBlanks((a->text1 + a->text2).substr(0, 80));
      text = SubstituteFormulaVariables(joined, FormulaVariableMode());
    }
    ShortStr head = EntryHead(e, text, *a);
    if (run.choice.prices) {
      head += PriceColumns(e);
    } else if (weights) {
      if (a->hasExtension) head += WeightColumns(e, *a);
    } else {
      head += ShortStr(16, ' ');
    }
    if (run.choice.stock && a->hasExtension) head += " " + a->storagePlace.substr(0, 15);
    output::PrintLine(head);
    output::PrintLine(run.prefix + ShortStr(18, ' ') + a->text2);
    run.valueTotal += LineValue(e);
    if (output::EnsurePrintLines(8)) PrintMaterialListHeader();
  }
  if (run.choice.prices) output::PrintLine(run.prefix + "Summe:" + RealToStr(run.valueTotal.stored(), 72, 2));
  if (run.choice.prices) output::PrintLine(run.prefix + kRule);
  output::PrintLine("");
  output::PrintLine("");
}

void PrintPositionMaterialList() {
  MaterialListRun& run = materialListRun();
  StartCollection();
  PrintMaterialListHeader();
  auto& store = documents::lineStore();
  auto& editor = documents::editor();
  // The loop moves the editor's cursor and rereads the current line for each normal position, so
  // both are kept here and put back at the end.
  const int cursor = editor.CursorLine;
  const ShortStr current = store.CurrentLine;
  int position = 0;
  documents::MasterReadWalk walk;
  for (int line = 1; line <= store.LineCapacity; ++line) {
    const int type = documents::LineTypeOf(line);
    if (type == documents::kPositionHead)
      run.headText = foundation::CopyRange(documents::LineText(line), 3, 58);
    if (!documents::IsPositionType(type)) continue;
    if (position > 0) walk.BetweenPositions();
    // Counted before the test for normal positions, because the number is the index into the
    // stored positions: if the second of three is not normal, the third must still be 3.
    ++position;
    if (!documents::IsNormalPositionType(type)) continue;
    // Each block shows its own sum, so total and table start empty for every normal position while
    // the page number runs on.
    run.valueTotal = Decimal();
    ClearMaterialTable();
    // The formulas of "#" articles take their values around this position.
    editor.CursorLine = line;
    documents::ReadLine(line);
    AddPositionMaterialList(position, documents::GetLineQuantity(line));
    PrintPositionMaterialBlock(line);
  }
  editor.CursorLine = cursor;
  store.CurrentLine = current;
}

void PrintMaterialLists(bool exportArticles) {
  MaterialTable& t = materialTable();
  MaterialListRun& run = materialListRun();
  // Merging adds equal articles into one entry but also leaves out "#" articles, so the export has
  // none of them.
  t.MergeEqualArticles = true;
  run = MaterialListRun{};
  // Lives until the function returns, so a notice about a full table or a bill containing itself
  // comes once per command, not once per position.
  MaterialCommandScope scope;
  documents::MasterReadCache cache;
  if (exportArticles) {
    if (PrintOverallMaterialList(true)) foundation::ShowNotice("Artikel fuer Z-Preis exportiert");
    return;
  }
  MaterialListChoice choice;
  auto form = std::make_unique<TM_LISTE>(plat::Application::instance().mainForm(), choice);
  form->CenterOnOwner();
  if (forms::ExecuteForm(std::move(form))) {
    // With metal mode 0 the weight button sets nothing.
    if (MetalMode() == 0) choice.metal = false;
    run.choice = choice;
    t.MergeEqualArticles = choice.merge;
    t.MaterialListFilter = choice.filter;
    if (output::BeginListPrint()) {
      if (choice.positionWise)
        PrintPositionMaterialList();
      else
        (void)PrintOverallMaterialList(false);  // only the export can fail
    }
    output::EndPrintJob();
  }
  // The filter lies in the shared table and acts on later additions too, so another command would
  // lose articles if it stayed set.
  t.MaterialListFilter = kAllArticles;
}

}  // namespace costing
