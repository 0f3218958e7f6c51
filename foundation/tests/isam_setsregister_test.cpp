// The register of the sets kill-safe stations hold open for writing
// (usernr.set beside the station log) tells every station which sets a
// dead one may have left damaged. A register that is itself damaged, cut,
// zeroed, missing where a station died, or not a file at all must make the
// stations check more, never less: the damaged set is refused, a whole one
// opens, and the user is told once. Two sets whose paths end alike are two
// sets. A dead station's number stops telling of an unclean end once every
// set it named was checked. Every station is a process of its own with a
// number from the station log; the one that dies is killed.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/isamdurable.h"
#include "foundation/isamretry.h"
#include "foundation/stationsets.h"
#include "foundation/stationslots.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/boxscript.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;
using isamtest::IsamTest;
using isamtest::MakeRecord;
using isamtest::TestRecord;
using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

constexpr int kRecords = 20;

// A station of this process's own making, as a program starts one.
void StartStation(const std::string& log, bool durable) {
  if (isam::EngineStarted()) isam::StopEngine();
  isamSettings() = IsamEngineSettings{};
  isamSettings().timing = {1, 12, 48};
  ResetStationState();
  isamDurable() = durable;
  RegisterKnownLayout("art", {sizeof(TestRecord), 2, [](const uint8_t* record, int keyNr) {
                                return ShortStr(isamtest::RecordKey(record, keyNr));
                              }});
  TakeStationNumber(log);
  if (IsamOK()) isam::StartEngine(isam::kRegionLocks, kIsamDefaultPageBuffers);
}

void EndStation() {
  isam::StopEngine();
  FreeStationNumber();
}

// A kill-safe station that opens the sets, changes record 1 of each and is
// killed with them open.
void DieHolding(const std::string& log, const std::vector<std::string>& sets) {
  const pid_t child = plat::testkit::ForkChild([&] {
    StartStation(log, false);
    if (!IsamOK()) return 1;
    for (const std::string& set : sets) {
      IsamFileBlock* fb = isam::OpenSet(set);
      if (!fb) return 2;
      isam::WriteLock(fb);
      isam::PutRecord(fb, 1, MakeRecord(1, 1));
      isam::Unlock(fb);
      if (!IsamOK()) return 3;
    }
    ::raise(SIGKILL);
    return 4;
  });
  ASSERT_EQ(plat::testkit::WaitChild(child), 128 + SIGKILL);
}

// What a durable station found, a process of its own: for each set opened
// through the program's opener a bit when it was refused as damaged, and
// 16 times the number of notices telling of the register.
int OpenAsStation(const std::string& log, const std::vector<std::string>& sets) {
  const pid_t child = plat::testkit::ForkChild([&] {
    plat::testkit::BoxScript boxes(plat::testkit::BoxScript::OtherMessages::Answer);
    StartStation(log, true);
    if (!IsamOK()) return 255;
    int found = 0;
    for (std::size_t i = 0; i < sets.size(); ++i) {
      IsamFileBlock* fb = nullptr;
      IsamOpenFile(fb, sets[i]);
      if (fb) {
        IsamCloseFile(fb);
      } else if (IsamError() == kIsamDamaged) {
        found |= 1 << i;
      } else {
        return 254;
      }
    }
    EndStation();
    for (const auto& box : boxes.messages())
      if (box.text.find(kStationSetsName) != std::string::npos) found += 16;
    return found;
  });
  return plat::testkit::WaitChild(child);
}

class IsamSetsRegister : public IsamTest {
 protected:
  void TearDown() override {
    isamDurable() = true;
    ResetStationState();
    IsamTest::TearDown();
  }
  void MakeSet(const std::string& name) {
    IsamFileBlock* fb = CreateOpen(name);
    for (int id = 1; id <= kRecords; ++id) AddWithKeys(fb, MakeRecord(id));
    isam::CloseSet(fb);
    ASSERT_TRUE(IsamOK()) << IsamError();
  }
  // Slot 5 keeps a deleted slot's link in its live word, all else as it
  // was: only the check after an unclean end finds it.
  static void Damage(const std::string& set) {
    std::string data = ReadFileBytes(set + ".DAT");
    data[5 * sizeof(TestRecord)] = 7;
    WriteFileBytes(set + ".DAT", data);
  }
  std::string log_ = dir_ / kStationLogName;
  std::string register_ = dir_ / kStationSetsName;
};

