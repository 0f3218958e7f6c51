#include "program/ddeexchange.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "costing/documentcosting.h"
#include "documents/commandtable.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "output/dde.h"

namespace documents {
namespace {

constexpr int kNumberWidth = 10;
constexpr int kFirstValueColumn = 6;
const char* const kPartnerItem = "MERV";

// Columns 6-13: EK and VK of labour, material, equipment, subcontract (the
// record keeps subcontract before equipment).
constexpr std::array<PositionValue, 8> kValueColumns = {kLabourEk,      kLabourVk,     kMaterialEk,
                                                        kMaterialVk,    kEquipmentEk,  kEquipmentVk,
                                                        kSubcontractEk, kSubcontractVk};

struct ExchangeState {
  std::function<void()> priceRecalculation;
};

ExchangeState& exchangeState() {
  static ExchangeState s;
  return s;
}

ShortStr TrimmedRight(ShortStr s) {
  return foundation::TrimTrailing(std::move(s));
}

// The line's text, and the next line's when that is an occupied text line.
ShortStr PositionText(int line) {
  ShortStr text = TrimmedRight(GetLineText(line));
  if (LineTypeOf(line + 1) == kTextLine) {
    const ShortStr next = TrimmedRight(LineText(line + 1));
    if (!foundation::TrimBlanks(next).empty())
      text = foundation::CapShort(text + " " + foundation::TrimBlanks(next));
  }
  return text;
}

// One cell of the exchange in the variant chosen for the whole command.
class Exchange {
 public:
  explicit Exchange(bool partner) : partner_(partner) {}

  bool Text(int row, int column, const ShortStr& oem) {
    const ShortStr ansi = foundation::OemToAnsiStr(oem);
    if (!partner_) return output::DdePokeCellText(row, column, ansi);
    return PartnerPoke(row, column, ansi);
  }

  bool Number(int row, int column, Extended value, int decimals) {
    if (!partner_) return output::DdePokeCellNumber(row, column, kNumberWidth, value, decimals);
    return PartnerPoke(row, column, CommaNumber(foundation::RoundCents(value)));
  }

  // The number of a cell and its decimals (the partner's always count 2).
  bool Fetch(int row, int column, Extended& value, int& decimals) {
    if (!partner_) return output::DdeRequestCellText(row, column, value, decimals);
    std::string answer;
    if (!output::DdeQueryItem(kPartnerItem, row, column, answer)) return false;
    int ignored = 0;
    if (!output::ParseDdeNumber(answer, value, ignored)) {
      output::ShowDdeError(output::kDdeNoData, output::DdeCellName(row, column));
      return false;
    }
    decimals = 2;
    return true;
  }

