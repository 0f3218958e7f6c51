// Every master kind, filled as the program fills it: its data and index
// headers damaged bit by bit, its data file cut short.

#include <gtest/gtest.h>

#include "masterdata/tests/headerdamage.h"

namespace masterdata {
namespace {

class DamagedHeaderTest : public testing::MasterFileTest {};

TEST_F(DamagedHeaderTest, EveryRecordIsListedOrTheRepairBringsBackEveryWholeOne) {
  for (const testing::MasterKind& kind : testing::Kinds()) {
    SCOPED_TRACE(kind.what);
    kind.fill();
    kind.close();
    testing::headerdamage::ExpectListedOrRepaired(kind);
  }
}

}  // namespace
}  // namespace masterdata
