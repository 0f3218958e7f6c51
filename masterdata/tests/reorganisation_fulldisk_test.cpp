// Reorganisations on a disk that runs full at each of their writes: the set
// is repaired, or the run is refused with a message and the next open, with
// room again, brings back every record. No step leaves the set without a
// whole copy on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/tests/masterfixture.h"
#include "masterdata/tests/masterkinds.h"
#include "platform/io/paths.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using testing::Contents;
using testing::Kinds;
using testing::kRecords;
using testing::MasterKind;

constexpr auto kAnswerEveryBox = plat::ModalScript::OtherMessages::Answer;

class ReorganisationFullDiskTest : public testing::MasterFileTest {};

// File sizes at which the disk runs full: before the new set's first byte,
// inside its header, and at every eighth of the data file up to three times
// its size, which the index passes on the way.
std::vector<rlim_t> FullDiskSizes(rlim_t dataSize) {
  std::vector<rlim_t> sizes = {0, 10};
  for (rlim_t eighth = 1; eighth <= 24; ++eighth) sizes.push_back(dataSize * eighth / 8);
  return sizes;
}

TEST_F(ReorganisationFullDiskTest, AFullDiskAtAnyWriteNeverLosesTheSet) {
  for (const MasterKind& kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    kind.fill();
    kind.close();
    const std::vector<std::string> before = Contents(kind);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(kRecords));
    const auto names = foundation::IsamSetFileNames(kind.setName());
    std::set<std::string> keptCopyNamed;
    for (const rlim_t size : FullDiskSizes(std::filesystem::file_size(names.data))) {
      SCOPED_TRACE("disk full at " + std::to_string(size) + " bytes");
      foundation::isam::WriteUpdateMarker(kind.setName(), foundation::kIsamMarkerChanging);
      ASSERT_TRUE(foundation::IsamOK()) << foundation::IsamError();
      {
        plat::ModalScript boxes(kAnswerEveryBox);
        testing::FileSizeLimit full(size);
        ASSERT_TRUE(full.active());
        bool opened = false;
        try {
          opened = kind.open();
        } catch (const foundation::EIsam&) {
          // A full disk is a severe error: told after the set was made safe.
        }
        try {
          kind.close();
        } catch (const foundation::EIsam&) {
        }
        // A run that could not complete says so.
        if (!opened) {
          ASSERT_FALSE(boxes.messages().empty());
          EXPECT_EQ(boxes.messages().back().text.find("beendet"), std::string::npos)
              << boxes.messages().back().text;
        }
        // Its failure names the copy that keeps the records, and that copy is there.
        for (const auto& message : boxes.messages()) {
          const std::string& text = message.text;
          if (text.find("gescheitert") == std::string::npos &&
              text.find("nicht reorganisiert") == std::string::npos)
            continue;
          const bool backupKept =
              text.find("die Sicherungskopie " + names.backup + " bleibt erhalten.") != std::string::npos;
          const bool dataKept =
              text.find("die Datei " + names.data + " bleibt unver\xC3\xA4ndert erhalten.") !=
                  std::string::npos ||
              text.find("die Datei " + names.data + " bleibt erhalten.") != std::string::npos;
          EXPECT_TRUE(backupKept || dataKept) << text;
          EXPECT_TRUE(plat::FileExists(backupKept ? names.backup : names.data)) << text;
          keptCopyNamed.insert(backupKept ? "backup" : "data file");
        }
      }
      EXPECT_TRUE(plat::FileExists(names.data) || plat::FileExists(names.backup));
      plat::ModalScript boxes(kAnswerEveryBox);
      ASSERT_EQ(Contents(kind), before);
      EXPECT_FALSE(plat::FileExists(names.backup));
    }
    EXPECT_EQ(keptCopyNamed, (std::set<std::string>{"backup", "data file"}));
  }
}

}  // namespace
}  // namespace masterdata
