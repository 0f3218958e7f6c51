#include "masterdata/wordindex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/tests/killbeforewrite.h"
#include "masterdata/tests/knownkinds.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamRef;
using WordRuns = std::map<std::string, std::vector<IsamRef>>;

// Two builds of the articles' index: the second moves every run of the
// first to another place of the list.
const WordRuns kFirstBuild = {{"KUPF", {1, 2}}, {"ROHR", {1, 2, 3}}};
const WordRuns kSecondBuild = {{"ALUM", {7, 8, 9}}, {"KUPF", {4}}, {"ROHR", {4, 5}}};

bool WriteWordIndex(const WordRuns& runs) {
  WordIndexBuilder builder;
  for (const auto& [piece, refs] : runs) {
    for (IsamRef ref : refs) builder.add(piece, ref);
  }
  return builder.write(WordIndexKind::Articles);
}

// Builds again while another station has the index open (each refused
// build tells the user and changes nothing).
bool WriteWhenFree(const WordRuns& runs) {
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  while (!WriteWordIndex(runs)) {
    if (foundation::IsamError() != foundation::kIsamLockedByOther) return false;
    ::usleep(1000);
  }
  return true;
}

std::vector<IsamRef> RunOf(const WordRuns& runs, const std::string& piece) {
  const auto it = runs.find(piece);
  return it == runs.end() ? std::vector<IsamRef>{} : it->second;
}

// Which build a search of every piece shows: 1 or 2, 0 for a mix or any
// other answer, -1 when no index opens.
int BuildSeen() {
  if (!plat::FileExists(WordIndexListName(WordIndexKind::Articles)) ||
      !OpenWordIndex(WordIndexKind::Articles))
    return -1;
  bool first = true, second = true;
  for (const std::string piece : {"KUPF", "ROHR", "ALUM"}) {
    const auto hits = FindWordIndexHits(piece).hits;
    first = first && hits == RunOf(kFirstBuild, piece);
    second = second && hits == RunOf(kSecondBuild, piece);
  }
  CloseWordIndex();
  return first ? 1 : second ? 2 : 0;
}

// A station of its own in the directory.
void JoinAsStation(const std::string& dir, const std::string& station) {
  plat::TestEnvironment::install();
  for (auto& path : foundation::config().pathTable) path = dir;
  foundation::isamSettings().stationNumber = static_cast<uint16_t>(std::stoi(station));
  foundation::isamSettings().timing = {1, 12, 48};
  foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30);
}

// args: directory, station, write to die before. Writes the second build
// over the first, again while another station has the index open.
const plat::testkit::ChildRoleRegistration buildIndexDying("build-word-index-dying",
                                                           [](const std::vector<std::string>& args) {
                                                             JoinAsStation(args[0], args[1]);
                                                             testing::KillBeforeWrite(std::stoi(args[2]));
                                                             return WriteWhenFree(kSecondBuild) ? 0 : 3;
                                                           });

// args: directory, station, stop file. Searches the index over and over
// until the stop file is there: every search shows one build whole or no
// index.
const plat::testkit::ChildRoleRegistration searchIndex("search-word-index",
                                                       [](const std::vector<std::string>& args) {
                                                         JoinAsStation(args[0], args[1]);
                                                         plat::ModalScript boxes(
                                                             plat::ModalScript::OtherMessages::Answer);
                                                         int searches = 0;
                                                         while (!plat::FileExists(args[2])) {
                                                           const int seen = BuildSeen();
                                                           if (seen == 0) return 4;
                                                           searches += seen > 0 ? 1 : 0;
                                                           ::usleep(500);
                                                         }
                                                         return searches > 0 ? 0 : 5;
                                                       });

