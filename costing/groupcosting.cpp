/*
 * Re-prices the positions of the open document by costing group, from the master files or from an
 * imported price list. The re-pricing runs change the position records in place, most of them in a
 * walk over all position lines, and then have prices and sums recalculated; a PriceOverflowGuard
 * is set up before the first change so that a price too wide for its column can be caught. Group
 * targets are kept in the shared costing group table, which the list, the overview and the dialog
 * read. Amounts are calculated in Decimal and stored as Real48.
 */
#include "costing/groupcosting.h"

#include <map>
#include <string>

#include "costing/articleimport.h"
#include "costing/costingservices.h"
#include "costing/costingstate.h"
#include "costing/documentcosting.h"
#include "costing/materialtable.h"
#include "costing/overview.h"
#include "documents/costinggroups.h"
#include "documents/cursormoves.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/headerreaders.h"
#include "documents/linecolumns.h"
#include "documents/masterlookup.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace costing {

namespace {

using documents::lineStore;
using documents::PositionRecord;
using foundation::Decimal;
using foundation::Real48;

constexpr int kMaxGroupFactor = 1000;

// The result has exactly `width` characters, cut or padded, which keeps the columns of the list
// lines in place.
ShortStr Fit(const ShortStr& s, int width) {
  return foundation::PadRightBlanks(s.substr(0, width), width);
}

ShortStr Fixed(Extended x, int width, int decimals) {
  return documents::FormatFixed(x, width, decimals);
}

// The last table entry of that kind and key.
documents::CostingGroupEntry* FindGroup(int kind, const ShortStr& key) {
  // Entries hold eight characters of a key, so the key is cut the same way before comparing;
  // longer keys with the same first eight share an entry. The pointer leads into the table itself,
  // so writing through it changes the stored target.
  documents::CostingGroupTable& table = documents::costingGroups();
  documents::CostingGroupEntry* found = nullptr;
  const ShortStr cut = key.substr(0, 8);
  for (int i = 0; i < table.count; ++i)
    if (table.entries[i].kind == kind && table.entries[i].key.str() == cut) found = &table.entries[i];
  return found;
}

bool IsSpecialGroup(const ShortStr& key) {
  // These two groups store their value as entered, an hourly rate or a copper quote; the others,
  // "/MA" included, store a factor.
  return key == documents::kLabourGroupKey || key == documents::kCopperGroupKey;
}

bool GroupTakesPosition(int groupKind, const ShortStr& key, const PositionRecord& r) {
  // Percent positions belong to kind 1. The key is a prefix: "12" takes "12" and "120", but not
  // "1"; an empty key takes every number of the kind.
  const bool kindMatches = r.kind == groupKind || (r.kind == documents::kPercentPosition && groupKind == 1);
  return kindMatches && r.number.str().compare(0, key.size(), key) == 0;
}

void CostCopperGroup(int k, PositionRecord& r) {
  if (r.kind == documents::kArticlePosition) {
    const auto article = documents::FindArticle(r.number.str());
    if (!article) return;
    // An article's EK is its purchase price plus the difference between the current and its base
    // quote, times a hundredth of its copper weight: a difference of 300 and a weight of 20 add
    // 60. Starting from the master price keeps repeated runs from piling up surcharges.
    const Decimal quote = Decimal::Of(costingState().copperQuote);
    const Decimal difference = quote - Decimal::OfStored(documents::BasePriceValue(article->copperBaseQuote));
    const Decimal ek = Decimal::Of(article->purchasePrice) +
                       difference * Decimal::Of(article->copperWeight) * Decimal::FromUnits(1, 2);
    SetMaterialEkKeepingMarkup(r, ek.stored());
    return;
  }
  const Extended surcharge = CopperSurchargeOfPosition(k);
  if (!r.materials.empty()) {
    // The list sum empties the surcharge node, so an old surcharge is not counted twice. The node
    // must therefore be written after the sum; with no surcharge, a node already there stays at
    // zero.
    const Extended ek =
        (Decimal::OfStored(RecomputeMaterialListEk(r)) + Decimal::OfStored(surcharge)).stored();
    if (surcharge != 0) SetCopperSurchargeNode(r, surcharge);
    SetMaterialEkKeepingMarkup(r, ek);
  } else if (r.number.str() != "1" && r.kind != documents::kPercentPosition) {
    // A position without a material list starts from the master service's EK, not from its own,
    // which may already contain a surcharge.
    const auto service = documents::FindService(r.number.str());
    if (!service) return;
    const Extended ek =
        (Decimal::Of(service->values[documents::kMaterialEk]) + Decimal::OfStored(surcharge)).stored();
    SetMaterialEkKeepingMarkup(r, ek);
  }
}

// Takes the costing of the master service or article into position k on
// `line`; false when the master file does not hold the number.
bool TakeMasterCosting(int line, int k, int kind, const ShortStr& number) {
  // Both lookups come before the first write, so a number that is not found leaves the position as
  // it was.
  PositionRecord& r = lineStore().positions[k];
  Extended price = 0;
  if (kind == documents::kServicePosition) {
    const auto service = documents::FindService(number);
    if (!service) return false;
    r.values = service->values;
    price = service->price.value();
  } else {
    const auto article = documents::FindArticle(number);
    if (!article) return false;
    Real48 sales = article->salesPrice;
    const int group = lineStore().header.priceGroup;
    // A price of zero for the document's price group means there is none, and the general sales
    // price stays.
    if (const Real48 groupPrice = article->groupPrices.of(group); groupPrice.value() != 0) sales = groupPrice;
    r.values = {};
    const auto& rates = foundation::config().labourRates;
    // Minutes x hourly rate / 60, rounded once at the end: 20 minutes at 45.50 give 15.1666...,
    // stored as 15.17. Without the option, or for an article without a time, the labour values
    // stay at the zero set above.
    if (foundation::config().options.articleMinutes && article->timeMinutes != documents::kNoArticleTime) {
      const Decimal time = Decimal(article->timeMinutes);
      r.values[documents::kTimeMinutes] = Real48(time.stored());
      r.values[documents::kLabourEk] =
          Real48(foundation::RoundedCents({time, Decimal::Of(rates.rate1)}, {60}).stored());
      r.values[documents::kLabourVk] =
          Real48(foundation::RoundedCents({time, Decimal::Of(rates.rate2)}, {60}).stored());
    }
    r.values[documents::kMaterialVk] = sales;
    r.values[documents::kMaterialEk] = article->purchasePrice;
    price = sales.value();
  }
  // Number and kind are written too because an assignment can turn the position into another one.
  // Its lock and its own material list are dropped, as the values now come from the master file.
  r.number = number;
  r.kind = static_cast<uint8_t>(kind);
  r.lock = 0;
  r.materials.clear();
  WritePositionUnitPrice(line, Decimal::OfStored(price));
  return true;
}

ShortStr MissingMasterText(int kind, const ShortStr& number) {
  return (kind == documents::kServicePosition ? "Leistung: " : "Artikel: ") + number + " nicht vorhanden!";
}

}  // namespace

