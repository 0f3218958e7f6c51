// Backups, sound or with a head that does not fit them (a record length
// other than the file's, a cut inside a record), alone or beside a data file
// that a run left unfinished or cut short: the next open brings back every
// whole record the backup holds. Of a damaged one the user learns how many,
// and it is kept under a new name once the set is whole. Beside a data file
// that is damaged too, every record whole in either copy comes back and both
// are kept. The files under their euro names, as an installation keeps them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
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
using testing::MasterKind;

constexpr auto kAnswerEveryBox = plat::ModalScript::OtherMessages::Answer;

class DamagedBackupTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    foundation::isamSettings().euroNames = true;
  }
};

// The slots each record of a filled set takes: the fill writes every
// record with the same number of slots, one after the other, so a set cut
// after n whole slots holds the first n / SlotsPerRecord records whole.
std::size_t SlotsPerRecord(const std::string& sound, std::size_t slot, std::size_t records) {
  const std::size_t slots = sound.size() / slot - 1;
  return records > 0 && slots % records == 0 ? slots / records : 0;
}

enum class Loss { None, Head, Records };  // what the backup lost: nothing, its head's word, records

struct Damage {
  const char* what;
  std::function<void(std::string& bytes, std::size_t slot)> apply;
  Loss loss;
};

const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      {"a sound backup", [](std::string&, std::size_t) {}, Loss::None},
      {"record length 0", [](std::string& b, std::size_t) { testing::SetHeadRecordLength(b, 0); },
       Loss::Head},
      {"record length 200", [](std::string& b, std::size_t) { testing::SetHeadRecordLength(b, 200); },
       Loss::Head},
      {"record length 65535 (ff ff 00 00)",
       [](std::string& b, std::size_t) { testing::SetHeadRecordLength(b, 65535); }, Loss::Head},
      {"cut inside a record",
       [](std::string& b, std::size_t slot) { b.resize(b.size() / 2 / slot * slot + slot / 2); },
       Loss::Records},
  };
  return damages;
}

struct Beside {
  const char* what;
  // Leaves the data file beside the backup; `data` holds its sound bytes.
  std::function<void(const std::string& path, std::string data)> arrange;
};

const std::vector<Beside>& BesideStates() {
  static const std::vector<Beside> states = {
      {"no data file", [](const std::string&, std::string) {}},
      {"an unfinished copy",
       [](const std::string& path, std::string data) {
         data[offsetof(foundation::IsamDataHeader, updateMarker)] = foundation::kIsamMarkerRebuilding;
         plat::testkit::WriteFileBytes(path, data);
       }},
      {"an empty data file",
       [](const std::string& path, std::string) { plat::testkit::WriteFileBytes(path, ""); }},
      {"a data file of 10 bytes",
       [](const std::string& path, std::string data) {
         plat::testkit::WriteFileBytes(path, data.substr(0, 10));
       }},
  };
  return states;
}

TEST_F(DamagedBackupTest, EveryWholeRecordComesBackAndTheBackupIsKept) {
  for (const MasterKind& kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    const std::vector<std::string> before = testing::Filled(kind);
    const auto names = foundation::IsamSetFileNames(kind.setName());
    const std::string sound = plat::testkit::ReadFileBytes(names.data);
    foundation::IsamDataHeader header;
    std::memcpy(&header, sound.data(), sizeof header);
    const auto slot = static_cast<std::size_t>(header.recordLength);
    ASSERT_NE(header.recordLength, 200);
    const std::size_t slotsPerRecord = SlotsPerRecord(sound, slot, before.size());
    ASSERT_GT(slotsPerRecord, 0u);
    const std::string aside = foundation::IsamForceExtension(names.data, "E01");
    for (const Damage& damage : Damages()) {
      for (const Beside& beside : BesideStates()) {
        SCOPED_TRACE(std::string(damage.what) + " beside " + beside.what);
        foundation::IsamDeleteFileSet(kind.setName());
        (void)plat::RemoveFile(aside);  // not there in every case
        std::string damaged = sound;
        damage.apply(damaged, slot);
        const std::size_t whole = damaged.size() / slot - 1;
        plat::testkit::WriteFileBytes(names.backup, damaged);
        beside.arrange(names.data, sound);

        std::vector<std::string> restored;
        {
          plat::ModalScript boxes(kAnswerEveryBox);
          restored = Contents(kind);
          bool told = false;
          for (const auto& m : boxes.messages()) {
            told = told || (m.text.find("wiederhergestellt wurden " + std::to_string(whole) + ".") !=
                                std::string::npos &&
                            m.text.find(aside) != std::string::npos);
          }
          EXPECT_EQ(told, damage.loss != Loss::None)
              << (boxes.messages().empty() ? "" : boxes.messages().back().text);
        }
        if (damage.loss == Loss::Records) {
          // Every record whose slots lie whole in the cut backup is back.
          EXPECT_EQ(restored.size(), whole / slotsPerRecord);
          for (const auto& record : restored)
            EXPECT_NE(std::find(before.begin(), before.end(), record), before.end()) << record;
        } else {
          EXPECT_EQ(restored, before);
        }
        EXPECT_FALSE(plat::FileExists(names.backup));
        // A damaged backup is kept, never used again as a backup.
        EXPECT_EQ(plat::FileExists(aside), damage.loss != Loss::None);
        if (damage.loss != Loss::None && plat::FileExists(aside)) {
          EXPECT_EQ(plat::testkit::ReadFileBytes(aside), damaged);
        }

        plat::ModalScript again(kAnswerEveryBox);
        EXPECT_EQ(Contents(kind), restored);
        EXPECT_TRUE(again.messages().empty());
      }
    }
  }
}

