// Damaged and unusual DM installations, one damage each: every run ends in
// a whole euro installation or leaves the whole DM one, and says which.
#include <fstream>

#include "euroconv/tests/driverfixture.h"
#include "foundation/pathslots.h"
#include "platform/testsupport/harness.h"

namespace euroconv {
namespace {

using testing::DriverTest;
using testing::Tree;

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

void Resize(const std::string& path, std::size_t size) {
  std::string bytes = plat::testkit::ReadFileBytes(path);
  bytes.resize(size);
  plat::testkit::WriteFileBytes(path, bytes);
}

void PutLong(const std::string& path, std::size_t at, int32_t value) {
  std::string bytes = plat::testkit::ReadFileBytes(path);
  std::memcpy(bytes.data() + at, &value, 4);
  plat::testkit::WriteFileBytes(path, bytes);
}

// A folder of the path table that holds files to convert and cannot be
// reached: nothing is written, the folder is named.
TEST_F(DriverTest, AnUnreachableFolderOfThePathTableStopsTheRunBeforeAnythingIsWritten) {
  for (const int slot : {1, 2, 10}) {
    SCOPED_TRACE(slot);
    const std::string dir = install.directory(slot);
    const std::string away = dir.substr(0, dir.size() - 1) + ".weg";
    ASSERT_EQ(::rename(dir.c_str(), away.c_str()), 0);
    const Tree before = Now();
    infos.clear();
    RunEuroConversion();
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back(), "Der Ordner \"" + foundation::config().pathTable[static_cast<std::size_t>(slot)] +
                                "\" ist nicht erreichbar!\rBitte pr\x81" +
                                "fen Sie die Pfade und Laufwerke und starten Sie die Umstellung erneut!");
    EXPECT_EQ(testing::Differences(Now(), before), "");
    EXPECT_FALSE(foundation::EuroConversionPending());
    ASSERT_EQ(::rename(away.c_str(), dir.c_str()), 0);
  }
  RunEuroConversion();  // every folder back: converted
  ExpectConverted();
}

// A reorganisation killed in DM left the backup holding every record beside
// a missing, empty or short data file: the set is restored from it as the
// program restores it, the user told, and converted whole.
TEST_F(DriverTest, AnInterruptedReorganisationsBackupIsRestoredBeforeItsSetIsConverted) {
  ASSERT_EQ(MakeArticleSet(30), 0);
  const std::string set = Master("material");
  const Tree dm = Now();
  struct Case {
    const char* what;
    std::function<void(const std::string& data)> leave;
  };
  const std::vector<Case> cases = {
      {"missing", [](const std::string& data) { ::remove(data.c_str()); }},
      {"empty", [](const std::string& data) { Resize(data, 0); }},
      {"short", [](const std::string& data) { Resize(data, 172 * 3 + 50); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = plat::ResolvePath(set + ".DAT");
    plat::testkit::WriteFileBytes(set + ".SAV", plat::testkit::ReadFileBytes(data));
    c.leave(data);
    for (const auto& [name, bytes] : Now())
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".JNL") == 0)
        ::remove((root.path() + name).c_str());
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    infos.clear();
    RunEuroConversion();
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back(), "Trelmoskar auf EURO umgestellt!");
    EXPECT_FALSE(script.messages().empty()) << "the user is told of the restore";
    EXPECT_FALSE(plat::FileExists(plat::ResolvePath(set + ".SAV")));
    const auto articles = EuroArticles();
    EXPECT_EQ(articles.size(), 30u);
    EXPECT_EQ(articles.count("ART30") ? articles.at("ART30") : "", "1533.88");
    PutBack(dm);
  }
}