Extended CopperSurchargeOfPosition(int k) {
  // The shared totals serve as scratch space: the sums are zeroed, filled from this position alone
  // and read, then all totals are put back. The material table is cleared and refilled as well but
  // not put back, so a caller must not count on its earlier contents.
  CostingTotals& totals = costingState().totals;
  const CostingTotals saved = totals;
  totals.copperWeight = totals.metalSum1 = totals.metalSum2 = Real48();
  ClearMaterialTable();
  CollectPositionMaterials(k, 1.0L);
  SumMetalWeights(1);
  const Extended sum = totals.metalSum1.value();
  totals = saved;
  return sum;
}

Extended RecomputeMaterialListEk(PositionRecord& record) {
  Decimal sum;
  for (documents::MaterialNode& node : record.materials) {
    // The emptied surcharge node stays in the list, and a caller that still wants a surcharge has
    // to set it again afterwards.
    const ShortStr name = node.name.str();
    if (name == documents::kCopperSurchargeName) {
      node.quantity = Real48();
      node.price = Real48();
      continue;
    }
    // Labour, equipment and subcontract numbers and names starting with '#' or '*' do not count as
    // material. The test for an empty name comes first, so name[0] is read only when there is one.
    if (name.empty() || IsLabourNumber(name) || IsEquipmentNumber(name) || IsSubcontractNumber(name) ||
        name[0] == '#' || name[0] == '*')
      continue;
    // Products are added unrounded and only the sum goes to the cent: 2 x 3.333 and 1 x 0.10 give
    // 6.766, so 6.77.
    sum += Decimal::Of(node.quantity) * Decimal::Of(node.price);
  }
  return foundation::CentsOf(sum).stored();
}

