/*
 * Raises the sales values of the document's positions in one pass. The totals in costingState()
 * become a DistributionBasis, the dialog fills a DistributionEntry, and ComputeDistribution turns
 * the two into one factor per sales part. These factors multiply the stored values, after which
 * prices, totals and mark-ups are computed again. costingState() must therefore hold the
 * document's totals before DistributeCostTypes is called.
 */
#include "costing/costdistribution.h"

#include "costing/costingstate.h"
#include "costing/dialogsupport.h"
#include "costing/documentcosting.h"
#include "costing/overview.h"
#include "documents/linestore.h"
#include "foundation/helpers.h"
#include "foundation/startconfig.h"

namespace costing {

namespace {

constexpr const char* kShareMask = "###.##";

// Same order as vkSums, the shares at tags 101 to 104 and the factors: one index runs through all
// of them, so a change of order must be made in each.
constexpr documents::PositionValue kSalesParts[4] = {documents::kLabourVk, documents::kMaterialVk,
                                                     documents::kEquipmentVk, documents::kSubcontractVk};

DistributionBasis OverviewBasis() {
  const CostingTotals& t = costingState().totals;
  const auto& cfg = foundation::config();
  DistributionBasis b;
  b.vkSums = {t.labourVk.value(), t.materialVk.value(), t.equipmentVk.value(), t.subcontractVk.value()};
  b.materialEk = t.materialEk.value();
  b.subcontractEk = t.subcontractEk.value();
  b.minutes = t.time.value();
  b.salesTotal = t.positionsTotal.value();
  b.fixedCostRate = cfg.options.fixedLabourCosts ? cfg.labourRates.fixedCostRate.value() : 0;
  return b;
}

void Notice(plat::Component* owner, const char* text) {
  foundation::ShowNoticeFor(dynamic_cast<plat::Control*>(owner), text);
}

}  // namespace

const forms::FormDecl& TVerteilung::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d = DialogDecl(
      "TVerteilung", "Verteilung Kostenarten",
      {RealFieldDecl(101, "Lohn", kShareMask, "%"), RealFieldDecl(102, "Material", kShareMask, "%"),
       RealFieldDecl(103, "Ger\xE4te", kShareMask, "%"), RealFieldDecl(104, "Fremd", kShareMask, "%"),
       RealFieldDecl(105, "Aufschlag", kShareMask, "%"), RealFieldDecl(106, "DB/Std", kShareMask, "DM"),
       Button(1, "&OK", true), Button(2, "&Abbruch")});
  return d;
}

TVerteilung::TVerteilung(plat::Component* owner, DistributionEntry& entry)
    : TEntryForm(owner, Declaration()), entry_(entry) {}

// The fields are bound straight to the caller's entry, so no AfterShow copies anything back, and
// the entry must outlive the form.
void TVerteilung::BeforeShow() {
  ReplaceCurrencyInLabels(*this);
  for (int i = 0; i < 4; ++i) BindReal(static_cast<uint16_t>(101 + i), entry_.shares[i]);
  BindReal(105, entry_.markup);
  BindReal(106, entry_.marginPerHour);
}

void DistributeCostTypes(plat::Component* owner) {
  const DistributionBasis basis = OverviewBasis();
  // With a sales sum of 0 there is nothing to scale, so the dialog is not even shown.
  if (SalesSum(basis) == 0) return;
  DistributionEntry entry;
  if (!forms::ExecuteForm(std::make_unique<TVerteilung>(owner, entry))) return;
  const Distribution d = ComputeDistribution(basis, entry);
  switch (d.outcome) {
    case DistributionOutcome::SharesNot100:
      Notice(owner, "Summe nicht 100!");
      return;
    case DistributionOutcome::BothGiven:
      Notice(owner, "Aufschlag ODER DB/Std eingeben!");
      return;
    case DistributionOutcome::Unchanged:
      return;
    case DistributionOutcome::Scale:
      break;
  }
  // Created before the first value changes, since it has to put the old prices back if the
  // recalculation fails.
  PriceOverflowGuard guard;
  if (d.margin) costingState().totals.margin = StoredValue(*d.margin);
  auto& positions = documents::lineStore().positions;
  ForEachPositionLine([&](int, int k) {
    // Locked positions are left out of the scaling.
    if (IsLockedPosition(k)) return;
    auto& values = positions[k].values;
    // Each part has its own factor: a labour part of 200 with factor 1.1 is stored as 220,
    // whatever happens to the material.
    for (int i = 0; i < 4; ++i)
      values[kSalesParts[i]] = StoredValue(values[kSalesParts[i]].value() * d.factors[i]);
  });
  (void)RecalculateDocumentPricesOrPutBack(guard);  // put back by the guard; the sums tell
  // Over the whole document, as the distribution scaled all of it.
  ComputeCostingTotals(false, true);
  ComputeCostingMarkups();
}

}  // namespace costing
