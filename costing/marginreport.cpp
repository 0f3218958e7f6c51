#include "costing/marginreport.h"

#include <optional>

#include "costing/headerreaders.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "output/printengine.h"
#include "platform/file.h"

namespace costing {

namespace {

using foundation::Decimal;
using foundation::Extended;
using foundation::RealToStr;
using foundation::ShortStr;

constexpr int kMasterSlot = 1;
constexpr int kHeadLines = 14;

struct MarginReportState {
  int page = 0;
  Extended fixedCostRate = 0;
};
MarginReportState& reportState() {
  static MarginReportState state;
  return state;
}

// The second number of the overhead file; none when it cannot be read.
std::optional<Extended> ReadFixedCostRate() {
  const auto& cfg = foundation::config();
  const plat::WholeFile file =
      plat::ReadWholeFile(cfg.pathTable[kMasterSlot] + cfg.names.fixedCostFile, 1 << 16);
  if (!file.ok()) return std::nullopt;
  std::vector<ShortStr> lines(1);
  for (uint8_t c : file.bytes) {
    if (c == '\n')
      lines.emplace_back();
    else if (c != '\r' && lines.back().size() < 255)
      lines.back().push_back(static_cast<char>(c));
  }
  return lines.size() > 1 ? foundation::TextToReal(foundation::TrimBlanks(lines[1])) : 0;
}

ShortStr Value(Extended x) {
  return RealToStr(x, 10, 2);
}

void Condensed(const ShortStr& text) {
  output::PrintCondensed(true);
  output::PrintText(text);
  output::PrintCondensed(false);
  output::PrintLine("");
}

bool LabourOption() {
  return foundation::config().options.fixedLabourCosts;
}

// The contribution margin of a sales value less material and subcontract.
Extended Margin(Extended value, Extended labourEk, Extended minutes) {
  if (!LabourOption() || marginReportSettings().fixedCostVariant)
    return foundation::ApplyLabourRates(value, labourEk, minutes);
  return value - minutes * (1.0L / 60) * foundation::config().labourRates.fixedCostRate.value();
}

// The sums of the positions.
struct MarginTotals {
  Extended time = 0;
  Decimal sales, materialEk, materialVk, equipmentEk, equipmentVk, subcontractEk, subcontractVk;
  Extended labourEkVar = 0, labourEk = 0, labourVk = 0;
};

void PrintTotals(const MarginTotals& t) {
  const auto pair = [](const char* ek, Extended a, const char* vk, Extended b) {
    output::PrintLine(ShortStr(ek) + Value(a) + vk + Value(b));
  };
  const Extended ekSum = (t.materialEk + t.equipmentEk + t.subcontractEk).stored() + t.labourEkVar;
  const Extended vkSum = (t.materialVk + t.equipmentVk + t.subcontractVk).stored() + t.labourVk;
  output::PrintLine("");
  pair("     EK Material: ", t.materialEk.stored(), "   VK Material: ", t.materialVk.stored());
  pair("     EK Ger\x84te  : ", t.equipmentEk.stored(), "   VK Ger\x84te  : ", t.equipmentVk.stored());
  pair("     EK Fremd   : ", t.subcontractEk.stored(), "   VK Fremd   : ", t.subcontractVk.stored());
  pair("     EK Lohn var: ", t.labourEkVar, "   VK Lohn    : ", t.labourVk);
  output::PrintLine("     EK Lohn    : " + Value(t.labourEk));
  pair("     EK Summe   : ", ekSum, "   VK Summe   : ", vkSum);
  output::PrintLine("");
  const Extended hours = t.time / 60;
  output::PrintLine("     Gesamtzeit: " + Value(hours) + " Std.");
  const Extended vk = t.sales.stored();
  if (vk == 0) return;
  const Extended fixed = hours * reportState().fixedCostRate;
  const ShortStr& currency = foundation::config().currency.current2;
  output::PrintLine("");
  output::PrintLine("     Preisuntergrenze             : " + Value(ekSum) + Value((vk - ekSum) / vk * 100) +
                    " % Spanne zum VK");
  output::PrintLine("     mit Deckung Fixkosten        : " + Value(ekSum + fixed) +
                    Value((vk - ekSum - fixed) / vk * 100) + " % Spanne zum VK");
  output::PrintLine("     Gewinn                       : " + Value(vk - ekSum - fixed));
  const Extended db = Margin((t.sales - t.materialEk - t.subcontractEk).stored(), t.labourEk, hours * 60);
  ShortStr line = "     Deckungsbeitrag              : " + Value(db);
  if (hours != 0) line += Value(db / hours) + " DB/Std (" + currency + "/Std)";
  output::PrintLine(line);
  output::PrintLine("     Gesamt VK                    : " + Value(vk));
}

}  // namespace

MarginReportSettings& marginReportSettings() {
  static MarginReportSettings settings;
  return settings;
}

void PrintContributionMarginHead() {
  MarginReportState& s = reportState();
  ++s.page;
  const ShortStr& currency = foundation::config().currency.current2;
  output::PrintLine("");
  output::PrintText("     ");
  output::PrintWide(true);
  output::PrintText("Deckungsbeitragsrechnung");
  output::PrintWide(false);
  output::PrintLine("  Seite: " + foundation::IntToShortStr(s.page));
  output::PrintLine("");
  output::PrintLine(ShortStr(35, ' ') + "zu Nr: " + foundation::TrimBlanks(GetDocumentNumber()) +
                    "  Datum: " + foundation::DateToMaskStr("dd.mm.yyyy", foundation::GetToday()));
  output::PrintLine("");
  const int subjectLine = documents::headerFields()[documents::kSubjectField].line;
  output::PrintLine("     " + (subjectLine > 0
                                   ? foundation::CopyRange(documents::LineText(subjectLine), 8, 78)
                                   : ShortStr()));
  output::PrintLine("     Fixkostensatz (" + currency + "/Std): " + Value(s.fixedCostRate));
  if (LabourOption())
    output::PrintLine("     Lohngebundene (" + currency +
                      "/Std): " + Value(foundation::config().labourRates.fixedCostRate.value()));
  output::PrintLine("");
  if (LabourOption())
    output::PrintLine(marginReportSettings().fixedCostVariant
                          ? "     DB = VK - EK Mat - EK Fremd - (EK Lohn - Zeit*Fixkosten)"
                          : "     DB = VK - EK Mat - EK Fremd - Zeit*Lohngebundene");
  Condensed("Position " + ShortStr(48, ' ') + "Menge");
  Condensed("  Leistung                                    Zeit    EK-M+F     VK-ges.    DB    DB/Std.");
}

void PrintContributionMargin() {
  const auto rate = ReadFixedCostRate();
  if (!rate) return;
  MarginReportState& s = reportState();
  s = MarginReportState{};
  s.fixedCostRate = *rate;
  if (!output::BeginListPrint()) {
    output::EndPrintJob();
    return;
  }
  PrintContributionMarginHead();
  auto& store = documents::lineStore();
  MarginTotals t;
  ShortStr head;
  for (int line = 1; line <= store.LineCapacity; ++line) {
    const int type = documents::LineTypeOf(line);
    if (type == documents::kPositionHead) head = documents::LineText(line);
    if (!documents::IsNormalPositionType(type)) continue;
    const documents::PositionRecord& p = store.positions[documents::PositionIndexOfLine(line)];
    const Extended q = documents::GetLineQuantity(line);
    const auto cents = [&](documents::PositionValue v) {
      return Decimal::OfStored(foundation::MoneyProduct(q, p.value(v)));
    };
    const Extended minutes = p.value(documents::kTimeMinutes);
    const Extended time = q * minutes;
    const Decimal matEk = cents(documents::kMaterialEk), subEk = cents(documents::kSubcontractEk);
    const Extended labourEk = q * p.value(documents::kLabourEk);
    const Decimal sales = Decimal::OfStored(documents::GetLineTotal(line));
    t.time += time;
    t.sales += sales;
    t.materialEk += matEk;
    t.materialVk += cents(documents::kMaterialVk);
    t.equipmentEk += cents(documents::kEquipmentEk);
    t.equipmentVk += cents(documents::kEquipmentVk);
    t.subcontractEk += subEk;
    t.subcontractVk += cents(documents::kSubcontractVk);
    t.labourEk += labourEk;
    t.labourVk += q * p.value(documents::kLabourVk);
    t.labourEkVar += q * (p.value(documents::kLabourEk) - minutes * (1.0L / 60) * s.fixedCostRate);
    const Extended db = Margin((sales - matEk - subEk).stored(), labourEk, time);
    const ShortStr source = store.ExtendedLayout ? head : documents::LineText(line);
    ShortStr text = foundation::PadRightBlanks(foundation::CopyRange(source, 3, 59), 57) +
                    RealToStr(time, 9, 2) + Value((matEk + subEk).stored()) + Value(sales.stored()) +
                    Value(db);
    if (time != 0) text += Value(db / time * 60);
    if (output::EnsurePrintLines(store.ExtendedLayout ? 2 : 1)) PrintContributionMarginHead();
    Condensed(text);
    if (store.ExtendedLayout) Condensed(foundation::CopyRange(documents::LineText(line), 3, 50));
  }
  if (output::EnsurePrintLines(kHeadLines)) PrintContributionMarginHead();
  PrintTotals(t);
  output::EndPrintJob();
  documents::ReadLine(documents::editor().CursorLine);
}

}  // namespace costing