// args: directory, station, file to create once the index is open, release
// gate. Holds the index open, as a station searching it, until released;
// then searches it.
const plat::testkit::ChildRoleRegistration holdIndex(
    "hold-word-index", [](const std::vector<std::string>& args) {
      JoinAsStation(args[0], args[1]);
      if (!OpenWordIndex(WordIndexKind::Articles)) return 2;
      std::ofstream(args[2]) << "open";
      plat::testkit::WaitAtGate(args[3]);
      for (const std::string piece : {"KUPF", "ROHR", "ALUM"})
        if (FindWordIndexHits(piece).hits != RunOf(kFirstBuild, piece)) return 3;
      CloseWordIndex();
      return 0;
    });

TEST(WordIndexFolding, FoldsAndCutsIntoPieces) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"\x84rger", {"AERG", "RGER"}},  // Ärger typed in lower case
      {"Schraube", {"SCHR", "AUBE"}},
      {"a-b", {}},
      {"Rohr", {"ROHR"}},
      {"Rohre", {"ROHR", "OHRE"}},
      {"  Gro\xE1"
       "e 15mm  x ",
       {"GROS", "OSSE", "15MM"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SearchPieces(normaliseSearchWord(c.text)), c.pieces) << c.text;
  }
  EXPECT_EQ(normaliseSearchWord("\x8E\x99\x9A\xE1-x"), "AEOEUESS X");
  // Umlauts fold to two letters: more than 15 pieces are cut to 15.
  EXPECT_EQ(SearchPieces(normaliseSearchWord(std::string(20, ' ') + "ab cd ef gh ij kl mn op qr st uv wx yz "
                                                                    "ab cd ef gh"))
                .size(),
            15u);
}

class WordIndexTest : public testing::MasterFileTest {
 protected:
  void TearDown() override {
    CloseWordIndex();
    MasterFileTest::TearDown();
  }
  static void Build(const std::vector<std::pair<std::string, std::vector<IsamRef>>>& runs) {
    WordIndexBuilder builder;
    for (const auto& [piece, refs] : runs) {
      for (IsamRef ref : refs) builder.add(piece, ref);
    }
    ASSERT_TRUE(builder.write(WordIndexKind::Articles));
  }
  static std::vector<IsamRef> Range(IsamRef from, IsamRef to) {
    std::vector<IsamRef> refs;
    for (IsamRef r = from; r <= to; ++r) refs.push_back(r);
    return refs;
  }
  static WordIndexResult Search(const std::string& text) {
    EXPECT_TRUE(OpenWordIndex(WordIndexKind::Articles));
    auto result = FindWordIndexHits(text);
    CloseWordIndex();
    return result;
  }
  // Changes the stored start and count of a piece.
  static void Damage(const std::string& piece, int32_t start, int32_t count) {
    foundation::IsamFileBlock* fb = nullptr;
    foundation::IsamOpenFile(fb, WordIndexSetName(WordIndexKind::Articles));
    IsamRef ref = 0;
    foundation::IsamFindKey(fb, 1, ref, piece);
    WordIndexRecord r;
    foundation::IsamGetRecord(fb, ref, r);
    r.start = start;
    r.count = count;
    foundation::IsamLockFile(fb);
    foundation::IsamPutRecord(fb, ref, r);
    foundation::IsamUnlockFile(fb);
    foundation::IsamCloseFile(fb);
  }
};

TEST_F(WordIndexTest, ABuildKilledBeforeEachWriteLeavesTheOldIndexOrNone) {
  // A second station searches all along.
  const std::string stop = dir_ / "stop";
  const pid_t searcher = plat::testkit::SpawnChild("search-word-index", {dir_.path(), "3", stop});
  int died = 128 + SIGKILL;
  for (int n = 1; died != 0 && n < 1000; ++n) {
    const std::string round = "killed before write " + std::to_string(n);
    ASSERT_TRUE(WriteWhenFree(kFirstBuild)) << round;
    died = plat::testkit::WaitChild(
        plat::testkit::SpawnChild("build-word-index-dying", {dir_.path(), "2", std::to_string(n)}));
    ASSERT_TRUE(died == 0 || died == 128 + SIGKILL) << round << ": " << died;
    // The next station to search finds the one build or the other whole,
    // or no index; never an index that finds nothing. A build killed after
    // its list is in place (at a write that only tidies up) is whole.
    const int seen = BuildSeen();
    if (died == 0) {
      EXPECT_EQ(seen, 2) << round;
    } else {
      EXPECT_TRUE(seen == 1 || seen == 2 || seen == -1) << round << ": " << seen;
    }
    if (HasFailure()) break;
  }
  EXPECT_EQ(died, 0) << "the build never got through";
  std::ofstream(stop) << "stop";
  EXPECT_EQ(plat::testkit::WaitChild(searcher), 0);
}

