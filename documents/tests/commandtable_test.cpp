/*
 * Checks the table that maps numbers to operations. A known number without an operation still
 * returns true and shows the notice, while an unknown one returns false; special functions are
 * kept apart from commands of the same number.
 */
#include "documents/commandtable.h"

#include <gtest/gtest.h>

#include "documents/tests/doc_fixture.h"

namespace documents {
namespace {

class CommandTableTest : public testing::DocumentTest {
 protected:
  void TearDown() override {
    // The entered lambdas hold references to locals of the finished test, so they must not stay in
    // the table.
    ClearOperations();
    testing::DocumentTest::TearDown();
  }
};

TEST_F(CommandTableTest, EnteredOperationRunsAndUnbuiltNumberShowsTheNotice) {
  int runs = 0;
  SetCommand(11, [&] { ++runs; });
  EXPECT_TRUE(RunCommandOperation(11));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(boxes_.messages().empty());

  EXPECT_TRUE(RunCommandOperation(1631));
  EXPECT_EQ(boxes_.lastMessage().text, "Diese Funktion ist noch nicht eingebaut.");
  EXPECT_EQ(boxes_.lastMessage().caption, "Hinweis");

  EXPECT_FALSE(RunCommandOperation(9999));
  EXPECT_FALSE(RunCommandOperation(1278));
  EXPECT_TRUE(IsKnownCommand(1288));
}

TEST_F(CommandTableTest, SpecialFunctionsHaveTheirOwnTable) {
  int runs = 0;
  SetSpecialFunction(11, [&] { ++runs; });
  EXPECT_EQ(FindOperation(OperationKind::Command, 11), nullptr);
  RunSpecialFunctionOperation(11);
  EXPECT_EQ(runs, 1);
  // An empty operation takes the entry back, so the count stays at 1.
  SetSpecialFunction(11, nullptr);
  RunSpecialFunctionOperation(11);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(boxes_.lastMessage().text, "Diese Funktion ist noch nicht eingebaut.");
}

}  // namespace
}  // namespace documents
