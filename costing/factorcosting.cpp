#include "costing/factorcosting.h"

#include <array>
#include <map>
#include <string>
#include <utility>

#include "costing/articleimport.h"
#include "costing/costingservices.h"
#include "costing/costingstate.h"
#include "costing/documentcosting.h"
#include "costing/formula.h"
#include "costing/materialtable.h"
#include "costing/positioncosting.h"
#include "documents/cursormoves.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "documents/masterlookup.h"
#include "documents/materiallist.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace costing {

namespace {

using documents::lineStore;
using documents::PositionRecord;
using foundation::Decimal;
using PositionValues = std::array<Real48, documents::kPositionValueCount>;

PositionRecord& Current() {
  return lineStore().CurrentPositionRecord;
}

// The record's values from the table, the sales parts at the mark-ups of
// the costing rates; the unit price is left to the caller.
void RecostValuesFromMaterialLines();
// A price setting keeps each sales part's own ratio VK / EK, unrounded, so
// that the next setting finds the same mark-up; a part without an EK keeps
// the costing rule.
void KeepSalesRatios(const PositionValues& before);

ShortStr ArticleText(const documents::MasterArticle& a) {
  ShortStr unit = foundation::TrimBlanks(a.unit);
  if (!unit.empty()) unit += " ";
  return (unit + foundation::TrimBlanks(a.text1) + " " + foundation::TrimBlanks(a.text2)).substr(0, 80);
}

Decimal Of(Real48 x) {
  return Decimal::Of(x);
}

// A line whose number begins with "#" holds a formula in its text.
bool IsFormulaLine(const ShortStr& number) {
  return !number.empty() && number[0] == '#';
}

// The formula lines, from the last row up: "##" gives the article of the
// row above, "#" its quantity.
void EvaluateFormulaLines() {
  auto& rows = materialLines().rows;
  const Extended positionQuantity = documents::GetLineQuantity(documents::editor().CursorLine);
  for (int r = kMaterialLines; r >= 1; --r) {
    const ShortStr& number = rows[r].number;
    if (!IsFormulaLine(number)) continue;
    if (number.compare(0, 2, "##") == 0) {
      if (r == 1) continue;
      const Extended value = EvaluateFormula(rows[r].text, FormulaVariableMode());
      rows[r - 1].number = foundation::TrimBlanks(Decimal::OfStored(value).text()).substr(0, 18);
      FillMaterialLineFromArticle(r - 1);
      continue;
    }
    Extended value = 0;
    if (foundation::UpperStr(foundation::TrimBlanks(rows[r].text)) == "1/POSMENGE") {
      if (positionQuantity == 0) continue;
      value = rows[r].quantity.value() / positionQuantity;
    } else {
      value = EvaluateFormula(rows[r].text, FormulaVariableMode()) * rows[r].quantity.value();
    }
    if (r > 1) rows[r - 1].quantity = StoredValue(value);
  }
}

bool HasArticleLine() {
  const auto& rows = materialLines().rows;
  for (int r = 1; r <= kMaterialLines; ++r)
    if (!foundation::TrimBlanks(rows[r].number).empty()) return true;
  return false;
}

// The table from a material list, at most 213 nodes (one notice beyond).
// With `unitInText` each line shows its article's text as the factor dialog
// does; without, the table only re-costs the position, which reads no text
// but the formula of a "#" line (the article's two text lines joined): the
// article file is read for those alone, not for every node of every list
// a price setting walks.
void FillLinesFromList(const PositionRecord& r, bool unitInText) {
  ClearMaterialLines();
  auto& rows = materialLines().rows;
  int row = 0;
  for (const documents::MaterialNode& node : r.materials) {
    if (row == kMaterialLines) {
      foundation::ShowNotice("Zuviele Artikel in Stueckliste (max.213)");
      break;
    }
    MaterialLine& line = rows[++row];
    line.number = node.name.str();
    line.quantity = node.quantity;
    const bool textRead = unitInText || IsFormulaLine(line.number);
    if (const auto article = textRead ? documents::FindArticle(line.number) : std::nullopt) {
      line.text = unitInText ? ArticleText(*article) : (article->text1 + article->text2).substr(0, 80);
    }
    line.price = node.price;
  }
}

void FillLinesFromService(const ShortStr& number) {
  ClearMaterialLines();
  const auto service = documents::FindService(number);
  if (!service) return;
  auto& rows = materialLines().rows;
  int row = 0;
  for (const documents::ServiceArticleLine& l : service->articleLines) {
    if (row == kMaterialLines) break;
    rows[++row].number = l.number;
    rows[row].quantity = l.quantity;
    FillMaterialLineFromArticle(row);
  }
}

// The table back into the position's list, which ends with one empty node.
void WriteLinesToList(PositionRecord& r) {
  for (documents::MaterialNode& node : r.materials) node = documents::MaterialNode{};
  if (r.materials.empty()) r.materials.emplace_back();
  size_t at = 0;
  const auto& rows = materialLines().rows;
  for (int row = 1; row <= kMaterialLines; ++row) {
    if (rows[row].number.empty()) continue;
    if (at + 1 >= r.materials.size()) r.materials.emplace_back();
    documents::MaterialNode& node = r.materials[at++];
    node.name = rows[row].number.substr(0, 18);
    node.quantity = rows[row].quantity;
    node.price = rows[row].price;
  }
}

// Re-costs every unlocked service position from its material list with
// the prices given, and sets the article positions of those numbers.
void ApplyArticlePrices(const std::map<ShortStr, Extended>& prices) {
  documents::MasterReadCache articles;
  auto& positions = lineStore().positions;
  const int cursor = documents::editor().CursorLine;
  ForEachPositionLine([&](int line, int k) {
    PositionRecord& r = positions[k];
    if (r.lock != 0) return;
    if (r.kind == documents::kServicePosition) {
      if (r.materials.empty()) documents::BuildPositionMaterialList(k);
      for (documents::MaterialNode& node : r.materials) {
        const auto it = prices.find(node.name.str());
        if (it != prices.end()) node.price = StoredValue(it->second);
      }
      documents::ReadPositionRecord(k);
      FillLinesFromList(Current(), false);
      // A list without article lines would zero the position: it stays.
      if (!HasArticleLine()) return;
      documents::ReadLine(line);
      DerivePositionCostingValues();
      const auto before = Current().values;
      RecostValuesFromMaterialLines();
      KeepSalesRatios(before);
      SetPositionUnitPrice(line);
      documents::WritePositionRecord(k);
    } else if (r.kind == documents::kArticlePosition) {
      const auto it = prices.find(r.number.str());
      if (it == prices.end()) return;
      // VK := price x VK / EK unrounded, so that the next setting finds the
      // article's own mark-up; without an EK the price itself. Only the unit
      // price is rounded, once, from the exact parts.
      const Real48 ek = r.values[documents::kMaterialEk];
      if (ek.value() != 0) {
        documents::SetMaterialEkKeepingMarkup(r, it->second);
      } else {
        r.values[documents::kMaterialEk] = StoredValue(it->second);
        r.values[documents::kMaterialVk] = StoredValue(it->second);
      }
      documents::ReadPositionRecord(k);
      SetPositionUnitPrice(line);
    }
  });
  documents::ReadLine(cursor);
}

}  // namespace