TEST_F(WordIndexTest, ABuildWhileAnotherStationHasTheIndexOpenChangesNothingAndSaysSo) {
  ASSERT_TRUE(WriteWordIndex(kFirstBuild));
  const auto names = foundation::IsamSetFileNames(WordIndexSetName(WordIndexKind::Articles));
  const std::vector<std::string> files = {names.data, names.index,
                                          WordIndexListName(WordIndexKind::Articles)};
  std::vector<std::string> before;
  for (const auto& file : files) before.push_back(plat::testkit::ReadFileBytes(file));
  const std::string open = dir_ / "open";
  plat::testkit::Gate release;
  const pid_t other = plat::testkit::SpawnChild("hold-word-index", {dir_.path(), "2", open, release.token()});
  ASSERT_TRUE(plat::testkit::WaitForChildTo(other, [&] { return std::filesystem::exists(open); }))
      << "the other station ended with " << plat::testkit::WaitChild(other);
  {
    plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
    EXPECT_FALSE(WriteWordIndex(kSecondBuild));
    ASSERT_EQ(boxes.messages().size(), 1u);
    const std::string text = boxes.messages().front().text;
    EXPECT_NE(text.find("anderen Station"), std::string::npos) << text;
    EXPECT_NE(text.find("erneut"), std::string::npos) << text;
  }
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(plat::testkit::ReadFileBytes(files[i]), before[i]) << files[i];
  release.open();
  EXPECT_EQ(plat::testkit::WaitChild(other), 0);  // its searches found the first build
  // Once the other station has closed it the build goes through.
  ASSERT_TRUE(WriteWordIndex(kSecondBuild));
  EXPECT_EQ(BuildSeen(), 2);
}

// What builds that put the list in place before filling the set left when
// they died: a list beside an empty set, and the other way round. Neither
// opens as an index that finds nothing.
TEST_F(WordIndexTest, AnEmptySideOfThePairIsRefusedAsDamaged) {
  const auto set = WordIndexSetName(WordIndexKind::Articles);
  const auto list = WordIndexListName(WordIndexKind::Articles);
  for (const bool emptySet : {true, false}) {
    SCOPED_TRACE(emptySet ? "an empty set" : "an empty list");
    ASSERT_TRUE(WriteWordIndex(kFirstBuild));
    if (emptySet) {
      foundation::IsamDeleteFileSet(set);
      foundation::IsamKeyTable keys{};
      keys[0] = {18, 0};
      foundation::IsamFileBlock* fb = nullptr;
      foundation::IsamCreateAndOpen(fb, set, sizeof(WordIndexRecord), 1, keys);
      ASSERT_TRUE(foundation::IsamOK());
      foundation::IsamCloseFile(fb);
    } else {
      plat::testkit::WriteFileBytes(list, "");
    }
    try {
      EXPECT_FALSE(OpenWordIndex(WordIndexKind::Articles));
      ADD_FAILURE() << "opened";
    } catch (const foundation::EIsam& e) {
      EXPECT_NE(std::string(e.what()).find("10010"), std::string::npos) << e.what();
    }
    foundation::isamStatus().reset();
    EXPECT_FALSE(wordIndexState().open);
    // The pair is closed again: the next build replaces it.
    ASSERT_TRUE(WriteWordIndex(kSecondBuild));
    EXPECT_EQ(BuildSeen(), 2);
  }
}