TEST_F(IsamSetsRegister, ADamagedRegisterChecksEverySetTheDamagedOneIsRefusedAndTheUserToldOnce) {
  struct Case {
    const char* what;
    void (*damage)(const std::string& path);
    int notices;
  };
  constexpr std::size_t kEntry = kStationSetsHeaderBytes;  // the first entry
  const Case cases[] = {
      {"a whole register", [](const std::string&) {}, 0},
      {"its entry's state byte flipped",
       [](const std::string& path) {
         std::string bytes = ReadFileBytes(path);
         bytes[kEntry + 2] ^= 1;
         WriteFileBytes(path, bytes);
       },
       1},
      {"a byte of its entry's name changed",
       [](const std::string& path) {
         std::string bytes = ReadFileBytes(path);
         bytes[kEntry + 9] ^= 0x20;
         WriteFileBytes(path, bytes);
       },
       1},
      {"cut inside its entry",
       [](const std::string& path) { WriteFileBytes(path, ReadFileBytes(path).substr(0, kEntry + 300)); }, 1},
      {"zeroed",
       [](const std::string& path) { WriteFileBytes(path, std::string(ReadFileBytes(path).size(), '\0')); },
       1},
      {"missing while the station log names the dead station",
       [](const std::string& path) { fs::remove(path); }, 1},
      {"a folder in its place",
       [](const std::string& path) {
         fs::remove(path);
         fs::create_directory(path);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
    MakeSet(Set("art"));
    MakeSet(Set("adr"));
    DieHolding(log_, {Set("art")});
    Damage(Set("art"));
    c.damage(register_);
    // The damaged set is refused at each open, the whole one opens, and the
    // register's damage is told once.
    EXPECT_EQ(OpenAsStation(log_, {Set("art"), Set("adr"), Set("art")}), 0b101 + 16 * c.notices);
    if (c.notices == 0 || fs::is_directory(register_)) continue;
    // Written whole again: the next station is told nothing, and still
    // finds the whole set whole.
    EXPECT_EQ(OpenAsStation(log_, {Set("adr"), Set("art")}), 0b10);
  }
}

// Sets in two folders whose paths end in the same 600 bytes: the check of
// the whole one does not settle the damaged one.
TEST_F(IsamSetsRegister, TwoSetsWhosePathsEndAlikeAreCheckedEachOnItsOwn) {
  const std::string tail = std::string(200, 'x') + "/" + std::string(200, 'y') + "/" + std::string(200, 'z');
  const std::string first = dir_ / ("a/" + tail), second = dir_ / ("b/" + tail);
  fs::create_directories(first);
  fs::create_directories(second);
  MakeSet(first + "/art");
  MakeSet(second + "/art");
  DieHolding(log_, {first + "/art", second + "/art"});
  Damage(first + "/art");
  EXPECT_EQ(OpenAsStation(log_, {second + "/art", first + "/art"}), 0b10);
}

// A dead station whose number no later station takes (a lower one is
// free) names a set; once a station checked that set whole, later starts
// find no unclean end there any more.
TEST_F(IsamSetsRegister, ADeadStationsMarkIsClearedOnceEverySetItNamedWasChecked) {
  MakeSet(Set("art"));
  MakeSet(Set("adr"));
  StartStation(log_, true);  // holds number 1 meanwhile
  ASSERT_TRUE(IsamOK()) << IsamError();
  DieHolding(log_, {Set("art")});
  EndStation();
  const auto deadMark = [&] { return ReadFileBytes(log_).at(1); };
  ASSERT_EQ(deadMark(), 1) << "the dead station was number 2";

  // A start that does not open its set leaves the mark.
  EXPECT_EQ(OpenAsStation(log_, {Set("adr")}), 0);
  EXPECT_EQ(deadMark(), 1);
  StartStation(log_, false);
  EXPECT_TRUE(isamSettings().checkAfterUncleanEnd);
  EndStation();

  // One that checks it clears it for every later start.
  EXPECT_EQ(OpenAsStation(log_, {Set("art")}), 0);
  StartStation(log_, false);
  EXPECT_FALSE(isamSettings().checkAfterUncleanEnd);
  EndStation();
  EXPECT_EQ(deadMark(), 0);
}

}  // namespace
}  // namespace foundation