void SetCopperSurchargeNode(PositionRecord& record, Extended amount) {
  auto& list = record.materials;
  // The surcharge node is looked for only at the front of the list, so it must stay there; a node
  // further back would not be found and a second one would be inserted.
  if (list.empty() || list.front().name.str() != documents::kCopperSurchargeName) {
    documents::MaterialNode node;
    node.name = documents::kCopperSurchargeName;
    list.insert(list.begin(), node);
  }
  // A quantity of 1 makes the node's price the whole surcharge.
  list.front().quantity = Real48(1.0L);
  list.front().price = StoredValue(amount);
}

bool ApplyCostingGroup(const ShortStr& rawKey, int kind, Extended value) {
  const ShortStr key = rawKey.substr(0, 18);
  // A price beyond its column puts the document and the group back as they were.
  PriceOverflowGuard guard;
  // Group table, copper quote and labour rate are not position data, so they are copied here,
  // before anything changes, and put back by hand at the end if a price overflows.
  const documents::CostingGroupTable keptTable = documents::costingGroups();
  const Real48 keptQuote = costingState().copperQuote;
  const Real48 keptRate = foundation::config().labourRates.rate2;
  Extended stored = value;
  if (!IsSpecialGroup(key)) {
    // The factor from the mark-up as typed, so that 17,4 % is exactly 1.174.
    const Decimal factor = PercentFactor(Decimal::OfStored(value));
    // Factors from -1000 to 1000 are accepted. A mark-up of 99900 % gives 1000 and is kept; 100000
    // % gives 1001 and is replaced by 1, which makes VK equal to EK.
    const bool usable = !factor.overflow() && (factor - Decimal(kMaxGroupFactor)).sign() <= 0 &&
                        (factor + Decimal(kMaxGroupFactor)).sign() >= 0;
    stored = usable ? factor.stored() : 1.0L;
  }
  documents::CostingGroupTable& table = documents::costingGroups();
  // A group already in the table is overwritten, so a full table still takes new values for its
  // known groups.
  if (documents::CostingGroupEntry* found = FindGroup(kind, key)) {
    found->value = StoredValue(stored);
  } else {
    documents::CostingGroupEntry entry;
    entry.key = key.substr(0, 8);
    entry.kind = static_cast<uint8_t>(kind);
    entry.value = StoredValue(stored);
    // Refusing here needs no putting back: quote, rate and positions have not been touched yet.
    if (!table.Append(entry)) {
      foundation::ShowNotice("Zu viele Kalkulations-Gruppen (max. 100)!");
      return false;
    }
  }
  // Quote and rate must be set before the walk, because the copper surcharge and the labour price
  // are calculated from them.
  if (key == documents::kCopperGroupKey) costingState().copperQuote = StoredValue(value);
  if (key == documents::kLabourGroupKey) foundation::config().labourRates.rate2 = StoredValue(value);
  // The factor goes through the six-byte real first, so the positions are priced with the very
  // value the table keeps.
  const Decimal factor = Decimal::Of(StoredValue(stored));
  const Decimal rate = Decimal::Of(foundation::config().labourRates.rate2);
  // Material VK = EK x factor, exact; stored as the nearest six-byte real,
  // whose decimal the unit price sums.
  auto markUp = [&factor](PositionRecord& r) {
    r.values[documents::kMaterialVk] =
        StoredValue((Decimal::Of(r.values[documents::kMaterialEk]) * factor).stored());
  };
  MaterialCommandScope materials;
  documents::MasterReadCache articles;
  int counted = 0;
  ForEachPositionLine([&](int, int k) {
    foundation::ShowStatusText(std::to_string(++counted) + ". Position");
    PositionRecord& r = lineStore().positions[k];
    // Locked positions keep their values, though the status text has already counted them.
    if (r.lock != 0) return;
    // The special keys are tested before the number prefix. "/LO" changes only labour VK: 45
    // minutes at a rate of 62 give 46.50. "/MA" marks up every unlocked position whatever its
    // number.
    if (key == documents::kLabourGroupKey) {
      // As the master costing takes it: minutes x rate / 60 to the cent.
      r.values[documents::kLabourVk] = Real48(
          foundation::RoundedCents({Decimal::Of(r.values[documents::kTimeMinutes]), rate}, {60}).stored());
    } else if (key == documents::kAllMaterialGroupKey) {
      markUp(r);
    } else if (key == documents::kCopperGroupKey) {
      CostCopperGroup(k, r);
    } else if (GroupTakesPosition(kind, key, r)) {
      markUp(r);
    }
  });
  // On failure the guard has put the document back; the three copies then restore what lies
  // outside it, so group targets and prices still belong together.
  if (RecalculateDocumentPricesOrPutBack(guard)) return true;
  documents::costingGroups() = keptTable;
  costingState().copperQuote = keptQuote;
  foundation::config().labourRates.rate2 = keptRate;
  return false;
}

