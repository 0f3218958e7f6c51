#pragma once
// A small DM installation for the conversion run: articles and addresses as
// file sets a station made through the engine, an Angebotsspiegel pair, the
// questions answered by a script, and snapshots of every file below it.

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "euroconv/convutil.h"
#include "euroconv/driver.h"
#include "euroconv/journal.h"
#include "euroconv/recordconv.h"
#include "euroconv/staging.h"
#include "euroconv/tests/convfixture.h"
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

namespace euroconv::testing {

using Tree = std::map<std::string, std::string>;

// Every file below the directory with its bytes.
inline void Snapshot(const std::string& dir, const std::string& prefix, Tree& tree) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    ::lstat((dir + name).c_str(), &st);
    if (S_ISDIR(st.st_mode))
      Snapshot(dir + name + "/", prefix + name + "/", tree);
    else
      tree[prefix + name] = plat::testkit::ReadFileBytes(dir + name);
  }
  ::closedir(d);
}

// Whether a file is a set's network file, whose bytes every open of the
// set through the engine rewrites (the stations' rows), as the program's.
inline bool IsNetworkFile(const std::string& name) {
  return name.size() > 4 &&
         (name.compare(name.size() - 4, 4, ".DIA") == 0 || name.compare(name.size() - 4, 4, ".dia") == 0);
}

// The names of the files that differ between two snapshots (a network
// file's bytes not counted); empty when none does.
inline std::string Differences(const Tree& now, const Tree& was) {
  std::string out;
  for (const auto& [name, bytes] : now) {
    const auto it = was.find(name);
    if (it == was.end())
      out += " +" + name;
    else if (it->second != bytes && !IsNetworkFile(name))
      out += " ~" + name;
  }
  for (const auto& [name, bytes] : was)
    if (!now.count(name)) out += " -" + name;
  return out;
}

// A child process that takes something (a lock, a claim) and holds it until
// the gate opens; returns once it holds it.
inline pid_t HoldInChild(plat::testkit::Gate& gate, const std::function<bool(plat::File&)>& take) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = plat::testkit::ForkChild([&] {
    plat::File file;
    if (!take(file)) return 1;
    ::close(ready[0]);
    (void)!::write(ready[1], "x", 1);
    gate.wait();
    return 0;
  });
  ::close(ready[1]);
  char c;
  (void)!::read(ready[0], &c, 1);
  ::close(ready[0]);
  return child;
}

class DriverTest : public ConversionTest {
 protected:
  void SetUp() override {
    ConversionTest::SetUp();
    foundation::testing::ResetNetworkStart();
    ASSERT_TRUE(install.build()) << install.error();
    foundation::LoadPathConfig();
    foundation::LoadFlags();
    plat::testkit::WriteFileBytes(root.path() + "usernr.log", std::string(8, '\0'));
    auto& hooks = conversionState().hooks;
    hooks.confirmStations = [this] {
      ++stationDialogs;
      return stationAnswer;
    };
    hooks.showInfo = [this](const ShortStr& text) { infos.push_back(text); };
    hooks.freeBytes = [this](const std::string&) { return freeSpace; };
    PutData();
  }
  void TearDown() override {
    foundation::testing::ResetNetworkStart();
    ConversionTest::TearDown();
  }

  std::string Master(const std::string& name) const { return install.directory(1) + name; }
  std::string Address(const std::string& name) const { return install.directory(2) + name; }

  // Articles (converted) and addresses (copied), both file sets as a station
  // makes them through the engine, and an Angebotsspiegel pair.
  void PutData() {
    ASSERT_EQ(MakeArticleSet(2), 0);
    ASSERT_EQ(MakeAddressSet(), 0);
    dmArticles = plat::testkit::ReadFileBytes(plat::ResolvePath(Master("material.dat")));
    dmArticleIndex = plat::testkit::ReadFileBytes(plat::ResolvePath(Master("material.ix")));
    dmAddresses = plat::testkit::ReadFileBytes(plat::ResolvePath(Address("adress1.dat")));
    dmAddressIndex = plat::testkit::ReadFileBytes(plat::ResolvePath(Address("adress1.ix")));
    ::mkdir((root.path() + "torvelin").c_str(), 0755);
    std::vector<uint8_t> offers(280 * 2, 0);
    const int32_t offerLength = 280;
    std::memcpy(offers.data() + 12, &offerLength, 4);
    PutReal(offers, 280 + 49, "10");
    plat::testkit::WriteFileBytes(root.path() + "torvelin/Spiegel.DA",
                                  std::string(offers.begin(), offers.end()));
    plat::testkit::WriteFileBytes(root.path() + "torvelin/Spiegel.DI", "offer index");
  }