// A set that the program would not use as it stands is repaired by the
// master file's own repair (asked and told) before it is converted; a set
// without one is refused, named, and nothing is written.
TEST_F(DriverTest, ASetTheProgramWouldRepairIsRepairedOrTheRunRefusedNamingIt) {
  using namespace foundation;
  ASSERT_EQ(Station([&] {
              IsamKeyTable keys{};
              keys[0] = {10, 0};
              IsamFileBlock* fb = nullptr;
              IsamCreateAndOpen(fb, Address("vos"), 185, 1, keys);
              IsamCloseFile(fb);
              return IsamOK() ? 0 : 1;
            }),
            0);
  const std::string articles = plat::ResolvePath(Master("material.DAT"));
  const std::string articleIndex = plat::ResolvePath(Master("material.IX"));
  const std::string vos = plat::ResolvePath(Address("vos.DAT"));
  const Tree dm = Now();
  enum class End { Repaired, Refused, Failed };
  struct Case {
    const char* what;
    std::function<void()> damage;
    End end;
  };
  const std::vector<Case> cases = {
      {"articles marked", [&] { PutLong(articles, 20, 1); }, End::Repaired},
      {"articles' slot count", [&] { PutLong(articles, 8, 3); }, End::Repaired},
      {"articles' key count 0", [&] { PutLong(articles, 16, 0); }, End::Repaired},
      {"articles' index cut", [&] { Resize(articleIndex, 100); }, End::Repaired},
      {"articles' index missing", [&] { ::remove(articleIndex.c_str()); }, End::Repaired},
      // The open takes the chain's head for what it says; the conversion
      // walks the chain and finds a live record on it.
      {"articles' free-chain head on a live record",
       [&] { PutLong(articles, 0, 1), PutLong(articles, 4, 1); }, End::Failed},
      {"vos marked", [&] { PutLong(vos, 20, 1); }, End::Refused},
      {"vos beside its backup", [&] { plat::testkit::WriteFileBytes(Address("vos.SAV"), "alt"); },
       End::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    const Tree damaged = Now();
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    infos.clear();
    RunEuroConversion();
    ASSERT_FALSE(infos.empty());
    switch (c.end) {
      case End::Repaired: {
        EXPECT_EQ(infos.back(), "Trelmoskar auf EURO umgestellt!");
        EXPECT_FALSE(script.messages().empty()) << "asked before the repair";
        const auto found = EuroArticles();
        EXPECT_EQ(found.size(), 2u);
        EXPECT_EQ(found.count("ART2") ? found.at("ART2") : "", "102.26");
        break;
      }
      case End::Refused:
        EXPECT_TRUE(StartsWith(infos.back(), "Die Datei \"" + Address("vos") + ".dat\"")) << infos.back();
        EXPECT_EQ(testing::Differences(Now(), damaged), "");
        break;
      case End::Failed:
        EXPECT_EQ(infos.back(),
                  "Beheben Sie die Fehler (siehe Protokoll) und starten Sie die Umstellung erneut!");
        EXPECT_TRUE(
            LogHas("material.DAT: die Kette der gel\x94schten S\x84tze ist besch\x84"
                   "digt"));
        EXPECT_EQ(testing::Differences(Now(), damaged), "");
        break;
    }
    EXPECT_FALSE(EuroConversionPending());
    PutBack(dm);
  }
}

// A run killed at each write of its commit, then the journal or a staged
// file damaged: the next start finishes the commit only from files it can
// prove, else goes back to the DM installation, which is whole then, and
// says that the run must be made again; it never locks the office out.
TEST_F(DriverTest, AnInterruptedCommitFinishesOnlyFromFilesItCanProve) {
  const Tree before = Now();
  const std::string journal = foundation::EuroJournalPath();
  // The first staging file on disk, in name order; empty when none is left.
  const auto staged = [&]() -> std::string {
    for (const auto& [name, bytes] : Now())
      if (name.find(".euro-neu") != std::string::npos && !bytes.empty()) return root.path() + name;
    return {};
  };
  struct Damage {
    const char* what;
    std::function<bool()> apply;  // false: nothing of that kind to damage
  };
  const std::vector<Damage> damages = {
      {"a target name in the journal",
       [&] {
         std::string bytes = plat::testkit::ReadFileBytes(journal);
         const auto at = bytes.find(":adress1.eat");  // the target, not its staging file
         if (at == std::string::npos) return false;
         bytes[at + 11] = 'u';
         plat::testkit::WriteFileBytes(journal, bytes);
         return true;
       }},
      {"the journal cut",
       [&] {
         Resize(journal, plat::testkit::ReadFileBytes(journal).size() / 2);
         return true;
       }},
      {"both journals damaged",
       [&] {
         for (const std::string& path : {journal, JournalCopyPath(journal)}) Resize(path, 10);
         return !staged().empty();
       }},
      {"a staged file removed",
       [&] {
         const std::string path = staged();
         return !path.empty() && ::remove(path.c_str()) == 0;
       }},
      {"a staged file cut",
       [&] {
         const std::string path = staged();
         if (path.empty()) return false;
         Resize(path, plat::testkit::ReadFileBytes(path).size() / 2);
         return true;
       }},
      {"a staged file changed",
       [&] {
         const std::string path = staged();
         if (path.empty()) return false;
         std::string bytes = plat::testkit::ReadFileBytes(path);
         bytes[bytes.size() / 2] ^= 1;
         plat::testkit::WriteFileBytes(path, bytes);
         return true;
       }},
  };
  int finished = 0, rolledBack = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE(step);
    const int result = RunKilledAt(step);
    if (result == 0) break;
    ASSERT_LT(step, 200);
    if (!foundation::EuroConversionPending()) {
      PutBack(before);
      continue;
    }
    const Tree killed = Now();
    // The flag says euro only once every new file is in place.
    if (FlagLine().size() >= 54 && FlagLine()[53] == '1') {
      for (const auto& [name, bytes] : killed) EXPECT_EQ(name.find(".euro-neu"), std::string::npos) << name;
    }
    for (const Damage& d : damages) {
      SCOPED_TRACE(d.what);
      PutBack(killed);
      if (!d.apply()) continue;
      infos.clear();
      foundation::LoadFlags();
      EXPECT_TRUE(PrepareConversionProgram());
      EXPECT_FALSE(foundation::EuroConversionPending()) << "the office locked out";
      ASSERT_FALSE(infos.empty());
      if (FlagLine().size() < 54 || FlagLine()[53] != '1') {
        ++rolledBack;
        EXPECT_NE(infos.front().find("Bitte f\x81hren Sie die Umstellung erneut durch!"), std::string::npos)
            << infos.front();
        // Every DM file as it was; where both journals were lost, new files
        // already in place may stay beside them (the next run replaces them).
        const Tree now = Now();
        for (const auto& [name, bytes] : before) {
          const auto it = now.find(name);
          EXPECT_TRUE(it != now.end() && (it->second == bytes || testing::IsNetworkFile(name))) << name;
        }
        for (const auto& [name, bytes] : now) EXPECT_EQ(name.find(".euro-neu"), std::string::npos) << name;
        if (std::string(d.what) != "both journals damaged") {
          EXPECT_EQ(testing::Differences(now, before), "");
        }
      } else {
        ++finished;
        ExpectConverted();
        EXPECT_EQ(infos.front(), "Die unterbrochene Umstellung auf EURO wurde abgeschlossen.");
      }
    }
    PutBack(before);
  }
  EXPECT_GT(finished, 0);
  EXPECT_GT(rolledBack, 0);
}

