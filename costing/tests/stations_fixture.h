#pragma once
// Stations of one installation as real processes in network mode, each with
// a station number of its own, sharing the article file and the lock file.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "costing/tests/invoice_fixture.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "masterdata/articlefile.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/tempdir.h"

namespace costing::testing {

// In a station's process: joins the network (false when it could not),
// takes record locks in the shared lock file and waits out lock conflicts
// without the conflict window.
inline bool JoinNetworkAsStation() {
  foundation::StartNetwork();
  if (!foundation::networkState().networkMode) return false;
  foundation::networkState().conflictHandler = [](const std::function<bool()>& retry) {
    while (!retry()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  auto& services = documents::services();
  services.lockRecordByKey = [](const ShortStr& key) {
    foundation::LockRecordByKey(key);
    return foundation::networkState().lockStatus;
  };
  services.unlockRecordByKey = [](const ShortStr& key) { foundation::UnlockRecordByKey(key); };
  return true;
}

// An installation with the network's station slots in its system directory
// and the extended article record, whose article file the test writes as
// station 1 between OpenArticlesAsStationOne() and CloseArticles().
class ArticleStationsTest : public InvoiceTest {
 protected:
  void SetUp() override {
    InvoiceTest::SetUp();
    auto& config = foundation::config();
    config.pathTable[foundation::kSystemDirectory] = dir_.path() + "system/";
    EXPECT_TRUE(plat::CreateDirectories(config.pathTable[foundation::kSystemDirectory]));
    plat::testkit::WriteFileBytes(config.pathTable[foundation::kSystemDirectory] + foundation::kTambikName,
                                  "3\r\n\r\n");
    config.options.extendedArticleRecord = true;
    config.options.furtherArticleFields = true;
  }
  void TearDown() override {
    CloseArticles();
    foundation::ResetNetworkState();
    InvoiceTest::TearDown();
  }
  static ::testing::AssertionResult OpenArticlesAsStationOne() {
    foundation::ResetMasterDataGlobals();
    masterdata::ResetArticleState();
    foundation::isamSettings().stationNumber = 1;
    if (foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30) != 30)
      return ::testing::AssertionFailure() << "the record-file engine did not start";
    masterdata::OpenArticleFile();
    return ::testing::AssertionSuccess();
  }
  static void CloseArticles() {
    for (auto& file : foundation::masterDataGlobals().files)
      if (file.fileBlock) foundation::IsamCloseFile(file.fileBlock);
    foundation::ResetMasterDataGlobals();
    masterdata::ResetArticleState();
    if (foundation::isam::EngineStarted()) foundation::isam::StopEngine();
  }
};

}  // namespace costing::testing