  Tree Now() const {
    Tree tree;
    Snapshot(root.path(), "", tree);
    return tree;
  }
  std::string FlagLine() const {
    const std::string flags = plat::testkit::ReadFileBytes(root.path() + "flag.dat");
    return flags.substr(0, flags.find_first_of("\r\n"));
  }
  void ExpectConverted() const {
    EXPECT_EQ(FlagLine().size() >= 54 ? FlagLine()[53] : ' ', '1');
    const std::string articles = plat::testkit::ReadFileBytes(plat::ResolvePath(Master("material.eat")));
    ASSERT_EQ(articles.size(), dmArticles.size());
    EXPECT_EQ(RealText(std::vector<uint8_t>(articles.begin(), articles.end()), 172 + 127), "51.13");
    EXPECT_EQ(plat::testkit::ReadFileBytes(plat::ResolvePath(Master("material.eix"))), dmArticleIndex);
    EXPECT_EQ(plat::testkit::ReadFileBytes(plat::ResolvePath(Address("adress1.eat"))), dmAddresses);
    EXPECT_EQ(plat::testkit::ReadFileBytes(plat::ResolvePath(Address("adress1.eix"))), dmAddressIndex);
    EXPECT_EQ(plat::testkit::ReadFileBytes(root.path() + "torvelin/Spiegel.eix"), "offer index");
    for (const auto& gone : {Master("material.dat"), Master("material.ix"), Address("adress1.dat"),
                             root.path() + "torvelin/Spiegel.DA", root.path() + "torvelin/Spiegel.DI",
                             Master("lohn.dat"), foundation::EuroJournalPath()})
      EXPECT_FALSE(plat::FileExists(plat::ResolvePath(gone))) << gone;
    EXPECT_FALSE(plat::FileExists(JournalCopyPath(foundation::EuroJournalPath())));
    EXPECT_TRUE(plat::FileExists(Master("lohn.eat")));
    for (const auto& [name, bytes] : Now()) EXPECT_FALSE(name.find(".euro-neu") != std::string::npos) << name;
  }