TEST_F(WordIndexTest, MergesRunsAcrossBlocks) {
  Build({{"ROHR", Range(1, 40000)}, {"KUPF", {2, 15001, 20000, 39999, 50000}}, {"MESS", {7}}});
  auto result = Search("Kupf-Rohr");
  EXPECT_EQ(result.hits, (std::vector<IsamRef>{2, 15001, 20000, 39999}));
  EXPECT_FALSE(result.tooMany);
  EXPECT_TRUE(Search("Messing Kupf").hits.empty());
  EXPECT_TRUE(Search("Kupfer").hits.empty());     // KUPF and PFER
  EXPECT_TRUE(Search("Rohr Zink").hits.empty());  // a piece no key begins with
  EXPECT_FALSE(Search("a b").searched);
}

TEST_F(WordIndexTest, SearchesKeepTheirMemoryAndGiveFreshResults) {
  Build({{"ROHR", Range(1, 40000)}, {"KUPF", Range(30001, 60000)}, {"MESS", {7, 35000}}});
  ASSERT_TRUE(OpenWordIndex(WordIndexKind::Articles));
  const WordIndexResult& wide = FindWordIndexHits("Rohr Kupf");
  ASSERT_EQ(wide.hits.size(), 10000u);
  const IsamRef* hitList = wide.hits.data();
  const int32_t* blocks[] = {wordIndexState().firstBlock.data(), wordIndexState().runBlock.data()};
  const WordIndexResult& narrow = FindWordIndexHits("Mess Rohr");
  EXPECT_EQ(narrow.hits, (std::vector<IsamRef>{7, 35000}));
  EXPECT_FALSE(narrow.tooMany);
  // The second search found the hit list and both block buffers in place.
  EXPECT_EQ(narrow.hits.data(), hitList);
  EXPECT_EQ(wordIndexState().firstBlock.data(), blocks[0]);
  EXPECT_EQ(wordIndexState().runBlock.data(), blocks[1]);
  EXPECT_TRUE(FindWordIndexHits("Zink").hits.empty());
  EXPECT_TRUE(FindWordIndexHits("Zink").searched);
}

