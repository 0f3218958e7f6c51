/*
 * Connects the costing to the rest of the program through tables of callbacks.
 * RegisterCostingOperations fills the numbered commands and special functions, the copper hook of
 * the document print and the dialog entries of costingServices(); PlugDocumentCostingServices
 * fills the entries through which the document commands reach the costing. Several callbacks wrap
 * functions that leave their result in costingState(), and read it from there right after the
 * call.
 */
#include "costing/costingcommands.h"

#include "costing/articleprice.h"
#include "costing/costingdialogs.h"
#include "costing/costingstate.h"
#include "costing/documentcosting.h"
#include "costing/factorcosting.h"
#include "costing/groupcosting.h"
#include "costing/groupdialog.h"
#include "costing/individualdialog.h"
#include "costing/materialtable.h"
#include "costing/overview.h"
#include "costing/overviewdialog.h"
#include "costing/positioncosting.h"
#include "costing/positiondiscount.h"
#include "costing/surcharges.h"
#include "docprint/docprint.h"
#include "documents/commandtable.h"
#include "documents/doccmdservices.h"
#include "documents/linestore.h"

namespace costing {

namespace {

// The copper of a position for its printed line: its materials' weights and
// the copper quote.
std::pair<Extended, Extended> CopperOfPosition(int line) {
  // The material table and the copper total are shared state. Both are emptied first, or the
  // weight would still contain materials of an earlier calculation; afterwards they hold this one
  // position.
  ClearMaterialTable();
  costingState().totals.copperWeight = 0;
  CollectPositionMaterials(documents::PositionIndexOfLine(line), documents::GetLineQuantity(line));
  // Sums what the table holds, so it must follow the collecting.
  SumMetalWeights(1);
  const auto& state = costingState();
  return {state.totals.copperWeight, state.copperQuote};
}

}  // namespace

void RegisterCostingOperations() {
  output::documentPrintHooks().copperOfPosition = CopperOfPosition;
  using documents::SetCommand;
  using documents::SetSpecialFunction;
  // ImportArticles is entered twice, as command 85 and as special function 18, so a change to it
  // affects both.
  SetCommand(85, ImportArticles);
  // The lambda settles on the call without a text; PlugDocumentCostingServices uses the same
  // function with one.
  SetCommand(93, [] { InsertAbsoluteSurcharge(); });
  SetCommand(94, [] { InsertPercentSurcharge(); });
  SetCommand(95, InsertRangeSurcharge);
  SetCommand(101, CostDocumentByPercent);
  SetCommand(102, CostByTitle);
  SetCommand(103, CostPositionIndividually);  // also Shift+F1
  SetCommand(105, CostByLabourShare);
  SetCommand(106, CostMaterialEquipmentSubcontract);
  SetCommand(107, CostToEndPrice);
  SetCommand(108, CostByMaterialFactors);
  SetCommand(109, RoundUnitPrices);
  SetCommand(110, AssignMasterPosition);
  SetCommand(111, ResetPositionsToMasterCosting);
  SetCommand(112, RunCostingGroupCosting);
  SetCommand(1041, [] { CostingOverview('b'); });
  SetCommand(1042, [] { CostingOverview('d'); });

  SetSpecialFunction(7, RoundAllPriceParts);
  SetSpecialFunction(10, [] { SetArticlePriceInBoms("", 0); });
  SetSpecialFunction(18, ImportArticles);
  SetSpecialFunction(21, RunArticlePriceDialog);
  SetSpecialFunction(22, ApportionPositionOverDocument);
  SetSpecialFunction(32, InsertMaterialSurcharge);
  SetSpecialFunction(33, MakeRangeSurchargePosition);
  SetSpecialFunction(34, MakeNumberedSurchargePosition);
  SetSpecialFunction(36, RunPositionDiscount);
  SetSpecialFunction(39, ImportArticlePrices);

  // The overview and the position costing dialogs are this folder's own forms.
  costingServices().dialogs.overview = ShowCostingOverviewDialog;
  costingServices().dialogs.positionCosting = ShowPositionCostingDialog;
  InstallCostingDialogForms();

  // The costing-group dialog is this folder's own form.
  costingServices().dialogs.groupDialog = ShowCostingGroupDialog;
}

void PlugDocumentCostingServices() {
  auto& c = documents::commandServices();
  // The cost comes back through costingState().bomCost, so it is read at once, before another
  // costing can overwrite it.
  c.costServiceFromBom = [](const ShortStr& number) {
    CostServiceFromBom(number, 1.0L);
    return costingState().bomCost;
  };
  // Reads the quote at each call, so a later change of it takes effect without plugging the
  // services again.
  c.copperQuote = [] { return costingState().copperQuote.value(); };
  c.copperSurchargeOfPosition = CopperSurchargeOfPosition;
  c.insertAbsoluteSurcharge = [](const ShortStr& text) { InsertAbsoluteSurcharge(text); };
  c.insertPercentSurcharge = [](const ShortStr& text) { InsertPercentSurcharge(text); };
}

}  // namespace costing