// A data file marked changed and cut short beside a backup that is damaged
// as well: the repair brings back every record whole in either copy, tells
// how many whole records each held, and keeps both as they were.
TEST_F(DamagedBackupTest, BesideADamagedDataFileEveryRecordWholeInEitherCopyComesBack) {
  struct Case {
    const char* what;
    std::size_t dataPercent;    // of the slots, the data file then cut inside the next record
    std::size_t backupPercent;  // likewise; 0: the backup's head is cut
  };
  const std::vector<Case> cases = {
      {"data file 80 %, backup 50 %", 80, 50},
      {"data file 50 %, backup 80 %", 50, 80},
      {"data file 80 %, the backup's head cut", 80, 0},
  };
  const auto cutInside = [](std::string bytes, std::size_t slot, std::size_t percent) {
    const std::size_t slots = bytes.size() / slot - 1;
    bytes.resize(percent == 0 ? 10 : (1 + slots * percent / 100) * slot + slot / 3);
    return bytes;
  };
  for (const MasterKind& kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    const std::vector<std::string> before = testing::Filled(kind);
    const auto names = foundation::IsamSetFileNames(kind.setName());
    const std::string sound = plat::testkit::ReadFileBytes(names.data);
    foundation::IsamDataHeader header;
    std::memcpy(&header, sound.data(), sizeof header);
    const auto slot = static_cast<std::size_t>(header.recordLength);
    const std::size_t slotsPerRecord = SlotsPerRecord(sound, slot, before.size());
    ASSERT_GT(slotsPerRecord, 0u);
    const std::vector<std::string> asides = {foundation::IsamForceExtension(names.data, "E01"),
                                             foundation::IsamForceExtension(names.data, "E02")};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      foundation::IsamDeleteFileSet(kind.setName());
      for (const auto& aside : asides) {
        (void)plat::RemoveFile(aside);  // not there in every case
      }
      std::string data = sound;
      data[offsetof(foundation::IsamDataHeader, updateMarker)] = foundation::kIsamMarkerChanging;
      data = cutInside(data, slot, c.dataPercent);
      const std::string backup = cutInside(sound, slot, c.backupPercent);
      plat::testkit::WriteFileBytes(names.data, data);
      plat::testkit::WriteFileBytes(names.backup, backup);
      const auto wholeIn = [slot](const std::string& bytes) {
        return std::max<std::size_t>(bytes.size() / slot, 1) - 1;
      };
      const std::size_t wholeInEither = std::max(wholeIn(data), wholeIn(backup));

      std::vector<std::string> restored;
      {
        plat::ModalScript boxes(kAnswerEveryBox);
        restored = Contents(kind);
        std::string told;
        for (const auto& m : boxes.messages()) told += m.text + "\n";
        for (const std::size_t whole : {wholeIn(data), wholeIn(backup)})
          EXPECT_NE(told.find("(" + std::to_string(whole) + " ganze S"), std::string::npos) << told;
        for (const auto& aside : asides) EXPECT_NE(told.find(aside), std::string::npos) << told;
      }
      EXPECT_EQ(restored.size(), wholeInEither / slotsPerRecord);
      for (const auto& record : restored)
        EXPECT_NE(std::find(before.begin(), before.end(), record), before.end()) << record;
      // Both copies are kept as they were, none of them as the backup.
      EXPECT_FALSE(plat::FileExists(names.backup));
      std::vector<std::string> kept;
      for (const auto& aside : asides)
        if (plat::FileExists(aside)) kept.push_back(plat::testkit::ReadFileBytes(aside));
      std::sort(kept.begin(), kept.end());
      std::vector<std::string> originals = {data, backup};
      std::sort(originals.begin(), originals.end());
      EXPECT_EQ(kept, originals);

      plat::ModalScript again(kAnswerEveryBox);
      EXPECT_EQ(Contents(kind), restored);
      EXPECT_TRUE(again.messages().empty());
    }
  }
}

}  // namespace
}  // namespace masterdata