ShortStr GroupTargetText(int kind, const ShortStr& key) {
  const documents::CostingGroupEntry* entry = FindGroup(kind, key);
  if (!entry) return {};
  // A stored factor is turned back into a percentage, 1.174 into 17.4, while a rate or quote is
  // shown as it is. A group without an entry gives an empty text.
  const Extended v = entry->value.value();
  return foundation::TrimLeading(Fixed(IsSpecialGroup(key) ? v : (v - 1) * 100, 10, 2));
}

ShortStr FormatGroupListLine(const ShortStr& key, const ShortStr& designation, int kind) {
  return Fit(key, 6) + " " + Fit(designation, 35) + GroupTargetText(kind, key);
}

ShortStr FormatGroupOverviewLine(int kind, const ShortStr& key, const ShortStr& designation) {
  // Ten blanks hold the column when the group has no target yet.
  ShortStr target(10, ' ');
  if (const documents::CostingGroupEntry* entry = FindGroup(kind, key))
    target = Fixed(IsSpecialGroup(key) ? entry->value.value() : (entry->value.value() - 1) * 100, 10, 2);
  Decimal ek;
  Decimal vk;
  const auto& s = lineStore();
  ForEachPositionLine([&](int line, int k) {
    // Only normal position types enter the sums. Locked positions are included, so the mark-up
    // reached can differ from the target.
    if (!documents::IsNormalPositionType(s.LineType[line]) || !GroupTakesPosition(kind, key, s.positions[k]))
      return;
    const Decimal q = Decimal::OfStored(documents::GetLineQuantity(line));
    ek += Decimal::Of(s.positions[k].values[documents::kMaterialEk]) * q;
    vk += Decimal::Of(s.positions[k].values[documents::kMaterialVk]) * q;
  });
  // The walk has asked for the quantities of other lines, so the cursor's line is read again
  // before going on.
  documents::ReadLine(documents::editor().CursorLine);
  const Extended ekSum = foundation::CentsOf(ek).stored();
  const Extended vkSum = foundation::CentsOf(vk).stored();
  ShortStr line =
      Fit(key, 6) + " " + Fit(designation, 33) + Fixed(ekSum, 10, 2) + Fit(target, 10) + Fixed(vkSum, 10, 2);
  // The mark-up reached comes from the rounded sums: EK 200 and VK 250 give 25 %. With an EK of
  // zero the column is left off, which avoids the division.
  if (ekSum != 0) line += Fixed((vkSum - ekSum) / ekSum * 100, 8, 2);
  return line;
}