// A half-committed installation copied elsewhere (konf.dat's drive mapped to
// the copy) is finished there from its own files; the original is never
// touched by it.
TEST_F(DriverTest, AnInterruptedCommitOfACopiedInstallationFinishesTheCopyAlone) {
  ASSERT_TRUE(install.windowsPaths('K').build()) << install.error();
  foundation::LoadPathConfig();
  foundation::LoadFlags();
  const Tree before = Now();
  Tree killed;
  for (int step = 1; killed.empty(); ++step) {
    ASSERT_LT(step, 200);
    const int result = RunKilledAt(step);
    ASSERT_EQ(result, 128 + SIGKILL);
    bool renamedSome = false, stagedLeft = false;
    for (const auto& [name, bytes] : Now()) {
      stagedLeft |= name.find(".euro-neu") != std::string::npos;
      renamedSome |= name.find("material.eat") != std::string::npos;
    }
    if (foundation::EuroConversionPending() && renamedSome && stagedLeft)
      killed = Now();
    else
      PutBack(before);
  }
  plat::testkit::TempDir copy;
  const std::string original = root.path();
  for (const auto& [name, bytes] : killed) {
    std::string content = bytes;
    if (name == "win.ini") {
      const std::string from = original.substr(0, original.size() - 1),
                        to = copy.path().substr(0, copy.path().size() - 1);
      for (auto at = content.find(from); at != std::string::npos; at = content.find(from, at + to.size()))
        content.replace(at, from.size(), to);
    }
    const std::string path = copy.path() + name;
    ASSERT_TRUE(plat::CreateDirectories(path.substr(0, path.rfind('/'))));
    plat::testkit::WriteFileBytes(path, content);
  }
  {
    plat::testkit::ScopedCurrentDirectory there(copy.path());
    foundation::LoadPathConfig();
    foundation::LoadFlags();
    ASSERT_EQ(plat::ResolvePath(foundation::config().pathTable[foundation::kMasterDataDirectory])
                  .substr(0, copy.path().size()),
              copy.path());
    infos.clear();
    EXPECT_TRUE(PrepareConversionProgram());
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.front(), "Die unterbrochene Umstellung auf EURO wurde abgeschlossen.");
    EXPECT_FALSE(foundation::EuroConversionPending());
  }
  EXPECT_EQ(testing::Differences(Now(), killed), "") << "the original touched";
  // The original finished in its place ends as the copy did.
  foundation::LoadPathConfig();
  foundation::LoadFlags();
  EXPECT_TRUE(PrepareConversionProgram());
  ExpectConverted();
  Tree there;
  testing::Snapshot(copy.path(), "", there);
  Tree here = Now();
  there.erase("win.ini");
  here.erase("win.ini");
  EXPECT_EQ(testing::Differences(there, here), "");
}

}  // namespace
}  // namespace euroconv