MaterialLineTable& materialLines() {
  static MaterialLineTable table;
  return table;
}

void ClearMaterialLines() {
  materialLines() = MaterialLineTable{};
}

bool FillMaterialLineFromArticle(int row) {
  MaterialLine& line = materialLines().rows[row];
  const auto article = documents::FindArticle(line.number);
  if (!article) {
    // An unknown number leaves the article record empty: no text, no price.
    line.text.clear();
    line.price = Real48();
    return false;
  }
  line.text = ArticleText(*article);
  line.price = line.number.compare(0, 2, "l-") == 0 ? article->salesPrice : article->purchasePrice;
  return true;
}

void RecalculateFromMaterialLinesAt(int line) {
  RecostValuesFromMaterialLines();
  SetPositionUnitPrice(line);
}

namespace {

void RecostValuesFromMaterialLines() {
  EvaluateFormulaLines();
  const auto& rows = materialLines().rows;
  Decimal labourVk, labourEk, time, materialEk, equipmentEk, subcontractEk;
  bool labourLines = false;
  for (int r = 1; r <= kMaterialLines; ++r) {
    const ShortStr& number = rows[r].number;
    if (number.empty()) continue;
    const Decimal q = Of(rows[r].quantity);
    const Decimal amount = q * Of(rows[r].price);
    if (number.compare(0, 2, "l-") == 0) {
      labourVk += amount;
      if (const auto article = documents::FindArticle(number)) labourEk += q * Of(article->purchasePrice);
      time += q;
      labourLines = true;
    } else if (number.compare(0, 2, "g-") == 0) {
      equipmentEk += amount;
    } else if (number.compare(0, 2, "f-") == 0) {
      subcontractEk += amount;
    } else if (number[0] != '*') {
      materialEk += amount;
    }
  }
  PositionRecord& r = Current();
  const auto& options = foundation::config().options;
  if (labourLines) {
    if (options.timesInHours) time = time * Decimal(60);
    r.values[documents::kTimeMinutes] = Real48(time.stored());
    r.values[documents::kLabourVk] = Real48(labourVk.stored());
    r.values[documents::kLabourEk] = Real48(labourEk.stored());
    if (options.pieceRateLabour) r.values[documents::kTimeMinutes] = Real48(labourEk.stored());
    DerivePositionCostingValues();
  }
  const CostingMarkups& m = costingState().markups;
  r.values[documents::kMaterialEk] = Real48(foundation::CentsOf(materialEk).stored());
  r.values[documents::kMaterialVk] = SalesAtMarkup(r.values[documents::kMaterialEk], m.material);
  r.values[documents::kEquipmentEk] = Real48(foundation::CentsOf(equipmentEk).stored());
  r.values[documents::kEquipmentVk] = SalesAtMarkup(r.values[documents::kEquipmentEk], m.equipment);
  r.values[documents::kSubcontractEk] = Real48(foundation::CentsOf(subcontractEk).stored());
  r.values[documents::kSubcontractVk] = SalesAtMarkup(r.values[documents::kSubcontractEk], m.subcontract);
}

void KeepSalesRatios(const PositionValues& before) {
  PositionRecord& r = Current();
  const std::pair<documents::PositionValue, documents::PositionValue> kinds[] = {
      {documents::kMaterialEk, documents::kMaterialVk},
      {documents::kEquipmentEk, documents::kEquipmentVk},
      {documents::kSubcontractEk, documents::kSubcontractVk}};
  for (const auto& [ek, vk] : kinds) {
    if (before[ek].value() == 0) continue;
    documents::SetSalesKeepingMarkup(r, ek, vk, before[ek], before[vk]);
  }
}

}  // namespace

