// The conversion run on a small installation: converted and committed whole,
// or, after any failure or a kill at any step, left byte for byte as it was
// or finished at the next start.
#include "euroconv/driver.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "euroconv/convutil.h"
#include "euroconv/recordconv.h"
#include "euroconv/staging.h"
#include "euroconv/tests/convfixture.h"
#include "euroconv/tests/driverfixture.h"
#include "foundation/eurojournal.h"
#include "foundation/installation.h"
#include "foundation/isam.h"
#include "foundation/isamdurable.h"
#include "foundation/isamretry.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "foundation/tests/isamstations.h"
#include "foundation/tests/networkfixture.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"

namespace euroconv {
namespace {

using testing::DriverTest;
using testing::HoldInChild;
using testing::PutReal;
using testing::RealText;
using testing::Tree;

TEST_F(DriverTest, ARunConvertsCopiesAndCommitsTheWholeInstallation) {
  RunEuroConversion();

  ExpectConverted();
  EXPECT_EQ(infos.back(), "Trelmoskar auf EURO umgestellt!");
  EXPECT_TRUE(LogHas("Artikel umgestellt!"));
  EXPECT_TRUE(LogHas("TRELMOSKAR wurde auf EURO umgestellt!"));
  EXPECT_EQ(log.front(), "Umstellungsprotokoll DM --> EURO");
  EXPECT_EQ(stationDialogs, 0);
}

TEST_F(DriverTest, TheInvoiceBookIsHeldFromBeforeTheFileListToTheEnd) {
  int held = 0;
  bool heldWhileConverting = false;
  conversionState().hooks.holdInvoiceBook = [&] {
    ++held;
    return std::shared_ptr<void>(&held, [&](void*) { held = -1; });
  };
  conversionState().hooks.ioStep = [&] { heldWhileConverting = heldWhileConverting || held == 1; };
  RunEuroConversion();
  EXPECT_TRUE(heldWhileConverting);
  EXPECT_EQ(held, -1);
  ExpectConverted();
  const Tree now = Now();
  conversionState().hooks.holdInvoiceBook = [] { return std::shared_ptr<void>(); };  // not available
  RunEuroConversion();
  EXPECT_NE(questions.back().find("Wechselkurs"), std::string::npos);  // ended before the file list
  EXPECT_EQ(testing::Differences(Now(), now), "");
}

TEST_F(DriverTest, AnOldFileChangedAfterItsConversionFailsTheRun) {
  const Tree before = Now();
  bool touched = false;
  conversionState().hooks.ioStep = [&] {
    if (touched || conversionState().staged.empty()) return;
    touched = true;
    // Another program writes the article file after it was converted.
    const std::string path = plat::ResolvePath(Master("material.dat"));
    const std::string bytes = plat::testkit::ReadFileBytes(path);
    plat::testkit::WriteFileBytes(path, bytes + std::string(172, '\0'));
  };
  RunEuroConversion();
  EXPECT_TRUE(touched);
  EXPECT_TRUE(LogHas("material.DAT\" wurde w\x84hrend der Umstellung ge\x84ndert"));
  Tree after = Now();
  const std::string key = plat::ResolvePath(Master("material.dat")).substr(root.path().size());
  after[key].resize(before.at(key).size());
  EXPECT_EQ(testing::Differences(after, before), "");
  EXPECT_FALSE(foundation::EuroConversionPending());
}

TEST_F(DriverTest, AFailedAreaLeavesEveryFileAsItWas) {
  plat::testkit::WriteFileBytes(Master("gemein.dat"), "12\r\nkeine Zahl\r\n");
  const Tree before = Now();
  RunEuroConversion();
  EXPECT_EQ(testing::Differences(Now(), before), "");
  EXPECT_TRUE(LogHas("!!! Konnte Parameter-Gemeinkosten nicht umstellen!"));
  EXPECT_EQ(infos.back(), "Beheben Sie die Fehler (siehe Protokoll) und starten Sie die Umstellung erneut!");
}

TEST_F(DriverTest, FreeSpaceEqualToTheNeedIsTooLittle) {
  const Tree before = Now();
  const ConversionFileList list = BuildFileList(ConversionPaths::FromConfig());
  int64_t needed = 1000000;
  for (const auto& e : list) needed += e.oldSize;
  freeSpace = static_cast<uint64_t>(needed);
  answers = {true, true, true, true, false, false};  // four questions, the list, then No to the space
  RunEuroConversion();
  EXPECT_NE(questions.back().find("Es ist nicht ausreichend Platz auf Laufwerk \"/"), std::string::npos);
  EXPECT_NE(questions.back().find("mindestens " + std::to_string(needed / 1024) + " Kb!"), std::string::npos);
  EXPECT_EQ(testing::Differences(Now(), before), "");
  freeSpace = static_cast<uint64_t>(needed) + 1;
  EXPECT_TRUE(CheckFreeSpace(list));
  // konf.dat with drive letters: the question names the system path's drive.
  ASSERT_TRUE(install.windowsPaths('K').build()) << install.error();
  foundation::LoadPathConfig();
  freeSpace = 0;
  answers = {false};
  EXPECT_FALSE(CheckFreeSpace(BuildFileList(ConversionPaths::FromConfig())));
  EXPECT_NE(questions.back().find("Laufwerk \"K\" vorhanden!"), std::string::npos) << questions.back();
}

TEST_F(DriverTest, TheFileListFindsNamesInAnySpellingAndMarksExistingNewFiles) {
  plat::testkit::WriteFileBytes(Master("MATERIAL.EAT"), "old euro");
  const ConversionFileList list = BuildFileList(ConversionPaths::FromConfig());
  auto find = [&](const std::string& name) -> const ConversionEntry* {
    for (const auto& e : list)
      if (e.oldName == name) return &e;
    return nullptr;
  };
  ASSERT_NE(find("material"), nullptr);
  EXPECT_TRUE(find("material")->newExists);
  EXPECT_TRUE(find("material")->converted);
  ASSERT_NE(find("spiegel.da"), nullptr);
  EXPECT_EQ(find("spiegel.da")->newName, "spiegel.eat");
  ASSERT_NE(find("spiegel.di"), nullptr);
  EXPECT_FALSE(find("spiegel.di")->converted);
  EXPECT_EQ(find("adress1")->oldSize, static_cast<int64_t>(dmAddresses.size() + dmAddressIndex.size()));
  EXPECT_EQ(find("leistung"), nullptr);
  // The run replaces the existing new file of another spelling.
  RunEuroConversion();
  EXPECT_EQ(FindFiles(install.directory(1), "material.eat"), std::vector<std::string>{"MATERIAL.EAT"});
  EXPECT_EQ(plat::testkit::ReadFileBytes(Master("MATERIAL.EAT")).size(), dmArticles.size());
}

TEST_F(DriverTest, ALiveStationAsksUntilItEndsAndAStaleByteDoesNotBlock) {
  plat::testkit::WriteFileBytes(root.path() + "usernr.log", std::string("\0\1\0\0", 4));  // stale station 2
  EXPECT_TRUE(CheckOtherStations());
  EXPECT_EQ(stationDialogs, 0);
  // Station 2 live in another process.
  plat::testkit::Gate gate;
  const std::string log = root.path() + "usernr.log";
  const pid_t child = HoldInChild(gate, [&](plat::File& f) {
    return f.open(log, plat::OpenMode::ReadWrite) && plat::TryLockRegion(f, 1, 1, plat::LockKind::Exclusive);
  });
  int shown = 0;
  conversionState().hooks.confirmStations = [&] {
    if (++shown == 2) {
      gate.open();
      plat::testkit::WaitChild(child);
    }
    return true;
  };
  EXPECT_TRUE(CheckOtherStations());
  EXPECT_EQ(shown, 2);  // OK while it still ran showed the dialog again
  stationAnswer = false;
}

// Another local user who may read the station log holds a read lock on a
// stale station's byte: no station runs, and the run is not held up.
TEST_F(DriverTest, AStrangersReadLockOnTheStationLogDoesNotStopTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user needs a process that may become one";
  const std::string log = root.path() + "usernr.log";
  plat::testkit::WriteFileBytes(log, std::string("\0\1\0\0", 4));  // stale station 2
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
  plat::testkit::Gate gate;
  const pid_t stranger = HoldInChild(gate, [&](plat::File& f) {
    constexpr uid_t kNobody = 65534;
    return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && f.open(log, plat::OpenMode::Read) &&
           plat::TryLockRegion(f, 1, 1, plat::LockKind::Shared);
  });
  int shown = 0;
  conversionState().hooks.confirmStations = [&] {
    ++shown;
    return false;
  };
  EXPECT_TRUE(CheckOtherStations());
  EXPECT_EQ(shown, 0) << "the stranger's lock was taken for a running program";
  gate.open();
  EXPECT_EQ(plat::testkit::WaitChild(stranger), 0);
}

TEST_F(DriverTest, AnOpenSetInAnotherProcessStopsTheRunBeforeAnythingIsWritten) {
  const Tree before = Now();
  plat::testkit::Gate gate;
  const std::string set = install.directory(1) + "material";
  foundation::IsamExclusiveClaim claim;
  const pid_t child = HoldInChild(gate, [&](plat::File&) { return claim.acquire(set); });
  answers = {true, true, true, true, false, true};  // no list of files; then the list of locked files
  RunEuroConversion();
  gate.open();
  EXPECT_EQ(plat::testkit::WaitChild(child), 0);
  EXPECT_EQ(infos.back(), "Bitte beheben Sie die Probleme und starten Sie das Programm erneut!");
  EXPECT_NE(std::find(printed.begin(), printed.end(), set + ".dat"), printed.end());
  EXPECT_EQ(testing::Differences(Now(), before), "");
}

TEST_F(DriverTest, SetsWrittenByTheEngineOpenInEuroModeAndFindTheirConvertedPrices) {
  using namespace foundation;
  for (const char* ext : {".dat", ".ix", ".dia"})
    ::remove(plat::ResolvePath(Master("material") + ext).c_str());
  isamSettings().stationNumber = 1;
  ASSERT_EQ(isam::StartEngine(isam::kRegionLocks, kIsamDefaultPageBuffers), kIsamDefaultPageBuffers);
  IsamKeyTable keys{};
  keys[0] = {18, 0};
  IsamFileBlock* fb = nullptr;
  IsamCreateAndOpen(fb, Master("material"), 172, 1, keys);
  ASSERT_TRUE(IsamOK()) << IsamError();
  for (int i = 1; i <= 3; ++i) {
    std::vector<uint8_t> record(172, 0);
    record[27] = 1;
    PutReal(record, 127, std::to_string(100 * i));
    IsamRef ref = 0;
    IsamLockFile(fb);
    IsamAddRecord(fb, ref, record.data(), record.size());
    IsamAddKey(fb, 1, ref, "ART" + std::to_string(i));
    IsamUnlockFile(fb);
    ASSERT_TRUE(IsamOK()) << IsamError();
  }
  IsamCloseFile(fb);
  isam::StopEngine();

  RunEuroConversion();
  EXPECT_EQ(infos.back(), "Trelmoskar auf EURO umgestellt!");
  LoadFlags();
  ASSERT_TRUE(config().options.euroMode);
  ASSERT_TRUE(isamSettings().euroNames);
  ASSERT_EQ(isam::StartEngine(isam::kRegionLocks, kIsamDefaultPageBuffers), kIsamDefaultPageBuffers);
  IsamOpenFile(fb, Master("material"));
  ASSERT_TRUE(IsamOK()) << IsamError();
  IsamRef ref = 0;
  IsamFindKey(fb, 1, ref, "ART2");
  ASSERT_TRUE(IsamOK()) << IsamError();
  std::vector<uint8_t> record(172);
  IsamGetRecord(fb, ref, record.data(), record.size());
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(RealText(record, 127), "102.26");
  IsamCloseFile(fb);
  isam::StopEngine();
  // A start in euro state checks the bookings and asks before a further run.
  answers = {false};
  EXPECT_FALSE(PrepareConversionProgram());
  EXPECT_NE(questions.back().find("Weiterer Durchlauf?"), std::string::npos);
}

TEST_F(DriverTest, AFullDiskLeavesTheInstallationAsItWas) {
  const Tree before = Now();
  const pid_t child = plat::testkit::ForkChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      200, 200
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);  // no file can grow beyond 200 bytes
    RunEuroConversion();
    return conversionState().conversionErrorFlag ? 0 : 1;
  });
  EXPECT_EQ(plat::testkit::WaitChild(child), 0);
  foundation::LoadFlags();
  EXPECT_TRUE(PrepareConversionProgram());
  EXPECT_EQ(testing::Differences(Now(), before), "");
}