  // An article of kind 1 with its price at 127.
  // An article of kind 1 with its price at 127 and, where given, its number
  // in the record's key (the last of its chain).
  static std::vector<uint8_t> Article(const std::string& price, const std::string& number = {}) {
    std::vector<uint8_t> record(172, 0);
    record[27] = 1;
    PutReal(record, 127, price);
    if (!number.empty()) {
      record[4] = static_cast<uint8_t>(number.size());
      std::memcpy(record.data() + 5, number.data(), number.size());
      const int32_t noLink = -1;
      std::memcpy(record.data() + 23, &noLink, 4);
    }
    return record;
  }
  // A durable station with a number of its own from the station log, DM or
  // euro names, run to its end: its exit code.
  int Station(const std::function<int()>& body, bool euro = false) const {
    return plat::testkit::WaitChild(foundation::isamtest::StartLoggedStation(
        root.path() + foundation::kStationLogName, body, true, euro));
  }
  // The articles as a station makes them through the engine: ART1 .. ARTn
  // at 100, 200, ... DM. 0 when made.
  int MakeArticleSet(int count = 30) const {
    using namespace foundation;
    for (const char* ext : {".dat", ".ix", ".dia"})
      ::remove(plat::ResolvePath(Master("material") + ext).c_str());
    return Station([&] {
      IsamKeyTable keys{};
      keys[0] = {18, 0};
      IsamFileBlock* fb = nullptr;
      IsamCreateAndOpen(fb, Master("material"), 172, 1, keys);
      IsamLockFile(fb);
      for (int i = 1; i <= count; ++i) {
        IsamRef ref = 0;
        const std::vector<uint8_t> record = Article(std::to_string(100 * i), "ART" + std::to_string(i));
        IsamAddRecord(fb, ref, record.data(), record.size());
        IsamAddKey(fb, 1, ref, "ART" + std::to_string(i));
      }
      IsamUnlockFile(fb);
      IsamCloseFile(fb);
      return IsamOK() ? 0 : 1;
    });
  }
  // One address, MEIER, in the address set as a station makes it.
  int MakeAddressSet() const {
    using namespace foundation;
    return Station([&] {
      IsamKeyTable keys{};
      keys[0] = {18, 0};
      IsamFileBlock* fb = nullptr;
      IsamCreateAndOpen(fb, Address("adress1"), 316, 1, keys);
      IsamLockFile(fb);
      std::vector<uint8_t> record(316, 0);
      record[27] = 1;
      IsamRef ref = 0;
      IsamAddRecord(fb, ref, record.data(), record.size());
      IsamAddKey(fb, 1, ref, "MEIER");
      IsamUnlockFile(fb);
      IsamCloseFile(fb);
      return IsamOK() ? 0 : 1;
    });
  }
  // A run in a child killed at its `step`-th step that changes a file: the
  // child's end (0 when the run came to its end first).
  static int RunKilledAt(int step) {
    return plat::testkit::WaitChild(plat::testkit::ForkChild([&] {
      int n = 0;
      conversionState().hooks.ioStep = [&] {
        if (++n == step) ::kill(::getpid(), SIGKILL);
      };
      RunEuroConversion();
      return 0;
    }));
  }
  // Every key of key 1 of an open article set in order, with the bytes of
  // the record it names; the walk ends at the last key (the status tells
  // whether it ended there).
  static std::vector<std::pair<std::string, std::vector<uint8_t>>> ArticlesByKey(
      foundation::IsamFileBlock* fb) {
    using namespace foundation;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> found;
    std::vector<uint8_t> record(172);
    for (;;) {
      IsamRef ref = 0;
      ShortStr key;
      isam::NextKey(fb, 1, ref, key);
      if (!IsamOK()) break;
      isam::GetRecord(fb, ref, record.data(), record.size());
      if (!IsamOK()) break;
      found.emplace_back(key, record);
    }
    return found;
  }
  // What key 1 of the articles finds in euro state, each number with its
  // price (the flags loaded again); empty when the set does not open.
  std::map<std::string, std::string> EuroArticles() const {
    using namespace foundation;
    std::map<std::string, std::string> found;
    LoadFlags();
    const bool own = !isam::EngineStarted();
    if (own) isam::StartEngine(isam::kNoLockMethod, kIsamDefaultPageBuffers);
    if (IsamFileBlock* fb = isam::OpenSet(Master("material"))) {
      for (const auto& [key, record] : ArticlesByKey(fb)) found[key] = RealText(record, 127);
      isam::CloseSet(fb);
    }
    if (own) isam::StopEngine();
    return found;
  }
  // This process as eurovak runs: a station number of its own from the
  // station log, the engine started with region locks.
  void StartAsProgram() const {
    using namespace foundation;
    ResetStationState();
    TakeStationNumber(root.path() + kStationLogName);
    ASSERT_TRUE(IsamOK()) << IsamError();
    isamSettings().timing = {1, 12, 48};
    ASSERT_EQ(isam::StartEngine(isam::kRegionLocks, kIsamDefaultPageBuffers), kIsamDefaultPageBuffers);
  }
  void EndAsProgram() const {
    foundation::isam::StopEngine();
    foundation::FreeStationNumber();
  }
  // Back to a state taken with Now(): every file as it was, no other.
  void PutBack(const Tree& tree) const {
    for (const auto& [name, bytes] : Now()) ::remove((root.path() + name).c_str());
    for (const auto& [name, bytes] : tree) plat::testkit::WriteFileBytes(root.path() + name, bytes);
    foundation::LoadFlags();
  }

  plat::testkit::TempDir root;
  plat::testkit::ScopedCurrentDirectory cwd{root.path()};
  foundation::InstallationBuilder install{root.path()};
  std::string dmArticles, dmArticleIndex, dmAddresses, dmAddressIndex;
  std::optional<uint64_t> freeSpace = uint64_t{1} << 40;
  bool stationAnswer = true;
  int stationDialogs = 0;
  std::vector<ShortStr> infos;
};

}  // namespace euroconv::testing