void PrintCostingGroupOverview() {
  // EndPrintJob belongs only to a print that was begun, so a refused start leaves at once.
  if (!BeginListPrint("Kalkulations-Uebersicht nach Kalkulations-Gruppen")) return;
  PrintLine("Kalkulations-Uebersicht nach Kalkulations-Gruppen");
  PrintLine("");
  const ShortStr number = ("zu Beleg Nr.: " + documents::GetDocumentNumber()).substr(0, 32);
  PrintLine((number + " vom: ").substr(0, 38) + foundation::config().todayShort);
  PrintLine("");
  PrintLine("Gruppe        Bezeichnung                   Mat-EK  Auf-Soll    Mat-VK Auf-Ist");
  PrintLine(ShortStr(78, '-'));
  for (const documents::ContentsEntry& e : documents::ContentsEntries())
    PrintLine(FormatGroupOverviewLine(e.kind, e.key, e.designation));
  EndPrintJob();
}

void RunCostingGroupDialog(int kind, const ShortStr& key, const ShortStr& designation) {
  const auto& dialog = costingServices().dialogs.groupDialog;
  if (!dialog) return;
  // A line without the last column has only 70 characters; fitting it to 72 gives both parts below
  // their full 42 and 30.
  const ShortStr line = Fit(FormatGroupOverviewLine(kind, key, designation), 72);
  GroupDialogParams params;
  params.groupText = line.substr(0, 42);
  params.valuesText = line.substr(42, 30);
  params.valuesHidden = key == documents::kCopperGroupKey;
  // Key and designation are captured by value, so the callback does not depend on the caller's
  // strings. The line is formatted after the attempt and so shows the restored figures when the
  // new value was refused.
  params.apply = [kind, key, designation](Extended value) {
    if (kind == 1 || kind == 2) (void)ApplyCostingGroup(key, kind, value);  // told by its notice
    return FormatGroupOverviewLine(kind, key, designation);
  };
  dialog(params);
}

void RunCostingGroupCosting() {
  if (!documents::settings().costingGroups) return;
  const auto& pick = costingServices().pickers.groupList;
  if (!pick) return;
  for (;;) {
    // Entries and texts are built anew in each pass, so a target set in the dialog appears in the
    // list at once. The choice is an index into both, which therefore must keep the same order.
    const std::vector<documents::ContentsEntry> entries = documents::ContentsEntries();
    std::vector<ShortStr> lines;
    for (const documents::ContentsEntry& e : entries)
      lines.push_back(FormatGroupListLine(e.key, e.designation, e.kind));
    const int choice = pick(lines);
    // -2 asks for the printed overview, a valid index opens that group's dialog, and any other
    // answer ends the loop.
    if (choice == -2) {
      PrintCostingGroupOverview();
    } else if (choice >= 0 && choice < static_cast<int>(entries.size())) {
      RunCostingGroupDialog(entries[choice].kind, entries[choice].key, entries[choice].designation);
    } else {
      return;
    }
  }
}

void ResetPositionsToMasterCosting() {
  if (foundation::AskYesNoDefaultNo("Alle Positionen auf Stammkalkulation setzen ?"))
    ResetAllPositionsToMasterCosting();
}