TEST_F(DriverTest, AFurtherRunKeepsTheEuroFilesItDoesNotReach) {
  RunEuroConversion();
  ExpectConverted();
  const Tree converted = Now();
  // Paths changed: new DM data appear for one area only, and that area fails.
  plat::testkit::WriteFileBytes(Master("gemein.dat"), "kaputt\r\n");
  foundation::LoadFlags();
  RunEuroConversion();
  Tree after = Now();
  EXPECT_EQ(after.erase(install.directory(1).substr(root.path().size()) + "gemein.dat"), 1u);
  EXPECT_EQ(after, converted);
}

// A backup of a set taken before the conversion and copied over the
// converted set after a change of it was killed: the change's journal was
// written for the converted set, a new one, and never touches the copy.
TEST_F(DriverTest, ABackupFromBeforeTheConversionIsNeverTouchedByAJournalWrittenAfterIt) {
  using namespace foundation;
  const std::string set = Master("material");
  ASSERT_EQ(MakeArticleSet(), 0);
  const std::string backupDat = plat::testkit::ReadFileBytes(plat::ResolvePath(set + ".DAT")),
                    backupIx = plat::testkit::ReadFileBytes(plat::ResolvePath(set + ".IX"));

  RunEuroConversion();
  ASSERT_EQ(infos.back(), "Trelmoskar auf EURO umgestellt!");
  const std::string eat = plat::ResolvePath(set + ".EAT"), eix = plat::ResolvePath(set + ".EIX");
  const std::string convertedDat = plat::testkit::ReadFileBytes(eat),
                    convertedIx = plat::testkit::ReadFileBytes(eix);
  for (const int killAt : {3, 8}) {
    SCOPED_TRACE("killed at write " + std::to_string(killAt));
    plat::testkit::WriteFileBytes(eat, convertedDat);
    plat::testkit::WriteFileBytes(eix, convertedIx);
    ASSERT_EQ(Station(
                  [&] {
                    IsamFileBlock* fb = isamtest::OpenRetried(set);
                    if (!fb || !isamtest::LockForWrite(fb)) return 1;
                    isamtest::KillAtWrite(killAt);
                    for (int i = 1; i <= 10; ++i) {
                      const std::vector<uint8_t> record = Article("7");
                      isam::PutRecord(fb, i, record.data(), record.size());
                    }
                    isam::Unlock(fb);
                    return 2;
                  },
                  true),
              128 + SIGKILL);
    const std::string journal = plat::ResolvePath(set + ".EJN");
    const std::string written = plat::testkit::ReadFileBytes(journal);
    plat::testkit::WriteFileBytes(eat, backupDat);
    plat::testkit::WriteFileBytes(eix, backupIx);
    EXPECT_EQ(Station(
                  [&] {
                    IsamFileBlock* fb = isamtest::OpenRetried(set);
                    if (!fb) return 1;
                    isam::CloseSet(fb);
                    return isam::TakeSetAsideJournals().size() == 1 ? 0 : 2;
                  },
                  true),
              0)
        << "opened and told";
    EXPECT_TRUE(plat::testkit::ReadFileBytes(eat) == backupDat) << "the copy as put";
    EXPECT_TRUE(plat::testkit::ReadFileBytes(eix) == backupIx) << "its index as put";
    EXPECT_TRUE(plat::FileExists(journal + ".bad") &&
                plat::testkit::ReadFileBytes(journal + ".bad") == written)
        << "the journal kept";
    ::remove((journal + ".bad").c_str());
  }
}