TEST_F(WordIndexTest, EveryPieceIsAppliedOverWholeRuns) {
  const auto where = [](IsamRef from, IsamRef to, auto keep) {
    std::vector<IsamRef> refs;
    for (IsamRef r = from; r <= to; ++r)
      if (keep(r)) refs.push_back(r);
    return refs;
  };
  const auto even = [](IsamRef r) { return r % 2 == 0; };
  const auto join = [](std::vector<IsamRef> a, const std::vector<IsamRef>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    std::vector<IsamRef> rohr, kupf, mess;  // mess empty: a two-piece search
    std::size_t common;
  };
  const std::vector<Case> cases = {
      {"one run of 40,000, 20,000 shared", Range(1, 40000), where(1, 40000, even), {}, 20000},
      {"the third piece narrows 20,000 to 10,000", where(2, 40000, even),
       join(where(1, 40000, even), Range(50001, 60000)),
       join(where(1, 40000, [](IsamRef r) { return r % 4 == 0; }), Range(40001, 70000)), 10000},
      {"rarest run 40,000, 8,000 hold every piece",
       Range(1, 40000),
       join(where(1, 40000, [](IsamRef r) { return r % 5 == 0; }), Range(100001, 142000)),
       {},
       8000},
      {"exactly 15,000 shared", Range(1, 40000), join(Range(1, 15000), Range(50001, 75001)), {}, 15000},
      {"15,001 shared", Range(1, 40000), join(Range(1, 15001), Range(50001, 75001)), {}, 15001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<std::string, std::vector<IsamRef>>> runs = {{"ROHR", c.rohr}, {"KUPF", c.kupf}};
    if (!c.mess.empty()) runs.emplace_back("MESS", c.mess);
    Build(runs);
    plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
    const auto result = Search(c.mess.empty() ? "Rohr Kupf" : "Rohr Kupf Mess");
    const std::size_t listed = std::min<std::size_t>(c.common, kWordIndexBlock);
    ASSERT_EQ(result.hits.size(), listed);
    for (const auto* run : {&c.rohr, &c.kupf, &c.mess}) {
      if (run->empty()) continue;
      EXPECT_TRUE(std::includes(run->begin(), run->end(), result.hits.begin(), result.hits.end()));
    }
    EXPECT_TRUE(std::is_sorted(result.hits.begin(), result.hits.end()));
    EXPECT_EQ(result.tooMany, c.common > listed);
    ASSERT_EQ(boxes.messages().size(), c.common > listed ? 1u : 0u);
    if (result.tooMany) {
      EXPECT_EQ(boxes.messages()[0].text, "Schnittmenge zu groß!");
    }
  }
}

TEST_F(WordIndexTest, ASinglePieceListsTheStartOfItsRunWithoutANotice) {
  Build({{"ROHR", Range(1, 20000)}});
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  const auto result = Search("Rohr");
  EXPECT_EQ(result.hits, Range(1, 15000));
  EXPECT_FALSE(result.tooMany);
  EXPECT_TRUE(boxes.messages().empty());
}

TEST_F(WordIndexTest, DamagedIndexesAreReadSafely) {
  Build({{"ROHR", Range(1, 10)}, {"KUPF", Range(5, 12)}});
  Damage("KUPF", 10, -3);
  EXPECT_TRUE(Search("Kupf").hits.empty());  // a negative count reads as none
  // Runs lie in piece order: KUPF's 8 references, then ROHR's 10.
  Damage("KUPF", 15, 1000000);  // a run past the end of the file
  EXPECT_EQ(Search("Kupf").hits, (std::vector<IsamRef>{8, 9, 10}));
  Damage("KUPF", -4, 3);
  EXPECT_TRUE(Search("Kupf").hits.empty());
  // References beyond the article file are skipped.
  OpenArticleFile();
  for (int i = 0; i < 6; ++i) {
    ClearArticleRecord();
    ASSERT_TRUE(SaveArticle("A" + std::to_string(i)));
  }
  EXPECT_EQ(Search("Rohr").hits, Range(1, 6));
  // A cut reference file ends the run.
  CloseMasterFiles();
  const auto list = WordIndexListName(WordIndexKind::Articles);
  auto bytes = plat::testkit::ReadFileBytes(list);
  plat::testkit::WriteFileBytes(list, bytes.substr(0, 4 * (8 + 3) + 2));
  EXPECT_EQ(Search("Rohr").hits, Range(1, 3));
}

// An entry of the index that names another piece's record, as a damaged
// page leaves it. Nothing in the program builds the index again: the search
// tells the damage instead of finding nothing, and so does every open after
// it, never taken for an index without the words.
TEST_F(WordIndexTest, ADamagedIndexIsToldBySearchAndOpenInsteadOfFindingNothing) {
  Build({{"ROHR", Range(1, 10)}, {"KUPF", Range(5, 12)}});
  ASSERT_TRUE(OpenWordIndex(WordIndexKind::Articles));  // the layout entered
  CloseWordIndex();
  const ShortStr name = WordIndexSetName(WordIndexKind::Articles);
  testing::SwapRecords(name, sizeof(WordIndexRecord), testing::TwoKeyedRecords(name));
  const auto tellsDamage = [](const std::function<void()>& step) {
    try {
      step();
      ADD_FAILURE() << "nothing told";
    } catch (const foundation::EIsam& e) {
      EXPECT_NE(std::string(e.what()).find("10010"), std::string::npos) << e.what();
    }
    foundation::isamStatus().reset();
  };
  ASSERT_TRUE(OpenWordIndex(WordIndexKind::Articles));
  tellsDamage([] { FindWordIndexHits("Kupfer"); });
  EXPECT_FALSE(wordIndexState().open);
  tellsDamage([] { EXPECT_FALSE(OpenWordIndex(WordIndexKind::Articles)); });
  EXPECT_FALSE(wordIndexState().open);
}

}  // namespace
}  // namespace masterdata
