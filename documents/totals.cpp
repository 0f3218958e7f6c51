#include "documents/totals.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "documents/docerror.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "output/graphicseq.h"

namespace documents {

using documents::ShortStr;

const ShortStr& NationalCurrencyText() {
  return foundation::config().currency.current3;
}

namespace {

constexpr int kBreakdownLines = 7;
constexpr int kRuleWidth = 21;
constexpr int kWriteLineAction = 16;

ShortStr Blanks(int n) {
  return ShortStr(n, ' ');
}

ShortStr Str(Extended x, int width, int decimals) {
  return documents::FormatFixed(x, width, decimals);
}

Extended VatRate() {
  return foundation::config().vatRate.value();
}

Decimal VatPercent() {
  return Decimal::Of(foundation::config().vatRate);
}

ShortStr Rule(bool isDouble) {
  switch (documents::settings().RuleStyle) {
    case '1':
    case '3':
      return ShortStr(kRuleWidth, isDouble ? '\xCD' : '\xC4');
    case '4':
    case '5':
      return isDouble ? output::MakeDoubleRuleLine(kRuleWidth) : output::MakeSingleRuleLine(kRuleWidth);
    default:
      return ShortStr(kRuleWidth, isDouble ? '=' : '-');
  }
}

}  // namespace

namespace {
// A plain amount as the program writes it: an optional minus, digits and
// at most one point with digits after it.
bool IsPlainAmount(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const auto point = text.find('.');
  const auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return point == std::string_view::npos ? digits(text)
                                         : digits(text.substr(0, point)) && digits(text.substr(point + 1));
}
}  // namespace

namespace {

// Columns 68-77 of a stored line as they stand; empty for a line too short
// to hold them all.
std::string_view RawAmountColumns(std::string_view text) {
  return text.size() >= 77 ? text.substr(67, 10) : std::string_view();
}

bool IsControlOrBlank(char c) {
  return static_cast<unsigned char>(c) < 33;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Amount columns holding a plain amount of at most two decimals amid blanks
// and control characters, as the program writes amounts, in hundredths: its
// exact value, as LineAmount takes it. False for anything else. One pass
// over the ten columns, which hold too few digits to overflow.
bool PlainHundredths(std::string_view columns, int64_t& hundredths, int& decimals) {
  const char* at = columns.data();
  const char* end = at + columns.size();
  while (at < end && IsControlOrBlank(*at)) ++at;
  while (end > at && IsControlOrBlank(end[-1])) --end;
  const bool negative = at < end && *at == '-';
  if (negative) ++at;
  int64_t units = 0;
  const char* const whole = at;
  for (; at < end && IsDigit(*at); ++at) units = units * 10 + (*at - '0');
  if (at == whole) return false;
  decimals = 0;
  if (at < end && *at == '.') {
    const char* const fraction = ++at;
    for (; at < end && IsDigit(*at); ++at) units = units * 10 + (*at - '0');
    decimals = static_cast<int>(at - fraction);
    if (decimals == 0 || decimals > 2) return false;
  }
  if (at != end) return false;
  for (int k = decimals; k < 2; ++k) units *= 10;
  hundredths = negative ? -units : units;
  return true;
}

// Columns 68-77 of a line, trimmed.
std::string_view AmountField(int line) {
  return foundation::TrimBlanksView(RawAmountColumns(documents::LineTextView(line)));
}

}  // namespace

Decimal LineAmount(int line) {
  // A plain amount of these ten columns has far fewer digits than the stored
  // real keeps, so its exact value is the one the stored real gives back:
  // taken as it stands, without the round trip through a binary real.
  const std::string_view field = AmountField(line);
  if (IsPlainAmount(field))
    if (const auto amount = Decimal::Parse(field)) return *amount;
  const ShortStr text = documents::LineText(line);
  bool overflow = false;
  const Extended shown = documents::ReadTotal(text, overflow);
  if (!overflow) return Decimal::OfStored(shown);
  // An amount too wide for its column counts at its value: a position's
  // from its quantity and price, a closing line's from the lines above.
  if (!documents::IsPositionLine(line)) return ClosingAmountBeyondColumn(line);
  const Extended exact = documents::PositionLineTotal(line, overflow);
  return Decimal::OfStored(exact != documents::kNoTotalMarker ? exact : shown);
}

namespace {
bool CountsInSum(int type, bool withVat) {
  return (withVat && type == documents::kVatLine) || documents::CountsInRunningTotal(type);
}

}  // namespace

Decimal SumAbove(int line, bool withVat) {
  Decimal sum = 0;
  for (int j = 1; j < line; ++j)
    if (CountsInSum(documents::LineTypeOf(j), withVat)) sum += LineAmount(j);
  return sum;
}

ShortStr ClosingLineText(const ShortStr& text, const ShortStr& currency, const Decimal& amount) {
  // Beyond its column the amount shows its ten asterisks, nothing beside.
  return foundation::PadRightBlanks(text, 59) + currency + "     " + documents::AmountField(amount);
}

ShortStr TotalLineText(const ShortStr& label, const ShortStr& currency, const Decimal& amount) {
  return ClosingLineText(Blanks(16) + label, currency, amount);
}

// Writes CurrentLine as the cursor line with its type, draws it and moves
// the cursor one line down.
void PlaceAtCursor(const ShortStr& text, int type) {
  auto& store = documents::lineStore();
  auto& ed = documents::editor();
  store.CurrentLine = text;
  documents::WriteLine(ed.CursorLine);
  documents::documentView().DrawScreenRow(ed.CursorRow, ed.CursorLine);
  documents::SetLineType(ed.CursorLine, type);
  documents::documentView().CursorDown(1);
  ed.EditorLastAction = kWriteLineAction;
}

bool CursorLineFree() {
  if (documents::LineTypeOf(documents::editor().CursorLine) == documents::kFreeLine) return true;
  documents::ShowDocError(documents::kErrLineOccupied);
  return false;
}

void InsertSumLine(bool secondCurrency) {
  if (!CursorLineFree()) return;
  const Decimal sum = SumAbove(documents::editor().CursorLine, true);
  if (!secondCurrency) {
    PlaceAtCursor(TotalLineText("Summe", NationalCurrencyText(), sum), documents::kSumLine);
    return;
  }
  const Decimal converted =
      foundation::config().options.euroMode ? foundation::EuroToDm(sum) : foundation::DmToEuro(sum);
  PlaceAtCursor(TotalLineText("Summe in Fremdw\x84hrung", foundation::config().currency.other3, converted),
                documents::kForeignSumLine);
}

void InsertVatLine() {
  const auto& store = documents::lineStore();
  if (store.header.vatFlag == 0) {
    documents::ShowDocError(documents::kErrVatFlag);
    return;
  }
  for (int i = 1; i <= store.LineCapacity; ++i) {
    if (store.LineType[i] == documents::kVatLine) {
      documents::ShowDocError(documents::kErrVatFlag);
      return;
    }
  }
  if (!CursorLineFree()) return;
  const Decimal vat = VatOn(SumAbove(documents::editor().CursorLine, false));
  PlaceAtCursor(TotalLineText("Mehrwertsteuer " + Str(VatRate(), 4, 2) + "%", NationalCurrencyText(), vat),
                documents::kVatLine);
}

void InsertVatBreakdown(int line, bool recalculation) {
  auto& ed = documents::editor();
  const auto& store = documents::lineStore();
  if (store.header.vatFlag == 0) {
    documents::ShowDocError(documents::kErrVatFlag);
    return;
  }
  const bool refusedOccupied = !recalculation && documents::LineTypeOf(line) != documents::kFreeLine;
  const bool refusedCapacity = line < 1 || line + kBreakdownLines - 1 > store.LineCapacity;
  if (refusedOccupied || refusedCapacity) {
    documents::ShowDocError(refusedOccupied ? documents::kErrLineOccupied : documents::kErrLineCapacity);
    if (!recalculation) documents::documentView().RedrawFromCursorRow();
    return;
  }
  const Decimal gross = SumAbove(line, true);
  const Decimal net = foundation::NetOfGrossCents(gross, VatPercent());
  const Decimal vat = gross - net;
  const ShortStr& currency = NationalCurrencyText();
  const struct {
    ShortStr text;
    int type;
  } lines[kBreakdownLines] = {
      {Blanks(16) + "Dieser Betrag enth\x84lt " + Str(VatRate(), 4, 2) + " % Mwst.:",
       documents::kVatBreakdownLine},
      {Blanks(16), documents::kTextLine},
      {Blanks(20) + Str(net.stored(), 10, 2) + " " + currency + " Netto", documents::kTextLine},
      {Blanks(18) + "  " + Str(vat.stored(), 10, 2) + " " + currency + " Mwst.", documents::kTextLine},
      {Blanks(20) + Rule(false), documents::kTextLine},
      {Blanks(20) + Str(gross.stored(), 10, 2) + " " + currency + " Brutto", documents::kTextLine},
      {Blanks(20) + Rule(true), documents::kTextLine},
  };
  for (int k = 0; k < kBreakdownLines; ++k) {
    documents::StoreLineText(line + k, lines[k].text);
    documents::SetLineType(line + k, lines[k].type);
  }
  ed.EditorLastAction = kWriteLineAction;
  if (!recalculation) {
    documents::ReadLine(ed.CursorLine);
    documents::documentView().RedrawFromCursorRow();
  }
}

void InsertCashDiscountSum() {
  if (!CursorLineFree()) return;
  const Decimal result = LessCashDiscount(SumAbove(documents::editor().CursorLine, true));
  PlaceAtCursor(TotalLineText("Summe bei Zahlung mit Skonto", NationalCurrencyText(), result),
                documents::kCashDiscountSumLine);
}

Decimal VatOn(const Decimal& amount) {
  return foundation::PercentCents(amount, VatPercent());
}

Decimal LessCashDiscount(const Decimal& amount) {
  return amount - foundation::PerMilleCents(amount, documents::lineStore().header.cashDiscountPerMille);
}

Extended GetDocumentAmount(bool gross) {
  const auto& store = documents::lineStore();
  DocumentAmountSum sum;
  const int lastUsed = documents::HighestUsedLine();
  for (int i = 1; i <= lastUsed; ++i)
    sum.Add(i, store.LineType[i], store.records.ItemView(store.LineRecordTable[i]));
  return sum.Amount(gross);
}

// Summed in whole hundredths where the amounts allow: a document of many
// thousand positions is summed at every save. Each line's amount is read
// once, for both sums.
void DocumentAmountSum::AddAmount(int line, bool inNet, std::string_view text) {
  int64_t hundredths = 0;
  int decimals = 0;
  if (PlainHundredths(RawAmountColumns(text), hundredths, decimals)) {
    const auto addPlain = [&](Sum& sum) {
      sum.hundredths += hundredths;
      sum.decimals = std::max(sum.decimals, decimals);
    };
    addPlain(gross_);
    if (inNet) addPlain(net_);
    return;
  }
  const Decimal amount = LineAmount(line);
  gross_.rest += amount;
  if (inNet) net_.rest += amount;
}

Decimal DocumentAmountSum::Sum::Total() const {
  int64_t units = hundredths;
  for (int k = decimals; k < 2; ++k) units /= 10;
  return Decimal::FromUnits(units, decimals) + rest;
}

Extended DocumentAmountSum::Amount(bool gross) const {
  const Decimal grossSum = gross_.Total();
  const Decimal netSum = hasBreakdown_ ? foundation::NetOfGrossCents(grossSum, VatPercent()) : net_.Total();
  return (gross ? grossSum : netSum).stored();
}

}  // namespace documents