// A station's change of the articles killed at one write after another,
// then the conversion as eurovak runs it (a station of its own, its engine
// started): the set is converted as the change left it whole, as before it
// or, once it was finished, as after it; its journal goes with the old set,
// and the converted set opens whole.
TEST_F(DriverTest, AChangeWhoseStationDiedIsUndoneBeforeItsSetIsConverted) {
  using namespace foundation;
  const std::string set = Master("material");
  ASSERT_EQ(MakeArticleSet(), 0);
  const Tree dm = Now();
  // New prices for five articles and a new article with its key, in one
  // change; `killAt` 0 counts its writes instead (into the file "writes").
  const auto change = [&](int killAt) {
    return Station([&] {
      IsamFileBlock* fb = isamtest::OpenRetried(set);
      if (!fb || !isamtest::LockForWrite(fb)) return 1;
      int writes = 0;
      if (killAt == 0) isamWriteHook() = [&](const std::string&) { ++writes; };
      isamtest::KillAtWrite(killAt);
      for (int i = 1; i <= 5; ++i) {
        const std::vector<uint8_t> record = Article("7");
        isam::PutRecord(fb, i, record.data(), record.size());
      }
      const std::vector<uint8_t> added = Article("55");
      const IsamRef ref = isam::AddRecord(fb, added.data(), added.size());
      isam::AddKey(fb, 1, ref, "ART99");
      isam::Unlock(fb);
      isamWriteHook() = nullptr;
      isam::CloseSet(fb);
      if (killAt == 0) plat::testkit::WriteFileBytes(Path("writes"), std::to_string(writes));
      return IsamOK() ? 0 : 1;
    });
  };
  // The converted data file (its new stamp left out) and what key 1 finds
  // in it in euro state: each key with its record's bytes. The index is
  // compared by what it holds: an undone change leaves bytes behind the
  // last item of a page, which no station reads.
  struct Converted {
    std::string dat;
    std::vector<std::string> found;
  };
  const auto convert = [&](Converted& out) {
    ASSERT_NO_FATAL_FAILURE(StartAsProgram());
    RunEuroConversion();
    EXPECT_EQ(infos.back(), "Trelmoskar auf EURO umgestellt!");
    for (const char* left : {".JNL", ".JNL.bad", ".EJN"})
      EXPECT_FALSE(plat::FileExists(set + left)) << left << " left behind";
    out.dat = plat::testkit::ReadFileBytes(plat::ResolvePath(set + ".EAT"));
    if (out.dat.size() > kIsamStampOffset + 8) out.dat.replace(kIsamStampOffset, 8, 8, '\0');
    LoadFlags();
    IsamFileBlock* fb = isam::OpenSet(set);
    EXPECT_TRUE(fb) << IsamError();
    if (fb) {
      for (const auto& [key, record] : ArticlesByKey(fb))
        out.found.push_back(key + "=" + std::string(record.begin(), record.end()));
      EXPECT_EQ(IsamError(), kIsamNoNextKey);
      isam::CloseSet(fb);
    }
    EndAsProgram();
    PutBack(dm);
  };
  Converted before, after;
  convert(before);
  ASSERT_EQ(change(0), 0);
  const int writes = std::stoi(plat::testkit::ReadFileBytes(Path("writes")));
  ASSERT_GT(writes, 3);
  convert(after);
  EXPECT_EQ(before.found.size(), 30u);
  EXPECT_EQ(after.found.size(), 31u);
  int asBefore = 0, asAfter = 0;
  for (int killAt = 1; killAt <= writes; ++killAt) {
    SCOPED_TRACE("killed at write " + std::to_string(killAt) + " of " + std::to_string(writes));
    ASSERT_EQ(change(killAt), 128 + SIGKILL);
    Converted now;
    convert(now);
    const bool isBefore = now.dat == before.dat && now.found == before.found;
    const bool isAfter = now.dat == after.dat && now.found == after.found;
    EXPECT_TRUE(isBefore || isAfter) << "a mix of both, " << now.found.size() << " keys";
    asBefore += isBefore;
    asAfter += isAfter;
  }
  EXPECT_GT(asBefore, 0);
  EXPECT_GT(asAfter, 0);
}

