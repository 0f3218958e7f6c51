/*
 * Writes a new service or article position at the cursor. WritePosition settles the number, loads
 * the master record, opens a record slot and hands a WriteContext to one of two writers, which
 * make room and write text, number, record, price and line type. Totals, surcharge notice,
 * renumbering and redraw follow. The cursor, the lines, the master data and the writer state are
 * shared, so the order matters: the counters are taken before lines are inserted, and the master
 * record must be current before its texts and costs are read.
 */
#include "documents/positionwriter.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "documents/costinggroups.h"
#include "documents/doccmdservices.h"
#include "documents/docdialogs.h"
#include "documents/docerror.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/masterlookup.h"
#include "documents/positionedit.h"
#include "documents/positionslots.h"
#include "documents/positiontext.h"
#include "documents/presetforms.h"
#include "documents/titles.h"
#include "forms/entryform.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/browserstate.h"
#include "masterdata/longtextfile.h"
#include "masterdata/servicefile.h"

namespace documents {

namespace {

using foundation::Decimal;
using foundation::Real48;

constexpr int kTextWidth = 43;

// What one write works with: the counters over the lines above the cursor
// and the kind as it changes on the way.
struct WriteContext {
  // WriteServicePosition may turn this into 'v' for a reference to an earlier position, '1' for an
  // empty one, or back to 's'.
  char kind = 's';
  bool alternative = false;
  // Set from the service's phrase flag: the text is written, but no slot, number, record or price.
  bool textOnly = false;
  int titleCount = 0;
  int losCount = 0;
  // The record slot of the new position, counted from 1 over normal and alternative positions
  // alike.
  int positionIndex = 0;
  int numberInTitle = 0;
  // The slot of the earlier position that the text may refer to; 0 when there is none.
  int referenceIndex = 0;
};

bool ExtendedLayout() {
  return lineStore().ExtendedLayout;
}

ShortStr Trim(const ShortStr& s) {
  return foundation::TrimBlanks(s);
}

ShortStr TwoDigits(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

bool IsNumberingAutomatic() {
  return NumberingMode() == 0;
}

// The cursor moves to `line`, its screen row following within the screen.
void MoveCursorTo(int line) {
  auto& ed = editor();
  const int delta = line - ed.CursorLine;
  ed.CursorLine = line;
  ed.CursorRow = std::clamp(ed.CursorRow + delta, 1, static_cast<int>(ed.ScreenRows));
  if (ed.CursorRow > line) ed.CursorRow = line;
}

// Step 3: the number asked of the user, "*" opening the lists; nullopt when
// the entry was cancelled.
std::optional<ShortStr> AskPositionNumber(bool service, bool& alternative) {
  ShortStr picked;
  for (;;) {
    // A number picked from a list becomes the next proposal and the user still confirms it. If
    // nothing was picked, the proposal comes from the first mark again. The loop ends only with an
    // answer other than "*" or with a cancel.
    ShortStr proposal = picked.empty() ? masterdata::TakeFirstMark(service ? 1 : 2) : picked;
    ShortStr answer;
    if (settings().UsePositionDialog) {
      foundation::ShortString<18> number(proposal.substr(0, 18));
      if (!RunPositionWriteDialog(service, number, alternative, false)) return std::nullopt;
      answer = number.str();
    } else {
      std::string text = proposal.substr(0, 18);
      if (!forms::InputStringDialogMain<TFPosition>(text, 18)) return std::nullopt;
      answer = text;
    }
    answer = Trim(answer);
    if (answer != "*") return answer;
    picked.clear();
    const auto& pick = commandServices().pickMasterNumber;
    if (pick) pick(service, service ? MasterPick::ByContents : MasterPick::ByNumber, picked);
    picked = Trim(picked);
  }
}

// The last two lines must be free; in the extended layout four, so that the
// head's gap and position line always find room below the text.
bool LastLinesOccupied() {
  const int capacity = lineStore().LineCapacity;
  const int needed = ExtendedLayout() ? 4 : 2;
  for (int j = capacity - needed + 1; j <= capacity; ++j)
    if (LineTypeOf(j) != kFreeLine) return true;
  return false;
}

// Step 6 for an article: the article with the price of the document's
// price group; false when there is none.
bool FindArticleForPosition(const ShortStr& number, bool& groupPriceUsed) {
  groupPriceUsed = false;
  masterdata::OpenArticleFile();
  auto& a = masterdata::articleState();
  masterdata::FindArticleByNumber(number);
  bool found = a.found;
  const int group = lineStore().header.priceGroup;
  if (found && group != 0 && a.reference != 0) {
    if (!masterdata::ArticleExtensionsInUse()) masterdata::LoadArticleExtension(a.reference);
    Real48 price;
    // Price groups 1 to 5 select a fixed price and 6 the list price. Any other group, or a price
    // of zero, leaves the article's own sales price in place.
    if (group >= 1 && group <= 5) price = a.extension.fixedPrices[group - 1];
    if (group == 6) price = a.extension.listPrice;
    if (price.value() != 0) {
      // The price goes into the current article, where CostArticle reads it. The flag then makes
      // CostArticle skip the costing groups, which could overwrite the sales value.
      a.main.salesPrice = price;
      groupPriceUsed = true;
    }
  }
  if (!positionWriter().MasterAccessHeld) masterdata::ReleaseArticleFile();
  return found;
}

bool FindServiceForPosition(const ShortStr& number) {
  masterdata::OpenServiceFile();
  masterdata::OpenArticleFile();
  masterdata::FindServiceByNumber(number, false);
  const bool found = masterdata::serviceState().found;
  masterdata::ReleaseServiceFile();
  if (!positionWriter().MasterAccessHeld) masterdata::ReleaseArticleFile();
  return found;
}

// ---- PreparePositionSlot ----

void CountAboveCursor(WriteContext& c) {
  const int cursor = editor().CursorLine;
  const bool alternativesCount = numberingSettings().numberAlternatives;
  c.titleCount = c.losCount = 0;
  int positions = 0;
  int inTitle = 0;
  for (int j = 1; j < cursor; ++j) {
    const int type = LineTypeOf(j);
    if (type == kTitleHead) {
      ++c.titleCount;
      inTitle = 0;
    }
    if (type == kLosHead) ++c.losCount;
    if (IsPositionType(type)) ++positions;
    if (IsNormalPositionType(type) || (alternativesCount && IsAlternativePositionType(type))) ++inTitle;
  }
  // With a title head, a normal and an alternative position above the cursor, the new record gets
  // slot 3. Its number in the title is 02 when alternatives are not numbered and 03 when they are:
  // an alternative owns a record either way.
  c.positionIndex = positions + 1;
  c.numberInTitle = inTitle + 1;
}

// A number of one to four digits.
std::optional<int> SmallNumber(const ShortStr& text) {
  // The limit of four digits keeps std::stoi within the range of int.
  if (text.empty() || text.size() > 4) return std::nullopt;
  for (const char ch : text)
    if (ch < '0' || ch > '9') return std::nullopt;
  return std::stoi(text);
}

// Moves the title.position of "siehe Position" lines below the cursor one
// up when they point at or after the new position's place in its title.
void ShiftPositionReferences(const WriteContext& c) {
  const auto& s = settings();
  if (!s.ReferenceWithNumber || c.titleCount == 0) return;
  const int capacity = lineStore().LineCapacity;
  const ShortStr marker = "siehe Position  ";
  // The scan begins at the cursor line itself, because the new position will push that line down.
  for (int j = editor().CursorLine; j < capacity; ++j) {
    if (LineTypeOf(j) != kShortPosition) continue;
    // The reference follows the short text (and a second short line).
    for (int r = j + 1; r <= std::min(j + 2, capacity) && LineTypeOf(r) == kTextLine; ++r) {
      ShortStr text = LineText(r);
      const auto at = text.find(marker);
      if (at == ShortStr::npos) continue;
      const std::size_t from = at + marker.size();
      std::size_t end = text.find(' ', from);
      if (end == ShortStr::npos) end = text.size();
      const ShortStr number = text.substr(from, end - from);
      const auto dot = number.rfind('.');
      // A number without a title part is no candidate. The test for 0 also keeps dot - 1 below
      // from wrapping around.
      if (dot == ShortStr::npos || dot == 0) continue;
      // The title is the part between the last two points, so a leading los number is ignored:
      // "2.3.05" gives title 3 and position 5.
      const auto prior = number.rfind('.', dot - 1);
      const std::size_t titleStart = prior == ShortStr::npos ? 0 : prior + 1;
      const auto title = SmallNumber(number.substr(titleStart, dot - titleStart));
      const auto position = SmallNumber(number.substr(dot + 1));
      if (!title || !position || *title != c.titleCount || *position < c.numberInTitle) continue;
      // If the new position becomes 3.04, a reference to "3.05" now reads "3.06" while one to
      // "3.03" stays. Only the digits after the last point are exchanged; the text around them is
      // kept.
      text = text.substr(0, from + dot + 1) + TwoDigits(*position + 1) + text.substr(end);
      StoreLineText(r, text);
    }
  }
}

// Counters, the free slot and the reference index; false (after error 7)
// when the document holds as many positions as it can.
bool PreparePositionSlot(WriteContext& c) {
  CountAboveCursor(c);
  if (c.positionIndex > lineStore().PositionCapacity || !OpenPositionSlot(c.positionIndex)) {
    ShowDocError(kErrTooManyPositions);
    return false;
  }
  // References move only under automatic numbering, where the positions below the new one get new
  // numbers as well.
  if (IsNumberingAutomatic()) ShiftPositionReferences(c);
  c.referenceIndex = 0;
  const ShortStr& wanted = positionWriter().PositionNumberWanted;
  // The number "1", the repeat preset and articles get no reference, so the index stays 0.
  if (wanted == "1" || documentPresets().repeatBlock == 1 || c.kind == 'm') return true;
  const auto& positions = lineStore().positions;
  // The loop runs upwards through the document without stopping at a match, so the topmost
  // position with the same number wins. Articles and percent positions do not count.
  for (int k = c.positionIndex - 1; k >= 1; --k) {
    const PositionRecord& r = positions[k];
    if (r.number.str() == wanted && r.kind != kArticlePosition && r.kind != kPercentPosition)
      c.referenceIndex = k;
  }
  return true;
}

// ---- numbers ----

ShortStr ComposePositionNumber(const WriteContext& c, int line) {
  // The sources are tried in a fixed order: a preset number, automatic numbering, the wanted
  // number itself, and last the question to the user. Whatever comes out is cut to the width of
  // the number columns before it is written.
  const auto& w = positionWriter();
  const bool numbered = numberingSettings().numberAlternatives;
  ShortStr number;
  if (w.NumberPreset && w.PositionNumberPreset) {
    number = w.TransferPosition.positionNumber.str();
    // The first two characters of a preset number are dropped, and one of two characters or fewer
    // becomes empty.
    number = number.size() > 2 ? number.substr(2) : ShortStr();
  } else if (IsNumberingAutomatic()) {
    // In the extended layout, los 1, title 2 and the seventh number give "1.2.07"; the normal
    // layout leaves the los out and gives "2.07".
    if (ExtendedLayout() && c.losCount > 0) number += std::to_string(c.losCount) + ".";
    if (c.titleCount > 0) number += std::to_string(c.titleCount) + ".";
    number += TwoDigits(c.numberInTitle);
    if (c.alternative) MarkAlternative(line, number);
  } else if (documentPresets().numberingSecondFlag) {
    number = w.PositionNumberWanted;
  } else {
    // An alternative that will not be numbered needs no question, since MarkAlternative puts a
    // fixed word in place of the number.
    if (!c.alternative || numbered) number = AskManualPositionNumber();
    if (c.alternative) MarkAlternative(line, number);
  }
  number = number.substr(0, PositionNumberWidth());
  SetPositionNumber(line, number);
  return number;
}

// ---- lines ----

// Writes a text into the text columns of a line and gives it a type.
void PutText(int line, const ShortStr& text, int type) {
  SetLineText(line, text.substr(0, kTextWidth));
  SetLineType(line, type);
}

// In the extended layout: the head line, the unit cut out of its text, the
// two lines below the text and the position line; the position line.
int FinishExtendedBlock(const WriteContext& c, int head, int nextLine, const ShortStr& unit) {
  SetLineType(head, c.alternative ? kAltPositionHead : kPositionHead);
  // MakeRoomForLines works from the cursor line, so the cursor has to stand directly below the
  // text first.
  MoveCursorTo(nextLine);
  MakeRoomForLines(2);
  // At the end of the document the position line falls back to the last line instead of running
  // past it.
  const int positionLine = std::min(nextLine + 1, lineStore().LineCapacity);
  if (LineTypeOf(nextLine) == kFreeLine) SetLineType(nextLine, kTextLine);
  MoveCursorTo(positionLine);
  ShortStr text = LineText(positionLine);
  PutColumns(text, 32, unit);
  StoreLineText(positionLine, text);
  return positionLine;
}

ShortStr CutUnitFromHead(int head) {
  const ShortStr text = ColumnText(LineText(head), ColumnsFor(true).text);
  // The unit is the first word if it has at most eight characters: "Stk Kabel" yields "Stk" and
  // leaves "Kabel" in the head. A text with a leading blank has no unit. If none is found, ten
  // blanks are returned and the head stays as it is.
  for (std::size_t k = 1; k <= 8 && k < text.size(); ++k) {
    if (text[k] != ' ') continue;
    if (text[0] == ' ') break;
    ShortStr rest = text.substr(k + 1);
    // A lone word is the text itself, not a unit in front of it.
    if (Trim(rest).empty()) break;
    SetLineText(head, rest);
    return foundation::PadRightBlanks(text.substr(0, k), 10);
  }
  return ShortStr(10, ' ');
}

// The quantity of the nearest normal position above `line`.
struct QuantityAbove {
  // With no normal position above, an alternative gets the quantity 0 with two decimals.
  Extended value = 0;
  int decimals = 2;
};
QuantityAbove NearestNormalQuantity(int line) {
  for (int j = line - 1; j >= 1; --j) {
    if (IsNormalPositionType(LineTypeOf(j))) return {GetLineQuantity(j), QuantityDecimals(j)};
  }
  return {};
}

Extended SumOfSales(const PositionRecord& r, bool withLabour) {
  Decimal sum = Decimal::Of(r.values[kMaterialVk]) + Decimal::Of(r.values[kEquipmentVk]) +
                Decimal::Of(r.values[kSubcontractVk]);
  if (withLabour) sum += Decimal::Of(r.values[kLabourVk]);
  return sum.stored();
}

// "/LO" and "/MA" of the costing groups; false for any other entry.
bool ApplyCommonGroup(const CostingGroupEntry& e, PositionRecord& r) {
  const ShortStr key = e.key.str();
  const Extended factor = e.value.value();
  if (key == kLabourGroupKey) {
    // The factor acts as an hourly rate here: 90 minutes at 50 give 90 / 60 * 50 = 75. The
    // material entry below multiplies the cost instead, so a cost of 10 at 1.2 gives 12.
    r.values[kLabourVk] = foundation::StoredValue(r.value(kTimeMinutes) * (1.0L / 60) * factor);
  } else if (key == kAllMaterialGroupKey) {
    r.values[kMaterialVk] = foundation::StoredValue(r.value(kMaterialEk) * factor);
  } else {
    return false;
  }
  return true;
}

bool GroupMatchesNumber(const CostingGroupEntry& e, int kind, const ShortStr& number) {
  const ShortStr key = e.key.str();
  // A key matches as a prefix, so "12" covers number "1234". An empty key would match every number
  // and is excluded.
  return e.kind == kind && !key.empty() && number.compare(0, key.size(), key) == 0;
}

void CostServiceByGroups(PositionRecord& r, int k) {
  const auto& table = costingGroups();
  const ShortStr number = r.number.str();
  // Entries apply in table order, so when several set the same value the last one stands.
  for (int i = 0; i < table.count; ++i) {
    const auto& e = table.entries[i];
    if (ApplyCommonGroup(e, r)) continue;
    if (e.key.str() == kCopperGroupKey) {
      const auto& surchargeOf = commandServices().copperSurchargeOfPosition;
      if (!surchargeOf) continue;
      // The surcharge function is given only the slot, so the record must be stored there before
      // the call. The caller stores the finished record again afterwards.
      lineStore().positions[k] = r;
      const Extended surcharge = surchargeOf(k);
      // The new cost is built on the master record's material cost, not on the value already in r.
      const Decimal ek =
          Decimal::Of(masterdata::serviceState().record.materialCost) + Decimal::OfStored(surcharge);
      SetMaterialEkKeepingMarkup(r, ek.stored());
    } else if (GroupMatchesNumber(e, kServicePosition, number)) {
      r.values[kMaterialVk] = foundation::StoredValue(r.value(kMaterialEk) * e.value.value());
    }
  }
}

// The lines of a service position and where its position line lies.
struct WrittenLines {
  int count = 0;
  int positionLine = 0;
};

// Room for a block of text lines from the cursor line; in the extended
// layout two more lines below the text (the gap and the position line) are
// part of it. The number of text lines there is room for.
int RoomForBlock(int textLines) {
  const int extra = ExtendedLayout() ? 2 : 0;
  // Three text lines in the extended layout ask for five. If there is room for only four, two text
  // lines remain, so the gap and the position line keep their place.
  return std::max(0, MakeRoomForLines(textLines + extra) - extra);
}

// Writes the text of the service kinds from the cursor line on.
WrittenLines WriteServiceText(WriteContext& c) {
  const int first = editor().CursorLine;
  const bool two = ServiceHasTwoShortLines();
  // The flag separates two ways of writing: a reference line comes from BuildReferenceLine as a
  // complete line and is stored whole, while other texts go into the text columns.
  std::vector<std::pair<ShortStr, bool>> lines;  // text, a whole line (the reference)
  switch (c.kind) {
    case 's':
    case 'e':
      for (const ShortStr& t : ServiceLongTextLines()) lines.push_back({t, false});
      break;
    case 'k':
      lines.push_back({ServiceShortTextLine(), false});
      if (two) lines.push_back({ServiceSecondShortTextLine(), false});
      lines.push_back({"", false});
      break;
    case 'a':
      lines.push_back({ServiceShortTextLine(), false});
      lines.push_back({"(Siehe Position         der Ausschreibung)", false});
      lines.push_back({"", false});
      break;
    case 'v':
      lines.push_back({ServiceShortTextLine(), false});
      if (two) lines.push_back({ServiceSecondShortTextLine(), false});
      lines.push_back({BuildReferenceLine(c.referenceIndex), true});
      lines.push_back({"", false});
      break;
    default:  // '1'
      lines.push_back({"", false});
      lines.push_back({"", false});
      break;
  }
  // The gap line below a short text is not written; it only asks for room.
  const bool spacer = c.kind != 's' && c.kind != 'e';
  const int wanted = static_cast<int>(lines.size());
  // Room is requested for the full list, but the trailing gap line is left out of the writing: a
  // short text of one line asks for two lines and writes one. With less room the text is cut from
  // its end.
  const int count = std::min(spacer ? wanted - 1 : wanted, RoomForBlock(wanted));
  int written = 0;
  for (int k = 0; k < count; ++k) {
    const int line = first + k;
    if (lines[k].second) {
      StoreLineText(line, lines[k].first);
      SetLineType(line, kTextLine);
    } else {
      PutText(line, lines[k].first, kTextLine);
    }
    ++written;
  }
  return {written, first};
}

void SetLabourFromRates(PositionRecord& r, Extended minutes) {
  const auto& rates = foundation::config().labourRates;
  const Decimal time = Decimal::OfStored(minutes);
  // Cost and sale are minutes times rate divided by 60, each with its own rate: 30 minutes at a
  // rate of 50 give 25.
  r.values[kTimeMinutes] = Real48(time.stored());
  r.values[kLabourEk] = Real48(foundation::RoundedCents({time, Decimal::Of(rates.rate1)}, {60}).stored());
  r.values[kLabourVk] = Real48(foundation::RoundedCents({time, Decimal::Of(rates.rate2)}, {60}).stored());
}

bool HasPrefix(const ShortStr& number, const char* prefix) {
  return number.compare(0, 2, prefix) == 0;
}

// Steps 4 to 7 of an article position: its record.
PositionRecord CostArticle(const ShortStr& number, bool groupPriceUsed) {
  const auto& w = positionWriter();
  const auto& a = masterdata::articleState();
  PositionRecord r = InitialPositionRecord();
  r.number = number.substr(0, 18);
  r.kind = kArticlePosition;
  // This time is provisional: article minutes, a bill of materials and the labour prefixes below
  // each replace it when they apply.
  if (w.TransferPricePreset) r.values[kTimeMinutes] = Real48(w.TransferTime);
  // In labour mode 2 the rates are applied to zero minutes, so time and labour values become 0
  // rather than keeping earlier ones.
  if (foundation::config().options.articleMinutes)
    SetLabourFromRates(r, settings().ArticleLabourMode == 2 ? 0 : a.main.timeValue);
  const Real48 ek = a.main.purchasePrice;
  const Real48 vk = a.main.salesPrice;
  // The prefix decides which value pair receives the article's prices, and case matters: "l-"
  // books one minute of labour, "L-" sixty minutes and the same prices under material too.
  const bool special = HasPrefix(number, "s-") || HasPrefix(number, "f-") || HasPrefix(number, "g-") ||
                       HasPrefix(number, "l-") || HasPrefix(number, "L-");
  if (HasPrefix(number, "s-")) {
    // Without a costing function the parts stay at their defaults. The bill's values replace the
    // whole set, including the labour computed above.
    const auto& costOfBom = commandServices().costServiceFromBom;
    const BomCostParts bom = costOfBom ? costOfBom(number) : BomCostParts{};
    for (int v = 0; v < kPositionValueCount; ++v) r.values[v] = bom.values[v];
    // Without labour components the bill's minutes are priced at the rates.
    if (!bom.labourGiven) SetLabourFromRates(r, bom.values[kTimeMinutes].value());
  } else if (HasPrefix(number, "f-")) {
    r.values[kSubcontractEk] = ek;
    r.values[kSubcontractVk] = vk;
  } else if (HasPrefix(number, "g-")) {
    r.values[kEquipmentEk] = ek;
    r.values[kEquipmentVk] = vk;
  } else if (HasPrefix(number, "l-")) {
    r.values[kTimeMinutes] = Real48(1.0L);
    r.values[kLabourEk] = ek;
    r.values[kLabourVk] = vk;
  } else if (HasPrefix(number, "L-")) {
    r.values[kTimeMinutes] = Real48(60.0L);
    r.values[kLabourEk] = r.values[kMaterialEk] = ek;
    r.values[kLabourVk] = r.values[kMaterialVk] = vk;
  } else {
    r.values[kMaterialEk] = ek;
    r.values[kMaterialVk] = vk;
  }
  // Costing groups are left out for prefixed numbers and after a group price, because their
  // factors would replace values already settled.
  if (settings().costingGroups && !special && !groupPriceUsed) {
    const auto& table = costingGroups();
    for (int i = 0; i < table.count; ++i) {
      const auto& e = table.entries[i];
      if (ApplyCommonGroup(e, r)) continue;
      if (e.key.str() == kCopperGroupKey) {
        const auto& copperQuote = commandServices().copperQuote;
        if (!copperQuote) continue;
        // The surcharge is the quote less the base price, times the metal weight, divided by 100:
        // a quote of 700, a base of 150 and a weight of 2 give 550 * 2 * 0.01 = 11.
        const Decimal surcharge =
            Decimal::OfStored((copperQuote() - BasePriceValue(masterdata::CharsOf(a.extension.metalCode1))) *
                              a.extension.metalWeight1.value() * 0.01L);
        SetMaterialEkKeepingMarkup(r, (Decimal::Of(ek) + surcharge).stored());
      } else if (GroupMatchesNumber(e, kArticlePosition, number)) {
        r.values[kMaterialVk] = foundation::StoredValue(r.value(kMaterialEk) * e.value.value());
      }
    }
  }
  // This comes last so that the transferred price overrides what articles and groups produced;
  // cost and sale become equal.
  if (w.NumberPreset && w.TransferPosition.orderMark == 'b') {
    r.values[kMaterialEk] = r.values[kMaterialVk] = w.TransferPosition.price;
  }
  return r;
}

Extended TransferPrice() {
  return foundation::TextToReal(foundation::CommaToDot(Trim(positionWriter().TransferPriceText)));
}

// ---- the two writers ----

void WriteServicePosition(WriteContext& c) {
  auto& w = positionWriter();
  // These three lines depend on their order. A reference replaces the long text first, the number
  // "1" then overrides any kind, and a preset service asked for as short text ends up as 's'
  // without becoming a reference.
  if ((c.kind == 's' || c.kind == 'e') && c.referenceIndex > 0) c.kind = 'v';
  if (w.PositionNumberWanted == "1" && !w.ServicePreset) c.kind = '1';
  if (w.ServicePreset && c.kind == 'k') c.kind = 's';
  const WrittenLines text = WriteServiceText(c);
  // A phrase ends here, before a number or record is written; PreparePositionSlot was not called
  // for it, so positionIndex is still 0.
  if (c.textOnly) {
    SetLineType(editor().CursorLine, kTextLine);
    return;
  }
  const int head = text.positionLine;
  int positionLine = head;
  ComposePositionNumber(c, head);
  if (ExtendedLayout()) {
    const ShortStr unit = CutUnitFromHead(head);
    // The head takes up a line even when no text could be written, hence at least 1.
    positionLine = FinishExtendedBlock(c, head, head + std::max(text.count, 1), unit);
    if (c.alternative) {
      // The number line and the quantity line differ in this layout, so MarkAlternative leaves the
      // quantity alone and it is set here. The search starts at the head to stay outside the new
      // block.
      const QuantityAbove q = NearestNormalQuantity(head);
      SetLineQuantity(positionLine, q.decimals, q.value);
    }
  }
  // The record.
  const auto& sr = masterdata::serviceState().record;
  PositionRecord r = InitialPositionRecord();
  // A position of kind '1' keeps the initial values and gets no unit price below; only a
  // transferred time can still be entered.
  if (c.kind != '1') {
    r.values[kTimeMinutes] = sr.time;
    r.values[kLabourEk] = sr.labourCost;
    r.values[kLabourVk] = sr.labourSale;
    r.values[kMaterialEk] = sr.materialCost;
    r.values[kMaterialVk] = sr.materialSale;
    r.values[kSubcontractEk] = sr.subcontractCost;
    r.values[kSubcontractVk] = sr.subcontractSale;
    r.values[kEquipmentEk] = sr.equipmentCost;
    r.values[kEquipmentVk] = sr.equipmentSale;
  }
  if (w.TransferPricePreset) r.values[kTimeMinutes] = Real48(w.TransferTime);
  r.number = w.PositionNumberWanted.substr(0, 18);
  r.kind = kServicePosition;
  Extended price = sr.price.value();
  // Once groups have changed the components, the price stored with the service no longer fits, so
  // it is replaced by the sum of the sales values including labour.
  if (settings().costingGroups && c.kind != '1') {
    CostServiceByGroups(r, c.positionIndex);
    price = SumOfSales(r, true);
  }
  lineStore().positions[c.positionIndex] = r;
  if (c.kind != '1') SetLineUnitPrice(positionLine, w.TransferPricePreset ? TransferPrice() : price);
  const bool longType = c.kind == 's' || c.kind == 'e';
  // Text that follows the long kinds makes a long position; references, short texts and empty
  // positions are short ones. ShiftPositionReferences relies on this when it searches only below
  // short positions.
  SetLineType(positionLine, longType ? (c.alternative ? kAltLongPosition : kLongPosition)
                                     : (c.alternative ? kAltShortPosition : kShortPosition));
  if (!ExtendedLayout() && c.alternative) {
    const QuantityAbove q = NearestNormalQuantity(positionLine);
    SetLineQuantity(positionLine, q.decimals, q.value);
  }
  MoveCursorTo(positionLine);
}

void WriteArticlePosition(WriteContext& c, bool groupPriceUsed) {
  auto& w = positionWriter();
  std::vector<ShortStr> lines = ArticleLongLines();
  const int first = editor().CursorLine;
  // At least one line is written, even when no room could be made, because the first line carries
  // the number.
  const int room = std::max(1, RoomForBlock(static_cast<int>(lines.size())));
  lines.resize(std::min<std::size_t>(lines.size(), room));
  ComposePositionNumber(c, first);
  for (std::size_t k = 0; k < lines.size(); ++k) PutText(first + static_cast<int>(k), lines[k], kTextLine);
  int positionLine = first;
  if (ExtendedLayout()) {
    // ArticleLongLines puts no unit in front in this layout, so it comes straight from the article
    // instead of being cut out of the head as for services.
    const ShortStr unit = ShortStr(masterdata::CharsOf(masterdata::articleState().main.unit)).substr(0, 4);
    positionLine = FinishExtendedBlock(c, first, first + static_cast<int>(lines.size()), unit);
  }
  const ShortStr number = w.PositionNumberWanted;
  PositionRecord r = CostArticle(number, groupPriceUsed);
  lineStore().positions[c.positionIndex] = r;
  // Labour enters the unit price for labour articles, bills of materials and labour mode 1. In the
  // other cases the record may hold labour values that the price does not contain.
  const bool withLabour = HasPrefix(number, "l-") || HasPrefix(number, "L-") || HasPrefix(number, "s-") ||
                          settings().ArticleLabourMode == 1;
  SetLineUnitPrice(positionLine, w.TransferPricePreset ? TransferPrice() : SumOfSales(r, withLabour));
  SetLineType(positionLine, c.alternative ? kAltShortPosition : kShortPosition);
  if (c.alternative) {
    const QuantityAbove q = NearestNormalQuantity(ExtendedLayout() ? first : positionLine);
    SetLineQuantity(positionLine, q.decimals, q.value);
  }
  MoveCursorTo(positionLine);
}

void RedrawAfterWrite() {
  auto& ed = editor();
  if (ExtendedLayout()) {
    documentView().ShowLinesFrom(std::max(1, ed.CursorLine - ed.CursorRow + 1), false);
  } else if (ed.CursorRow > 21) {
    // Near the lower edge the view scrolls by five: the cursor line stays the same while its row
    // goes from 23 to 18, which leaves space below for the next entry.
    ed.CursorRow -= 5;
    documentView().ShowLinesFrom(std::max(1, ed.CursorLine - ed.CursorRow + 1), false);
  } else {
    documentView().RedrawFromCursorRow();
  }
  ReadLine(ed.CursorLine);
}

}  // namespace

PositionWriterState& positionWriter() {
  static PositionWriterState state;
  return state;
}

void ResetPositionWriter() {
  positionWriter() = PositionWriterState{};
}

int PositionNumberWidth() {
  return ColumnsFor(ExtendedLayout()).positionNumber.width();
}

int MakeRoomForLines(int n) {
  const int cursor = editor().CursorLine;
  const int capacity = lineStore().LineCapacity;
  int free = 0;
  while (free < n && cursor + free < capacity && LineTypeOf(cursor + free) == kFreeLine) ++free;
  int missing = n - free;
  if (missing <= 0) return n;
  // One line more than needed is inserted, and the count shrinks until the document accepts it.
  // With n = 5 and two free lines, four are tried; if only two can go in, the result is 5 - (4 -
  // 2) = 3, so the spare line is never promised to the caller.
  ++missing;
  int c = missing;
  while (c > 0 && !CanInsertLines(cursor, c)) --c;
  if (c > 0 && !InsertLines(cursor, c)) c = 0;
  return std::max(0, n - (missing - c));
}

ShortStr BuildReferenceLine(int index) {
  const bool extended = ExtendedLayout();
  const int capacity = lineStore().LineCapacity;
  int count = 0;
  int found = 0;
  for (int j = 1; j <= capacity && found == 0; ++j) {
    const int type = LineTypeOf(j);
    const bool candidate = extended ? IsPositionHeadType(type) : IsPositionType(type);
    // Positions are counted from the top, by head lines in the extended layout. Index 0 matches
    // none and leads to the wording without a number.
    if (candidate && ++count == index) found = j;
  }
  const auto& s = settings();
  ShortStr text = "wie vor beschrieben";
  if (found != 0) {
    const int type = LineTypeOf(found);
    const bool alternative = IsAlternativePositionType(type) || type == kAltPositionHead;
    // An alternative is not cited by number, since its number field may hold only the fixed word.
    if (!alternative && s.ReferenceWithNumber)
      text = "siehe Position  " + Trim(ColumnText(LineText(found), ColumnsFor(extended).positionNumber));
  }
  // The configured indent is limited to 0 to 9 and added to 16: an indent of 4 puts 20 blanks in
  // front.
  return PadLine(ShortStr(std::clamp(s.ReferenceIndent, 0, 9) + 16, ' ') + text);
}

void MarkAlternative(int line, ShortStr& number) {
  if (numberingSettings().numberAlternatives)
    number = "A" + number;
  else
    number = ExtendedLayout() ? "Alternativ" : "ALTER.";
  // In the normal layout the number line is also the position line, so the quantity can be set at
  // once.
  if (!ExtendedLayout()) {
    const QuantityAbove q = NearestNormalQuantity(line);
    SetLineQuantity(line, q.decimals, q.value);
  }
}

bool WritePosition(char kind, bool alternative) {
  auto& w = positionWriter();
  auto& ed = editor();
  if (ExtendedLayout() && IsInPositionBlock(ed.CursorLine)) {
    ShowDocError(kErrInsidePosition);
    return false;
  }
  // This test runs before 'e' becomes 's', so the short text preset does not shorten an 'e'
  // position.
  if (documentPresets().textLength == 1 && kind == 's') kind = 'k';
  if (kind == 'e') kind = 's';
  const bool service = kind != 'm';
  if (w.NumberPreset) {
    w.PositionNumberWanted = w.TransferPosition.number.str();
  } else {
    const auto answer = AskPositionNumber(service, alternative);
    // A cancelled question counts as handled and returns true; an empty number, a missing master
    // record and a full document return false.
    if (!answer) return true;
    w.PositionNumberWanted = *answer;
  }
  w.PositionNumberWanted = Trim(w.PositionNumberWanted).substr(0, 18);
  if (w.PositionNumberWanted.empty()) return false;
  // Checked before the master lookup and the slot, so a full document is refused with nothing
  // changed.
  if (LastLinesOccupied()) {
    ShowDocError(kErrLineCapacity);
    return false;
  }
  WriteContext c;
  c.kind = kind;
  c.alternative = alternative;
  bool groupPriceUsed = false;
  if (kind == 'm') {
    if (!FindArticleForPosition(w.PositionNumberWanted, groupPriceUsed)) return false;
  } else if (w.PositionNumberWanted != "1" && !w.ServicePreset) {
    if (!FindServiceForPosition(w.PositionNumberWanted)) return false;
    c.textOnly = masterdata::serviceState().record.phraseFlag == '1';
  }
  // The slot is opened while the lines above are still unchanged, and a failure here leaves the
  // text unwritten.
  if (!c.textOnly && !PreparePositionSlot(c)) return false;
  if (kind == 'm')
    WriteArticlePosition(c, groupPriceUsed);
  else
    WriteServicePosition(c);
  ReadLine(ed.CursorLine);
  if (!c.textOnly) RecalcCurrentPositionTotal(false);
  CheckSurchargeRange(ed.CursorLine);
  ed.CursorColumn = ExtendedLayout() ? 20 : 8;
  if (ExtendedLayout() && w.PositionNumberWanted == "1" && !w.ServicePreset) {
    // An empty position consists of head, gap and position line, so two lines up is the head,
    // where its text can be typed.
    MoveCursorTo(std::max(1, ed.CursorLine - 2));
    ed.CursorColumn = 16;
  }
  if (IsNumberingAutomatic() && !c.alternative && !c.textOnly) RenumberPositions();
  RedrawAfterWrite();
  return true;
}

}  // namespace documents
