#pragma once
// Costing groups: the positions whose number begins with a group's number
// get material VK = material EK x the group's mark-up; "/LO" re-prices labour
// at an hourly rate, "/MA" all material and "/CU" the copper surcharge at a
// new copper quote. And the re-costing from master data: every position back
// to its master costing, a master position assigned to the cursor's
// position, and article prices imported from "artikel.tmp".

#include "documents/linestore.h"
#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace costing {

using foundation::Extended;
using foundation::ShortStr;

// False (after its notice) when the group would be the 101st.
[[nodiscard]] bool ApplyCostingGroup(const ShortStr& key, int kind, Extended value);

// The material EK of a material list: quantity x price of its material
// nodes, to the cent; the copper-surcharge node is emptied first.
Extended RecomputeMaterialListEk(documents::PositionRecord& record);
void SetCopperSurchargeNode(documents::PositionRecord& record, Extended amount);
using documents::MaterialVkForNewEk;
using documents::SetMaterialEkKeepingMarkup;
// The copper surcharge of position k's materials at the current quote (the
// costing totals are left as they were).
Extended CopperSurchargeOfPosition(int k);

ShortStr GroupTargetText(int kind, const ShortStr& key);
ShortStr FormatGroupListLine(const ShortStr& key, const ShortStr& designation, int kind);
ShortStr FormatGroupOverviewLine(int kind, const ShortStr& key, const ShortStr& designation);
void PrintCostingGroupOverview();
// Menu 112 and its dialog TK_WAR for one group.
void RunCostingGroupCosting();
void RunCostingGroupDialog(int kind, const ShortStr& key, const ShortStr& designation);

// Menu 111, menu 110 and special function 39.
void ResetPositionsToMasterCosting();
// Its work once the question was answered yes.
void ResetAllPositionsToMasterCosting();
void AssignMasterPosition();
void ImportArticlePrices();

}  // namespace costing