// A station that opened the articles after the access check (no station
// had them open, so no claim held them) is changing them when their turn
// comes: the run stops before anything is converted and names the set; once
// the station is done, the next run converts its change.
TEST_F(DriverTest, AChangeOfAStationStillAliveStopsTheRunAndNamesItsSet) {
  using namespace foundation;
  const std::string set = Master("material");
  ASSERT_EQ(MakeArticleSet(), 0);
  ::remove(plat::ResolvePath(set + ".DIA").c_str());
  ASSERT_NO_FATAL_FAILURE(StartAsProgram());
  plat::testkit::Gate gate;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t station = -1;
  const auto start = [&] {
    station = isamtest::StartLoggedStation(root.path() + kStationLogName, [&] {
      IsamFileBlock* fb = isamtest::OpenRetried(set);
      if (!fb || !isamtest::LockForWrite(fb)) return 1;
      int writes = 0;
      // Halfway through the change: its journal under way, its marker set.
      isamWriteHook() = [&](const std::string&) {
        if (++writes != 10) return;
        (void)!::write(ready[1], "x", 1);
        gate.wait();
      };
      for (int i = 1; i <= 5; ++i) {
        const std::vector<uint8_t> record = Article("7");
        isam::PutRecord(fb, i, record.data(), record.size());
      }
      const std::vector<uint8_t> added = Article("55");
      isam::AddKey(fb, 1, isam::AddRecord(fb, added.data(), added.size()), "ART99");
      isam::Unlock(fb);
      isam::CloseSet(fb);
      return IsamOK() ? 0 : 2;
    });
    char c = 0;
    (void)!::read(ready[0], &c, 1);
  };
  auto& ask = conversionState().hooks.askYesNo;
  ask = [&, scripted = ask](const ShortStr& text) {
    if (station < 0 && text.find("wird jetzt auf EURO umgestellt") != std::string::npos) start();
    return scripted(text);
  };
  RunEuroConversion();
  ::close(ready[0]);
  ::close(ready[1]);
  const ShortStr named = "Die Datei \"" + set + ".dat\" wird noch an einem anderen Arbeitsplatz ge\x84ndert!";
  EXPECT_EQ(infos.back().substr(0, named.size()), named);
  EXPECT_TRUE(LogHas("!!! " + named));
  for (const auto& [name, bytes] : Now())
    EXPECT_TRUE(name.find(".euro-neu") == std::string::npos && name.find(".eat") == std::string::npos &&
                name.find(".EAT") == std::string::npos)
        << name << " written";
  gate.open();
  EXPECT_EQ(plat::testkit::WaitChild(station), 0);

  RunEuroConversion();
  EXPECT_EQ(infos.back(), "Trelmoskar auf EURO umgestellt!");
  LoadFlags();
  IsamFileBlock* fb = isam::OpenSet(set);
  ASSERT_TRUE(fb) << IsamError();
  EXPECT_EQ(isam::UsedKeys(fb, 1), 31);
  isam::CloseSet(fb);
  EndAsProgram();
}

