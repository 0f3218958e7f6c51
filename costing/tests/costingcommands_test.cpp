/*
 * Checks that the costing's menu commands and special functions can be found by number, and that
 * running a number reaches the right dialog and changes the document. The dialogs are replaced by
 * lambdas, so no form opens.
 */
#include "costing/costingcommands.h"

#include <gtest/gtest.h>

#include "costing/tests/costing_fixture.h"
#include "documents/commandtable.h"

namespace costing {
namespace {

using CostingCommandsTest = testing::CostingCommandTest;

TEST_F(CostingCommandsTest, EveryNumberIsEntered) {
  for (int n : {85, 93, 94, 95, 101, 102, 103, 105, 106, 107, 108, 109, 110, 111, 112, 1041, 1042}) {
    EXPECT_TRUE(documents::IsKnownCommand(n)) << n;
    EXPECT_NE(documents::FindOperation(documents::OperationKind::Command, n), nullptr) << n;
  }
  // Special functions are looked up under their own kind, apart from the commands.
  for (int n : {7, 10, 18, 21, 22, 32, 33, 34, 36, 39})
    EXPECT_NE(documents::FindOperation(documents::OperationKind::SpecialFunction, n), nullptr) << n;
}

TEST_F(CostingCommandsTest, CommandsRunByNumber) {
  CostedPosition(1, 1, "S1", 1, {10, 0, 0, 0});
  documents::editor().CursorLine = 1;
  int shown = 0;
  // Counts a call only when it arrives with mode 0.
  dialogs().positionCosting = [&](PositionCostingParams& p) {
    shown += p.mode == 0;
    return true;
  };
  EXPECT_TRUE(documents::RunCommandOperation(103));
  EXPECT_EQ(shown, 1);
  // 50 percent on the unit price of 10 gives the 15 expected below.
  dialogs().percentCosting = [](TextEntryParams& p) {
    p.text = "50";
    return true;
  };
  documents::RunCommandOperation(101);
  EXPECT_EQ(UnitPrice(1), 15);
  documents::RunSpecialFunctionOperation(22);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Position kann nicht verteilt werden!"});
}

}  // namespace
}  // namespace costing
