#pragma once
// What the position costing dialogs (TK_Individual, and the head of
// TK_Matfaktor) do to the position at the cursor: the step after a field
// was edited, the end-price costing of the one position, and taking its
// costing into the service or article master record.

#include "foundation/real48.h"

namespace costing {

// After field `tag` was edited, with the dialog's controls copied into the
// variables (the costing globals and the current position record): labour
// follows time and rate, a VK follows its EK and mark-up, a VK entered
// directly gives its mark-up, and the unit price follows.
void ApplyPositionCostingEdit(int tag);

// F5: scales the four sales parts of the current position to the end
// price; false (and nothing changed) for an end price of 0 or a position
// without sales parts.
[[nodiscard]] bool ScalePositionToEndPrice(foundation::Extended target);

enum class MasterTakeOver {
  Service,       // written into the service file
  Article,       // written into the article file
  NotMaster,     // neither a service nor an article position, or no number
  TimeTooLarge,  // the time does not fit the article's time word: nothing written
  Failed,        // the master file could not be written (the file layer reported it)
};
// F9: the costing of the current position into its service or article.
// `materialFactors`: from TK_Matfaktor, whose material lines go with the
// service, and whose numbers "1" and kind 3 write without a look-up.
MasterTakeOver TakePositionCostingIntoMaster(bool materialFactors);
// The notice for a take-over that wrote nothing; empty when none is due.
const char* MasterTakeOverNotice(MasterTakeOver result);

}  // namespace costing
