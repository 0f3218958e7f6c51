#pragma once
// The costing of the one position at the cursor: the costing variables of
// its dialogs, its unit price from its sales parts, the individual costing
// (with the copy into every position of the same number and kind), and the
// apportioning of its costs over the other positions.

#include <array>

#include "foundation/real48.h"

namespace costing {

// From the current position record: the hourly EK and VK rates, the time
// field, the labour factor and the four mark-ups.
void DerivePositionCostingValues();
// The current record's sales parts as the unit price of `line` (the cursor
// line when 0), with its total. Above the line format's limit it beeps; the
// value is still written, so the line shows asterisks and the sums report
// the overflow.
void SetPositionUnitPrice(int line = 0);
// The variables of Tags 100..111 of the position costing dialogs: time
// field, labour factor, labour VK, then EK, mark-up and VK of material,
// equipment and subcontract; costing globals and values of the current
// position record.
std::array<foundation::Real48*, 12> PositionCostingSlots();
// The VK of an EK at a mark-up in percent, to the cent.
foundation::Real48 SalesAtMarkup(foundation::Real48 ek, foundation::Real48 markup);
// Mode 0 TK_Individual, 1 TK_Matfaktor, on the current record.
void RunPositionCostingDialog(int mode);
// Menu 103 and Shift+F1.
void CostPositionIndividually();
// Special function 22.
void ApportionPositionOverDocument();

}  // namespace costing
