// Reorganisations that a station's death interrupts, and data files that a
// kill left only as their backup: the next open brings the set back whole.
// The articles, the addresses and the serial lines, each reorganised by a
// real process that kills itself at one step of the run.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/isamrebuild.h"
#include "foundation/isamretry.h"
#include "masterdata/tests/masterfixture.h"
#include "masterdata/tests/masterkinds.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamFileBlock;
using foundation::IsamRef;
using foundation::RebuildStep;

using testing::Contents;
using testing::Kinds;
using testing::kRecords;
using testing::MasterKind;

constexpr auto kAnswerEveryBox = plat::ModalScript::OtherMessages::Answer;

class ReorganisationKillTest : public testing::MasterFileTest {
 protected:
  void TearDown() override {
    foundation::rebuildStepHook() = nullptr;
    MasterFileTest::TearDown();
  }
};

// Where the dying run ends: at a step of the data pass, or at the n-th
// record it reports (the serial lines report both passes, one after the
// other).
struct KillPoint {
  const char* what;
  std::optional<RebuildStep> step;
  int record = 0;
};

// Opens the set in a process of its own, which finds it damaged and
// reorganises it until it kills itself at the point; its exit status.
int OpenKilledAt(const MasterKind& kind, const KillPoint& point) {
  const pid_t child = plat::testkit::ForkChild([&] {
    plat::ModalScript boxes(kAnswerEveryBox);
    foundation::rebuildStepHook() = [&](RebuildStep step) {
      if (point.step == step) ::raise(SIGKILL);
    };
    int reported = 0;
    const auto count = [&] {
      if (++reported == point.record) ::raise(SIGKILL);
    };
    masterSeams().stepProgressInfo = [&](long) { count(); };
    foundation::rebuildState().progress = [&](int32_t, int32_t) {
      count();
      return foundation::kIsamOk;
    };
    kind.open();
    return 0;
  });
  return plat::testkit::WaitChild(child);
}

TEST_F(ReorganisationKillTest, AKilledReorganisationIsRunAgainFromTheBackup) {
  const std::vector<KillPoint> points = {
      {"after the rename", RebuildStep::BackupMade},
      {"after creating the new set", RebuildStep::SetCreated},
      {"half way through the copy", std::nullopt, kRecords / 2},
      {"in the index pass", std::nullopt, kRecords + kRecords / 2},
      {"with the copy complete", RebuildStep::Copied},
      {"after removing the backup", RebuildStep::BackupRemoved},
  };
  for (const MasterKind& kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    kind.fill();
    kind.close();
    const std::vector<std::string> before = Contents(kind);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(kRecords));
    const auto names = foundation::IsamSetFileNames(kind.setName());
    for (const KillPoint& point : points) {
      SCOPED_TRACE(point.what);
      // Only the serial lines run a separate index pass.
      if (point.record > kRecords && kind.setName() != CustomerSerialSetName()) continue;
      foundation::isam::WriteUpdateMarker(kind.setName(), foundation::kIsamMarkerChanging);
      ASSERT_EQ(OpenKilledAt(kind, point), 128 + SIGKILL);
      plat::ModalScript boxes(kAnswerEveryBox);
      EXPECT_EQ(Contents(kind), before);
      EXPECT_FALSE(plat::FileExists(names.backup));
      for (const auto& message : boxes.messages())
        EXPECT_EQ(message.text.find("liegt neben"), std::string::npos) << message.text;
    }
  }
}

// `mv material.DAT material.SAV`: the next open restores the set from the
// backup and names it; with neither file there, a new empty set, no word.
// The articles also under their euro names (material.EAT, material.EAV).
TEST_F(ReorganisationKillTest, ABackupWithoutItsDataFileIsRestoredWithANotice) {
  for (const bool euro : {false, true}) {
    foundation::isamSettings().euroNames = euro;
    for (const MasterKind& kind : Kinds()) {
      if (euro && kind.setName() != ArticleSetName()) continue;
      SCOPED_TRACE(std::string(kind.what) + (euro ? " (euro names)" : ""));
      kind.fill();
      kind.close();
      const std::vector<std::string> before = Contents(kind);
      const auto names = foundation::IsamSetFileNames(kind.setName());
      ASSERT_TRUE(plat::RenameFile(names.data, names.backup));
      {
        plat::ModalScript boxes(kAnswerEveryBox);
        EXPECT_EQ(Contents(kind), before);
        ASSERT_FALSE(boxes.messages().empty());
        const std::string notice = boxes.messages().front().text;
        const std::string backup = names.backup.substr(names.backup.rfind('/') + 1);
        EXPECT_NE(notice.find(backup), std::string::npos) << notice;
        EXPECT_NE(notice.find("wiederhergestellt"), std::string::npos) << notice;
      }
      EXPECT_FALSE(plat::FileExists(names.backup));

      foundation::IsamDeleteFileSet(kind.setName());
      plat::ModalScript boxes(kAnswerEveryBox);
      EXPECT_TRUE(Contents(kind).empty());
      EXPECT_TRUE(plat::FileExists(names.data));
      EXPECT_TRUE(boxes.messages().empty());
    }
  }
}

