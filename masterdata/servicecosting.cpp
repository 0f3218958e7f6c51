/*
 * Keeps the time, rates, costs, markups and sale values of the current service in step, working
 * directly on serviceState(): its record holds the stored figures, its derived part the rates,
 * markups and shown time. A field change or a pass over the article table sets the values that
 * depend on it, and SumPrice then renews the price. Labour amounts take the time in minutes and
 * the rate per hour. Amounts are formed in Decimal and rounded to cents before they are stored.
 * The cell move at the end touches none of this state.
 */
#include "masterdata/servicecosting.h"

#include "forms/widcmds.h"
#include "foundation/money.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"

namespace masterdata {

using foundation::Decimal;
using foundation::Extended;
using foundation::Real48;

namespace {

Decimal D(const Real48& r) {
  return Decimal::Of(r);
}
Decimal D(Extended x) {
  return Decimal::OfStored(x);
}
Real48 Stored(const Decimal& d) {
  return Real48(d.stored());
}

// Minutes times a rate per hour, to the cent.
Real48 LabourOf(Extended minutes, Extended ratePerHour) {
  // 90 minutes at 40 an hour give 90 * 40 / 60 = 60.00.
  return Stored(foundation::RoundedCents({D(minutes), D(ratePerHour)}, {60}));
}

// The markup is a percentage on the cost: 80 with a markup of 25 gives 80 * 125 / 100 = 100.00.
Real48 SaleOf(const Real48& cost, Extended markup) {
  return Stored(foundation::RoundedCents({D(cost), Decimal(100) + D(markup)}, {100}));
}

void SumPrice(ServiceRecord& r) {
  r.price = Stored(
      foundation::CentsOf(D(r.labourSale) + D(r.materialSale) + D(r.equipmentSale) + D(r.subcontractSale)));
}

// Matches at the first character only and minds the case, so "L-" does not count as "l-".
bool StartsWith(const foundation::ShortStr& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

}  // namespace

bool ApplyServiceFieldChange(int tag) {
  auto& state = serviceState();
  ServiceRecord& r = state.record;
  ServiceDerivedValues& d = state.derived;
  const auto& options = foundation::config().options;
  switch (tag) {
    case kServiceTimeTag: {
      // The field may show hours while the record keeps minutes: 1.5 hours become 90.
      const Extended t = options.timesInHours ? d.timeShown * 60 : d.timeShown;
      r.time = Real48(t);
      r.labourSale = LabourOf(t, d.labourSaleRate);
      r.labourCost = LabourOf(t, d.labourCostRate);
      break;
    }
    case kServiceLabourFactorTag:
      // With piece rates the factor is a percentage on 60 an hour: 25 gives (0.25 + 1) * 60 = 75.
      // ComputeServiceDerivedValues turns this round, so both must change together.
      d.labourSaleRate = options.pieceRateLabour ? (d.labourFactor * 0.01L + 1) * 60 : d.labourFactor;
      r.labourSale = LabourOf(r.time.value(), d.labourSaleRate);
      break;
    case kServiceLabourSaleTag: {
      // A labour sale of 60 at 40 an hour means 90 minutes; a rate of zero gives time 0 instead of
      // a division by zero.
      const Extended t = d.labourSaleRate != 0 ? r.labourSale.value() * 60 / d.labourSaleRate : 0;
      r.time = Real48(t);
      r.labourCost = LabourOf(t, d.labourCostRate);
      d.timeShown = options.timesInHours ? t / 60 : t;
      break;
    }
    case 111:
    case 115:
      r.materialSale = SaleOf(r.materialCost, d.materialMarkup);
      break;
    case 112:
    case 116:
      r.equipmentSale = SaleOf(r.equipmentCost, d.equipmentMarkup);
      break;
    case 113:
    case 117:
      r.subcontractSale = SaleOf(r.subcontractCost, d.subcontractMarkup);
      break;
    case 119:
    case 120:
    case 121:
      // The sale was set by hand, so it stays and the markup is worked back from it.
      ComputeServiceDerivedValues();
      break;
    default:
      return false;
  }
  SumPrice(r);
  return true;
}

void RecomputeServiceFromArticles(bool timeSum,
                                  const std::function<void(const foundation::ShortStr&)>& notice) {
  auto& state = serviceState();
  ServiceRecord& r = state.record;
  ServiceDerivedValues& d = state.derived;
  const auto& options = foundation::config().options;
  Decimal material, equipment, subcontract, labourSale, labourCost, labourTime, articleTime;
  bool labourSeen = false;
  OpenArticleFile();
  for (const ServiceArticleEntry& entry : state.articleTable) {
    const foundation::ShortStr number = foundation::TrimBlanks(entry.number);
    if (number.empty()) continue;
    const Decimal q = D(entry.quantity);
    // An entry carries a single price, but labour needs both sale and cost, so the article is
    // looked up again. The quantity itself counts as the time.
    if (StartsWith(number, "l-")) {
      FindArticleByNumber(number);
      labourSale += q * D(articleState().main.salesPrice);
      labourCost += q * D(articleState().main.purchasePrice);
      labourTime += q;
      labourSeen = true;
    } else if (StartsWith(number, "g-")) {
      equipment += q * D(entry.price);
    } else if (StartsWith(number, "f-")) {
      subcontract += q * D(entry.price);
    } else if (!StartsWith(number, "*")) {
      material += q * D(entry.price);
    }
    if (timeSum && !StartsWith(number, "*") && !StartsWith(number, "l-")) {
      FindArticleByNumber(number);
      articleTime += q * Decimal(static_cast<int>(articleState().main.timeValue));
    }
  }
  ReleaseArticleFile();
  if (timeSum) {
    if (labourSeen) {
      if (notice) notice("Nicht mit l- !");
    } else {
      const Extended t = articleTime.stored();
      d.timeShown = options.timesInHours ? t / 60 : t;
      r.time = Real48(t);
      r.labourSale = LabourOf(t, d.labourSaleRate);
      r.labourCost = LabourOf(t, d.labourCostRate);
    }
  }
  // Without labour lines and outside time-sum mode the labour values stay as they were.
  if (labourSeen) {
    const Extended hoursFactor = options.timesInHours ? 60 : 1;
    // With piece rates the cost sum stands in as the time, so the derived factor becomes the
    // markup on labour: cost 40 and sale 50 give a sale rate of 75 and a factor of 25.
    r.time = Real48(options.pieceRateLabour ? foundation::CentsOf(labourCost).stored()
                                            : labourTime.stored() * hoursFactor);
    r.labourSale = Stored(foundation::CentsOf(labourSale));
    r.labourCost = Stored(foundation::CentsOf(labourCost));
    ComputeServiceDerivedValues();
  }
  // The costs are replaced only after the derived values were computed, since the markups there
  // come from the old cost and sale. An old 100 and 120 give 20 percent, so a new cost of 150
  // sells at 180.
  r.materialCost = Stored(foundation::CentsOf(material));
  r.equipmentCost = Stored(foundation::CentsOf(equipment));
  r.subcontractCost = Stored(foundation::CentsOf(subcontract));
  r.materialSale = SaleOf(r.materialCost, d.materialMarkup);
  r.equipmentSale = SaleOf(r.equipmentCost, d.equipmentMarkup);
  r.subcontractSale = SaleOf(r.subcontractCost, d.subcontractMarkup);
  SumPrice(r);
}

TableCell ServiceTableCellMove(uint16_t command, TableCell from, TableCell to, int32_t rowLimit) {
  using namespace forms;
  const bool left = command == ccLeft || command == ccWordLeft;
  const bool right = command == ccRight || command == ccWordRight || command == ccTab;
  // Column 1 is the text column. Moves by other commands, such as up and down, may still end in
  // it.
  if (to.col == 1) {
    if (left)
      to.col = 0;
    else if (right || command == ccMouseDown)
      to.col = 2;
  } else if (left && from.col == 0 && to.col == 0 && to.row == from.row) {
    // A target equal to the start means the move was stopped at the row's edge: left from (3, 0)
    // goes to (2, 2), while in row 1 the cell stays.
    if (from.row > 1) to = {from.row - 1, 2};
  } else if (right && from.col == 2 && to.col == 2 && to.row == from.row) {
    if (from.row < rowLimit) to = {from.row + 1, 0};
  }
  return to;
}

}  // namespace masterdata
