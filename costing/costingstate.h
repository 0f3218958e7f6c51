#pragma once
// The costing's own global state: the totals of the last costing, the
// mark-ups the costing dialogs share, the metal prices and the hours and
// minutes of the overview. One struct, so tests can start afresh.

#include <array>
#include <cstdint>

#include "documents/doccmdservices.h"
#include "foundation/real48.h"

namespace costing {

using foundation::Extended;
using foundation::Real48;

struct CostingTotals {
  Real48 time;  // minutes
  Real48 labourEk, labourVk, materialEk, materialVk, equipmentEk, equipmentVk, subcontractEk, subcontractVk;
  Real48 margin, marginPerHour;
  Real48 totalEk, totalVk;
  Real48 positionsTotal, surchargeTotal, grandTotal, grandMarkup;
  Real48 copperWeight;
  Real48 metalSum1;  // copper surcharge (metal mode 1) or iron weight x factor (2)
  Real48 metalSum2;  // silver surcharge (1) or aluminium weight x factor (2)
  uint16_t firstPosition = 0, lastPosition = 0;
  uint16_t firstLine = 0, lastLine = 0;
};

struct CostingMarkups {
  Real48 labour, material, equipment, subcontract, total;
};

// The variables of the position costing dialogs.
struct PositionCostingVariables {
  Real48 timeFieldValue;  // minutes, or hours with the hours option
  Real48 labourFactor;    // the VK hourly rate, or the mark-up in piece-work mode
  Real48 vkHourlyRate, ekHourlyRate;
  Real48 labourMarkup;
};

// The nine cost values of a bill of materials for the position writer.
using documents::BomCostParts;

struct CostingState {
  CostingTotals totals;
  CostingMarkups markups;
  Real48 copperQuote;     // per 100 kg; the iron factor in metal mode 2
  Real48 silverPrice;     // per kg; the aluminium factor in metal mode 2
  Real48 hours, minutes;  // the overview's time
  // The master kind last chosen for writing positions (1 services, 2
  // articles); the assignment of a master position follows it.
  int masterKind = 1;
  PositionCostingVariables position;
  BomCostParts bomCost;
  // "Individuelle Kalkulation ändert": "Alle Positionen gleichen Typs".
  bool individualChangesAllOfType = false;
  // SetPositionUnitPrice draws the position line marked.
  bool lineMarking = true;
  // The article and service files read-locked for a command's read cache
  // (documents::MasterReadCache) by its look-ups, until the cache ends or
  // the command gives the locks back between positions or before asking
  // the user.
  bool articleReadsLocked = false;
  bool serviceReadsLocked = false;
};
CostingState& costingState();
void ResetCostingState();

}  // namespace costing
