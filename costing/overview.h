#pragma once
// The costing totals of the open document (or of one range of it): time,
// EK and VK of labour, material, equipment and subcontract, surcharges,
// contribution margin and metal sums; their mark-ups; the overview on the
// screen or the printer, and the time-value conversion that rescales the
// labour of the overview's positions to a number of working days.

#include <array>

#include "costing/costingstate.h"
#include "foundation/shortstrtype.h"

namespace costing {

using foundation::ShortStr;

void ComputeCostingTotals(bool rangeGiven, bool withMaterials);
void ComputeCostingMarkups();
// Adds the metal values of every material-table entry to the metal sums:
// copper weight and the copper and silver surcharges in mode 1, iron and
// aluminium weight times their factors in mode 2.
void SumMetalWeights(int metalMode);
// Menus 1041 ('b', the screen), 1042 ('d', the printer) and 't' (the screen
// over the range its caller set).
void CostingOverview(char mode);

// The overview's 22 values as the dialog shows them: values[tag - 100] for
// Tags 100..121, taken from the totals, mark-ups, hours and minutes.
using OverviewValues = std::array<Extended, 22>;
void FillOverviewValues(OverviewValues& values);
// The step after field `tag` of the overview was edited (the dialog runs it
// only for a modified field, with its controls copied into `values`): the
// change goes into the positions of the overview's range, the document's
// prices are recomputed and `values` refilled from the positions.
void ApplyOverviewEdit(OverviewValues& values, int tag);

// The fields of "Umrechnung Zeitwerte".
struct TimeValues {
  Extended weeks = 0;        // 100
  Extended days = 0;         // 101
  Extended daysWithMen = 0;  // 102
  Extended men = 1;          // 103
};
// The start values from the overview's total time: 8 hours a day.
TimeValues TimeValuesOfTotals();
// The step after field `tag` was edited (not called for an unmodified
// field): keeps the four fields consistent, and for 100-102 rescales time
// and labour of the unlocked positions of the overview's range to days x 8
// hours, then recomputes prices and totals. False when nothing was rescaled.
[[nodiscard]] bool ApplyTimeValueEdit(TimeValues& values, int tag);

}  // namespace costing