void ResetAllPositionsToMasterCosting() {
  documents::MasterReadCache articles;
  PriceOverflowGuard guard;
  // If the print cannot be started the positions are still reset; only the list of missing numbers
  // is left out.
  const bool printing = BeginListPrint("Protokoll fehlende Stammpositionen");
  if (printing) {
    PrintLine("Protokoll fehlende Stammpositionen");
    PrintLine("");
  }
  ForEachPositionLine([&](int line, int k) {
    const PositionRecord& r = lineStore().positions[k];
    const ShortStr number = r.number.str();
    const bool service = r.kind == documents::kServicePosition;
    // Services with the number "1" and kinds other than service and article are left alone. The
    // lock is not tested: a locked position is reset too, and TakeMasterCosting clears its lock.
    if (!(service && number != "1") && r.kind != documents::kArticlePosition) return;
    if (!TakeMasterCosting(line, k, r.kind, number) && printing) PrintLine(MissingMasterText(r.kind, number));
  });
  if (printing) EndPrintJob();
  documents::ReadLine(documents::editor().CursorLine);
  // The sums are recalculated only if the guard accepts the new prices; the lines are redrawn in
  // either case.
  if (guard.Accept()) (void)documents::RecalculateAllSums();  // an overflow is told by its notice
  documents::RedrawShownLines();
}

void AssignMasterPosition() {
  const int line = documents::editor().CursorLine;
  if (!documents::IsPositionLine(line)) return;
  const auto& pickers = costingServices().pickers;
  if (!pickers.askNumber) return;
  const int kind = costingState().masterKind == documents::kArticlePosition ? 2 : 1;
  // The first marked master entry is offered as the answer, or "*" when there is none.
  ShortStr answer = pickers.takeFirstMark ? pickers.takeFirstMark(kind) : ShortStr();
  if (answer.empty()) answer = "*";
  const ShortStr caption = kind == 1 ? "Leistung aus Stammdaten zuordnen" : "Artikel aus Stammdaten zuordnen";
  for (;;) {
    if (!pickers.askNumber(caption, answer)) return;
    answer = foundation::TrimBlanks(answer).substr(0, 18);
    if (!answer.empty()) break;
    // An empty answer opens the contents directory, and what is picked there is offered in the
    // question again rather than taken directly. An empty pick just asks once more; only a refused
    // question leaves without an assignment.
    answer = pickers.contentsDirectory ? pickers.contentsDirectory(kind) : ShortStr();
  }
  const int k = documents::PositionIndexOfLine(line);
  PriceOverflowGuard guard;
  // An unknown number ends here with its notice, before any recalculation, and the position keeps
  // its costing.
  if (!TakeMasterCosting(line, k, kind, answer)) {
    foundation::ShowNotice(MissingMasterText(kind, answer));
    return;
  }
  documents::ReadLine(line);
  if (guard.Accept()) (void)documents::RecalculateAllSums();  // an overflow is told by its notice
  documents::ReadLine(line);
}

void ImportArticlePrices() {
  const ArticlePriceFile file = ReadArticlePriceFile(39, 48);
  // For a number listed at 10 and further down at 12, the assignment below leaves 12.
  std::map<ShortStr, Extended> prices;  // the last line of a number counts
  for (const ArticlePriceLine& entry : file.lines) prices[entry.number] = entry.price;
  PriceOverflowGuard guard;
  auto& positions = lineStore().positions;
  ForEachPositionLine([&](int, int k) {
    PositionRecord& r = positions[k];
    // Only unlocked article positions are priced, and only their material VK changes; EK and
    // labour stay. The number must match as a whole, unlike the prefix of a costing group, and
    // articles missing from the file keep their price.
    if (r.lock != 0 || r.kind != documents::kArticlePosition) return;
    const auto it = prices.find(r.number.str());
    if (it != prices.end()) r.values[documents::kMaterialVk] = Real48(it->second);
  });
  (void)RecalculateDocumentPricesOrPutBack(guard);  // put back by the guard; the sums tell
  // Unreadable lines are reported whether or not the new prices were kept.
  ReportInvalidPriceLines(file.invalid);
  documents::RedrawShownLines();
}

}  // namespace costing