// A child converts and is killed at its n-th step that changes a file; the
// next start finishes or discards what it left.
TEST_F(DriverTest, AKillAtAnyStepLeavesTheInstallationAsItWasOrWhollyConverted) {
  const Tree before = Now();
  int rolledForward = 0, restored = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE(step);
    const int result = RunKilledAt(step);
    if (result == 0) {
      ExpectConverted();
      break;
    }
    ASSERT_EQ(result, 128 + SIGKILL);
    infos.clear();
    foundation::LoadFlags();
    // Committed: the journal written (or, at the very end, only its copy
    // left); the flag says euro only after every new file is in place.
    const bool committed = foundation::EuroConversionPending() ||
                           (plat::FileExists(JournalCopyPath(foundation::EuroJournalPath())) &&
                            FlagLine().size() >= 54 && FlagLine()[53] == '1');
    EXPECT_TRUE(PrepareConversionProgram());
    if (committed) {
      ++rolledForward;
      ExpectConverted();
    } else {
      ++restored;
      EXPECT_EQ(testing::Differences(Now(), before), "");
    }
    PutBack(before);  // the DM installation for the next step
    ASSERT_LT(step, 200);
  }
  EXPECT_GT(rolledForward, 3);
  EXPECT_GT(restored, 3);
}

}  // namespace
}  // namespace euroconv