// A stale backup beside a data file marked changed (a writer that died, an
// old run broken off): never refused for good. The whole data file is
// repaired and the backup set aside under a new name, with a notice.
TEST_F(ReorganisationKillTest, AStaleBackupBesideAMarkedDataFileIsSetAside) {
  for (const MasterKind& kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    kind.fill();
    kind.close();
    const std::vector<std::string> before = Contents(kind);
    const auto names = foundation::IsamSetFileNames(kind.setName());
    const std::string stale = plat::testkit::ReadFileBytes(names.data).substr(0, 1000);
    plat::testkit::WriteFileBytes(names.backup, stale);
    foundation::isam::WriteUpdateMarker(kind.setName(), foundation::kIsamMarkerChanging);
    plat::ModalScript boxes(kAnswerEveryBox);
    EXPECT_EQ(Contents(kind), before);
    EXPECT_FALSE(plat::FileExists(names.backup));
    const std::string aside = foundation::IsamForceExtension(names.backup, "S01");
    EXPECT_EQ(plat::testkit::ReadFileBytes(aside), stale);
    bool told = false;
    for (const auto& message : boxes.messages()) told = told || message.text.find(aside) != std::string::npos;
    EXPECT_TRUE(told);
  }
}

// A backup cut at a record end and without its data file: the set comes
// back with the records the backup holds, the user learns how many its head
// promised and how many were restored, and the next open finds a sound set.
TEST_F(ReorganisationKillTest, ABackupCutShortIsRestoredWithBothCountsTold) {
  for (const MasterKind& kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    kind.fill();
    kind.close();
    const auto names = foundation::IsamSetFileNames(kind.setName());
    std::string bytes = plat::testkit::ReadFileBytes(names.data);
    foundation::IsamDataHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    const int32_t kept = header.slotsUsed / 2;
    bytes.resize(static_cast<std::size_t>(kept + 1) * static_cast<std::size_t>(header.recordLength));
    plat::testkit::WriteFileBytes(names.backup, bytes);
    foundation::IsamDeleteFileSet(kind.setName());
    {
      plat::ModalScript boxes(kAnswerEveryBox);
      const std::vector<std::string> restored = Contents(kind);
      EXPECT_FALSE(restored.empty());
      EXPECT_LT(restored.size(), static_cast<std::size_t>(kRecords));
      bool told = false;
      for (const auto& message : boxes.messages()) {
        told = told ||
               (message.text.find("nennt " + std::to_string(header.slotsUsed)) != std::string::npos &&
                message.text.find("wiederhergestellt wurden " + std::to_string(kept)) != std::string::npos);
      }
      EXPECT_TRUE(told);
    }
    plat::ModalScript again(kAnswerEveryBox);
    EXPECT_FALSE(Contents(kind).empty());
    EXPECT_TRUE(again.messages().empty());
  }
}

// A backup alone whose head names another record length: a restore killed
// at any step leaves the backup's bytes on disk, under its name or, once the
// set is whole, under the name it is kept by, and the next open brings back
// every record.
TEST_F(ReorganisationKillTest, AKilledRestoreOfADamagedBackupNeverLosesIt) {
  const std::vector<KillPoint> points = {
      {"after creating the new set", RebuildStep::SetCreated},
      {"half way through the copy", std::nullopt, kRecords / 2},
      {"in the index pass", std::nullopt, kRecords + kRecords / 2},
      {"with the copy complete", RebuildStep::Copied},
      {"after setting the backup aside", RebuildStep::BackupRemoved},
  };
  for (const MasterKind& kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    const std::vector<std::string> before = testing::Filled(kind);
    const auto names = foundation::IsamSetFileNames(kind.setName());
    std::string damaged = plat::testkit::ReadFileBytes(names.data);
    testing::SetHeadRecordLength(damaged, 200);
    const std::string aside = foundation::IsamForceExtension(names.backup, "S01");
    for (const KillPoint& point : points) {
      if (point.record > kRecords && kind.setName() != CustomerSerialSetName()) continue;
      SCOPED_TRACE(point.what);
      foundation::IsamDeleteFileSet(kind.setName());
      (void)plat::RemoveFile(aside);  // not there in every case
      plat::testkit::WriteFileBytes(names.backup, damaged);
      ASSERT_EQ(OpenKilledAt(kind, point), 128 + SIGKILL);
      EXPECT_EQ(plat::testkit::ReadFileBytes(plat::FileExists(names.backup) ? names.backup : aside), damaged);
      plat::ModalScript boxes(kAnswerEveryBox);
      EXPECT_EQ(Contents(kind), before);
      EXPECT_FALSE(plat::FileExists(names.backup));
      EXPECT_EQ(plat::testkit::ReadFileBytes(aside), damaged);
    }
  }
}

}  // namespace
}  // namespace masterdata