void RecalculateFromMaterialLines() {
  RecalculateFromMaterialLinesAt(documents::editor().CursorLine);
}

bool ConfirmZeroingWithoutFactors() {
  const PositionRecord& r = Current();
  if (HasArticleLine()) return true;
  if (r.value(documents::kMaterialEk) == 0 && r.value(documents::kEquipmentEk) == 0 &&
      r.value(documents::kSubcontractEk) == 0)
    return true;
  return foundation::AskYesNo("Achtung: Kalkulierte Werte ohne Faktoren werden auf Null gesetzt! Weiter?");
}

void CostByMaterialFactors() {
  const auto& ed = documents::editor();
  if (!documents::IsPositionLine(ed.CursorLine)) return;
  const int i = documents::PositionIndexOfLine(ed.CursorLine);
  documents::ReadPositionRecord(i);
  PositionRecord& r = Current();
  if (r.kind == documents::kArticlePosition) return;
  // A price or total its column cannot show puts the position back.
  PriceOverflowGuard guard;
  DerivePositionCostingValues();
  if (r.materials.empty()) {
    FillLinesFromService(r.number.str());
  } else {
    FillLinesFromList(r, true);
  }
  CostingState& st = costingState();
  st.lineMarking = false;
  if (ConfirmZeroingWithoutFactors()) RecalculateFromMaterialLines();
  RunPositionCostingDialog(1);
  WriteLinesToList(r);
  // The record first: a price beyond its column gives its total from it.
  documents::WritePositionRecord(i);
  SetPositionUnitPrice();
  st.lineMarking = true;
  // The sums, VAT and surcharge lines follow the new price at once.
  if (guard.Accept()) {
    (void)documents::RecalculateAllSums();  // an overflow is told by its notice
  } else {
    documents::ReadPositionRecord(i);
  }
  documents::documentView().DrawScreenRow(ed.CursorRow, ed.CursorLine);
  documents::ReadLine(ed.CursorLine);
}