 private:
  static ShortStr CommaNumber(Extended value) {
    ShortStr text = foundation::TrimBlanks(foundation::RealToStr(value, 0, 2));
    if (const auto dot = text.find('.'); dot != ShortStr::npos) text[dot] = ',';
    return text;
  }
  bool PartnerPoke(int row, int column, const ShortStr& value) {
    return output::DdePokeItem(kPartnerItem,
                               std::to_string(row) + ";" + std::to_string(column) + ";" + value);
  }
  bool partner_;
};

// The row of one position line: columns 1-13 in column order.
bool SendRow(Exchange& exchange, int row, int line, const ShortStr& number, const ShortStr& text) {
  if (!exchange.Text(row, 1, number)) return false;
  if (!exchange.Number(row, 2, GetLineQuantity(line), QuantityDecimals(line))) return false;
  if (!exchange.Text(row, 3, text)) return false;
  if (!exchange.Number(row, 4, LineUnitPriceValue(line).stored(), 2)) return false;
  if (!exchange.Number(row, 5, GetLineTotal(line), 2)) return false;
  ReadPositionRecord(PositionIndexOfLine(line));
  const PositionRecord record = lineStore().CurrentPositionRecord;
  for (size_t c = 0; c < kValueColumns.size(); ++c)
    if (!exchange.Number(row, kFirstValueColumn + int(c), record.value(kValueColumns[c]), 2)) return false;
  return true;
}

// The position lines with their rows, in document order, until `visit` fails.
template <typename Visit>
void ForEachPositionRow(Visit visit) {
  const int capacity = lineStore().LineCapacity;
  for (int line = 1, row = 0; line <= capacity; ++line)
    if (IsPositionLine(line) && !visit(++row, line)) return;
}

// The cursor line back in CurrentLine, and the screen drawn anew.
void RestoreCursorLine() {
  ReadLine(editor().CursorLine);
  documentView().RedrawDocumentScreen();
  ReadLine(editor().CursorLine);
}

}  // namespace

void SetDocumentPriceRecalculation(std::function<void()> recalculation) {
  exchangeState().priceRecalculation = std::move(recalculation);
}

bool OpenExchangeConversation(bool partner) {
  if (partner) return output::DdeOpenConversation(kPartnerItem, "TORVELIN") && output::IsDdeConnected();
  return output::DdeConnectSpreadsheet("KELVO");
}

void SendToSpreadsheet(bool partner) {
  if (!foundation::AskYesNo("DDE-Senden an Excel / Merv")) return;
  if (!OpenExchangeConversation(partner)) return;
  Exchange exchange(partner);
  const bool extended = lineStore().ExtendedLayout;
  ShortStr headNumber, headText;
  const int capacity = lineStore().LineCapacity;
  for (int line = 1, row = 0; line <= capacity; ++line) {
    const int type = LineTypeOf(line);
    if (extended && IsPositionHeadType(type)) {
      headNumber = GetPositionNumber(line);
      headText = PositionText(line);
      continue;
    }
    if (!IsPositionType(type)) continue;
    ShortStr number = extended ? headNumber : GetPositionNumber(line);
    const ShortStr text = extended ? headText : PositionText(line);
    number = foundation::TrimBlanks(number);
    if (partner) number = "P" + number;
    if (!SendRow(exchange, ++row, line, number, text)) break;
  }
  (void)output::DdeCloseConversation();  // rows sent only: no value taken hangs on the end
  ReadLine(editor().CursorLine);
}

void TakeValuesFromSpreadsheet(bool partner) {
  if (!foundation::AskYesNo("DDE-Uebernahme von Excel / Merv")) return;
  if (!OpenExchangeConversation(partner)) return;
  Exchange exchange(partner);
  struct Taken {
    int position;
    PositionRecord record;
  };
  std::vector<Taken> taken;
  ForEachPositionRow([&](int row, int line) {
    const int k = PositionIndexOfLine(line);
    ReadPositionRecord(k);
    PositionRecord record = lineStore().CurrentPositionRecord;
    for (size_t c = 0; c < kValueColumns.size(); ++c) {
      Extended value = record.value(kValueColumns[c]);
      int decimals = 0;
      if (!exchange.Fetch(row, kFirstValueColumn + int(c), value, decimals)) return false;
      record.setValue(kValueColumns[c], value);
    }
    taken.push_back({k, record});
    return true;
  });
  // Answers of a conversation that did not end cleanly may belong to other
  // requests: none of them is stored.
  if (output::DdeCloseConversation()) {
    // A unit price beyond its column refuses every value taken.
    costing::PriceOverflowGuard guard;
    for (const Taken& t : taken) {
      lineStore().CurrentPositionRecord = t.record;
      WritePositionRecord(t.position);
    }
    if (const auto& recalculate = exchangeState().priceRecalculation)
      recalculate();
    else
      // Put back by the guard where it fails; the sums tell.
      (void)costing::RecalculateDocumentPricesOrPutBack(guard);
  }
  RestoreCursorLine();
}

void TakeQuantitiesFromSpreadsheet(bool partner) {
  if (!foundation::AskYesNo("Massen per DDE-Empfangen von Excel / Merv")) return;
  if (!OpenExchangeConversation(partner)) return;
  Exchange exchange(partner);
  struct Taken {
    int line;
    int decimals;
    Extended quantity;
  };
  std::vector<Taken> taken;
  ForEachPositionRow([&](int row, int line) {
    Extended quantity = GetLineQuantity(line);
    int decimals = QuantityDecimals(line);
    if (!exchange.Fetch(row, 2, quantity, decimals)) return false;
    taken.push_back({line, decimals, quantity});
    return true;
  });
  // As with the values: only a cleanly ended conversation's answers count.
  if (output::DdeCloseConversation()) {
    // A total beyond its column refuses every quantity taken.
    costing::PriceOverflowGuard guard;
    for (const Taken& t : taken) {
      // The quantity column shows at most three decimals.
      SetLineQuantity(t.line, std::clamp(t.decimals, 0, 3), t.quantity);
      RecalcPositionTotal(t.line);
    }
    (void)guard.Accept();  // put back by the guard; the sums tell
  }
  RestoreCursorLine();
  (void)RecalculateAllSums();  // an overflow is told by its notice
}

void RegisterExchangeOperations() {
  for (const bool partner : {false, true}) {
    const int base = partner ? 73 : 70;
    SetSpecialFunction(base, [partner] { SendToSpreadsheet(partner); });
    SetSpecialFunction(base + 1, [partner] { TakeValuesFromSpreadsheet(partner); });
    SetSpecialFunction(base + 2, [partner] { TakeQuantitiesFromSpreadsheet(partner); });
  }
}

}  // namespace documents
