// The master files of the demo installation, as ./run.sh leaves them: their
// data and index headers damaged bit by bit and their data files cut short,
// each opened as qov opens it.

#include <gtest/gtest.h>

#include <string>

#include "foundation/isam.h"
#include "masterdata/tests/headerdamage.h"
#include "program/tests/demofixture.h"

namespace documents {
namespace {

class DemoDamageTest : public testing::DemoInstallationTest {};

TEST_F(DemoDamageTest, EveryRecordIsListedOrTheRepairBringsBackEveryWholeOne) {
  ASSERT_TRUE(foundation::isamSettings().euroNames);
  for (const masterdata::testing::MasterKind& kind : masterdata::testing::Kinds()) {
    if (kind.list) continue;  // listed by the test's own customers
    SCOPED_TRACE(kind.what);
    masterdata::testing::headerdamage::ExpectListedOrRepaired(kind);
  }
}

}  // namespace
}  // namespace documents