void SetArticlePriceInBoms(const ShortStr& rawNumber, Extended price) {
  ShortStr number = rawNumber.substr(0, 18);
  const bool asked = number.empty();
  if (asked) {
    SetPriceParams params;
    params.price = price;
    const auto& dialog = costingServices().dialogs.setPrice;
    if (!dialog || !dialog(params)) return;
    number = params.number.substr(0, 18);
    price = params.price;
  }
  CostingState& st = costingState();
  st.lineMarking = false;
  PriceOverflowGuard guard;
  ApplyArticlePrices({{number, price}});
  const bool accepted = guard.Accept();
  if (!asked) return;
  st.lineMarking = true;
  documents::RedrawShownLines();
  if (accepted) (void)documents::RecalculateAllSums();  // an overflow is told by its notice
  documents::ReadLine(documents::editor().CursorLine);
}

void ImportArticles() {
  const ArticlePriceFile file = ReadArticlePriceFile(29, 38);
  std::map<ShortStr, Extended> prices;
  int blankNumbers = 0;
  for (const ArticlePriceLine& line : file.lines) {
    if (line.number.empty()) {
      ++blankNumbers;
    } else {
      prices[line.number] = line.price;
    }
  }
  const int read = static_cast<int>(file.lines.size()) + file.invalid;
  if (read == 0) return;
  CostingState& st = costingState();
  st.lineMarking = false;
  PriceOverflowGuard guard;
  if (!prices.empty()) ApplyArticlePrices(prices);
  // A line without a number asks for one, as a single price setting does.
  for (int n = 0; n < blankNumbers; ++n) SetArticlePriceInBoms("", 0);
  st.lineMarking = true;
  const bool accepted = guard.Accept();
  documents::RedrawShownLines();
  if (!accepted) return;
  (void)documents::RecalculateAllSums();  // an overflow is told by its notice
  documents::ReadLine(documents::editor().CursorLine);
  foundation::ShowNotice(std::to_string(read) + " Artikel gelesen");
  ReportInvalidPriceLines(file.invalid);
}

void CostServiceFromBom(const ShortStr& number, Extended quantity) {
  BomCostParts& parts = costingState().bomCost;
  parts = BomCostParts{};
  std::array<Decimal, documents::kPositionValueCount> sums{};
  Decimal minutes;
  MaterialCommandScope command;
  ClearMaterialTable();
  AddArticleToMaterialTable(number, true, quantity, 0);
  const MaterialTable& table = materialTable();
  for (int i = 1; i <= table.count; ++i) {
    const MaterialEntry& e = table.entries[i];
    const ShortStr n = e.number.str();
    const auto article = documents::FindArticle(n);
    if (!article) continue;
    const Decimal q = Of(e.quantity);
    const Decimal ek = Of(article->purchasePrice) * q;
    const Decimal vk = Of(article->salesPrice) * q;
    const ShortStr prefix = n.substr(0, 2);
    if (prefix == "f-") {
      sums[documents::kSubcontractEk] += ek;
      sums[documents::kSubcontractVk] += vk;
    } else if (prefix == "g-") {
      sums[documents::kEquipmentEk] += ek;
      sums[documents::kEquipmentVk] += vk;
    } else if (prefix == "l-") {
      sums[documents::kLabourEk] += ek;
      sums[documents::kLabourVk] += vk;
      sums[documents::kTimeMinutes] += q;
      parts.labourGiven = true;
    } else {
      sums[documents::kMaterialEk] += ek;
      sums[documents::kMaterialVk] += vk;
      if (article->timeMinutes != documents::kNoArticleTime) minutes += Decimal(article->timeMinutes);
    }
  }
  if (!parts.labourGiven) sums[documents::kTimeMinutes] = minutes;
  for (int v = 0; v < documents::kPositionValueCount; ++v) parts.values[v] = Real48(sums[v].stored());
}

}  // namespace costing
