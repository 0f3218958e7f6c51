// Several stations on one set of master files, each a process of its own.

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/customerchange.h"
#include "masterdata/masterstates.h"
#include "masterdata/serialfile.h"
#include "masterdata/servicefile.h"
#include "masterdata/storefile.h"
#include "masterdata/tests/killbeforewrite.h"
#include "masterdata/tests/masknetwork.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/io/filetap.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::Real48;
using plat::testkit::ChildRoleRegistration;
using plat::testkit::Gate;
using plat::testkit::SpawnChild;
using plat::testkit::WaitAtGate;
using plat::testkit::WaitChild;

// A station of its own in the directory: the file manager with region
// locks under its station number.
void JoinAsStation(const std::string& dir, int station) {
  for (auto& path : foundation::config().pathTable) path = dir;
  foundation::isamSettings().stationNumber = static_cast<uint16_t>(station);
  foundation::isamSettings().timing = {1, 12, 48};
  foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30);
}

// args: directory, station, customer, bookings, start gate.
const ChildRoleRegistration bookSerials("book-serials", [](const std::vector<std::string>& args) {
  JoinAsStation(args[0], std::stoi(args[1]));
  if (!OpenCustomerSerialFile()) return 2;
  WaitAtGate(args[4]);
  for (int i = 0; i < std::stoi(args[3]); ++i) {
    if (!BookPositionToCustomer(args[2], 'M', "S" + args[1] + "-" + std::to_string(i), Real48(1.0L),
                                Real48(0.0L))) {
      return 3;
    }
  }
  CloseCustomerSerialFile();
  return 0;
});

// args: directory, station, versions, start gate. Writes the service "S" in
// one version after the other: v lines of "Version v".
const ChildRoleRegistration writeServices("write-services", [](const std::vector<std::string>& args) {
  JoinAsStation(args[0], std::stoi(args[1]));
  OpenServiceFile();
  WaitAtGate(args[3]);
  for (int v = 1; v <= std::stoi(args[2]); ++v) {
    ClearServiceRecord();
    for (int i = 0; i < 5 + v % 30; ++i) serviceState().textTable[i] = "Version " + std::to_string(v);
    if (!WriteServiceRecord("S")) return 3;
  }
  ReleaseServiceFile();
  return 0;
});

// args: directory, station, versions, start gate. Writes the address "a" in
// one version after the other: v % 80 + 1 memo lines of "Version v".
const ChildRoleRegistration writeAddresses("write-addresses", [](const std::vector<std::string>& args) {
  JoinAsStation(args[0], std::stoi(args[1]));
  if (!OpenAddressFile()) return 2;
  WaitAtGate(args[3]);
  for (int v = 1; v <= std::stoi(args[2]); ++v) {
    ClearAddressRecord();
    for (int i = 0; i < v % 80 + 1; ++i) addressState().lines[15 + i] = "Version " + std::to_string(v);
    if (!WriteAddress("a")) return 3;
  }
  CloseAddressFile();
  return 0;
});

// args: directory, station, entries, start gate.
const ChildRoleRegistration fileEntries("file-entries", [](const std::vector<std::string>& args) {
  JoinAsStation(args[0], std::stoi(args[1]));
  WaitAtGate(args[3]);
  for (int i = 0; i < std::stoi(args[2]); ++i) {
    InfoStoreRecord r;
    r.customerKey = "kunde";
    r.date = static_cast<uint16_t>(40000 + i % 3);
    r.designation = "RECHNUNG";
    r.number = args[1] + "-" + std::to_string(i);
    if (!SaveInfoStoreEntry(r)) return 3;
  }
  return 0;
});

InfoStoreRecord NumberedEntry(const std::string& customer, const std::string& number, long double amount) {
  InfoStoreRecord r;
  r.customerKey = customer;
  r.date = 40000;
  r.designation = "RECHNUNG";
  r.number = number;
  r.amount = Real48(amount);
  SetChars(r.type, "RECHNUNG");
  return r;
}

// args: directory, station, amount, write to die at. Files the entry "A2"
// of "alt" again with the amount (the entry replaces the one filed: a new
// slot in both sets, the old one freed) and is killed at the given write
// into the files of either set.
const ChildRoleRegistration replaceEntryDying(
    "replace-entry-dying", [](const std::vector<std::string>& args) {
      JoinAsStation(args[0], std::stoi(args[1]));
      storeState().identifyByNumber = true;
      const int dieAt = std::stoi(args[3]);
      foundation::isamWriteHook() = [dieAt, count = 0](const std::string&) mutable {
        if (++count == dieAt) ::kill(::getpid(), SIGKILL);
      };
      if (!SaveInfoStoreEntry(NumberedEntry("alt", "A2", std::stoi(args[2])))) return 3;
      foundation::isamWriteHook() = nullptr;
      return 0;
    });

// A station process of the network: boxes are answered (a long wait for
// another station's lock shows the conflict box; the wait goes on).
void StartNetworkStation(const std::string& dir, int station) {
  plat::TestEnvironment::install();
  JoinAsStation(dir, station);
  testing::JoinNetwork(dir, station);
}
constexpr auto kAnswerEveryBox = plat::ModalScript::OtherMessages::Answer;

// args: directory, station, change ("rename", "replace" or "delete"), old
// key, new key, write to die before. Renames or deletes the customer as
// the address mask does and is killed just before the given write.
const ChildRoleRegistration changeDying("customer-change-dying", [](const std::vector<std::string>& args) {
  StartNetworkStation(args[0], std::stoi(args[1]));
  plat::ModalScript boxes(kAnswerEveryBox);
  if (!OpenAddressFile()) return 2;
  FindAddressByKey(args[3]);
  testing::KillBeforeWrite(std::stoi(args[5]));
  if (args[2] == "delete") {
    EXPECT_TRUE(DeleteCustomer(args[3]));
  } else if (!RenameCustomer(args[3], args[4], args[2] == "replace")) {
    return 3;
  }
  foundation::isamWriteHook() = nullptr;
  CloseAddressFile();
  return 0;
});

// args: directory, station, stop file, count file. Works beside the
// changes in the files they change: writes the address "b" again and again,
// one more memo line each time, and files an entry of its own for "b" each
// time, until the stop file is there; then writes how often into the count
// file.
const ChildRoleRegistration workBeside("work-beside", [](const std::vector<std::string>& args) {
  StartNetworkStation(args[0], std::stoi(args[1]));
  plat::ModalScript boxes(kAnswerEveryBox);
  if (!OpenAddressFile()) return 2;
  int done = 0;
  while (done == 0 || !std::filesystem::exists(args[2])) {
    ClearAddressRecord();
    addressState().lines[1] = "Kunde b";
    for (int i = 0; i <= done % 40; ++i) addressState().lines[15 + i] = "Version " + std::to_string(done + 1);
    if (!WriteAddress("b")) return 3;
    if (!SaveInfoStoreEntry(NumberedEntry("b", "B" + std::to_string(done + 1), 10))) return 4;
    ++done;
    ::usleep(50000);
  }
  CloseAllMasterFiles();
  std::ofstream(args[3]) << done;
  return 0;
});

// args: directory, station, file to create once the article file is open,
// release gate. Holds the article file open, as a station working in it,
// until released; then reads its article again.
const ChildRoleRegistration holdArticles("hold-articles", [](const std::vector<std::string>& args) {
  JoinAsStation(args[0], std::stoi(args[1]));
  OpenArticleFile();
  if (!articleState().open) return 2;
  std::ofstream(args[2]) << "open";
  WaitAtGate(args[3]);
  FindArticleByNumber("A1");
  if (!articleState().found || articleState().main.text1 != "Kupferrohr") return 3;
  CloseAllMasterFiles();
  return 0;
});

class StationsTest : public testing::MasterFileTest {
 protected:
  std::string Dir() const { return dir_.path(); }
};

TEST_F(StationsTest, TwoStationsBookingToOneCustomerKeepEveryLine) {
  OpenArticleFile();
  ASSERT_TRUE(OpenCustomerSerialFile());
  CloseCustomerSerialFile();
  ReleaseArticleFile();
  CloseMasterFiles();
  Gate start;
  const pid_t a = SpawnChild("book-serials", {Dir(), "2", "kunde", "25", start.token()});
  const pid_t b = SpawnChild("book-serials", {Dir(), "3", "kunde", "25", start.token()});
  start.open();
  EXPECT_EQ(WaitChild(a), 0);
  EXPECT_EQ(WaitChild(b), 0);
  ASSERT_TRUE(OpenCustomerSerialFile());
  auto* fb = CustomerSerialFileBlock();
  std::set<ShortStr> keys, numbers;
  testing::ForEachKey(fb, 1, [&](IsamRef ref, const ShortStr& key) {
    CustomerSerialRecord r;
    foundation::isam::GetRecord(fb, ref, r);
    keys.insert(key);
    numbers.insert(r.number.str());
  });
  EXPECT_EQ(keys.size(), 50u);
  EXPECT_EQ(numbers.size(), 50u);
  CloseCustomerSerialFile();
}

TEST_F(StationsTest, AReaderNeverSeesHalfAServiceAnotherStationReplaces) {
  OpenServiceFile();
  ClearServiceRecord();
  ASSERT_TRUE(WriteServiceRecord("S"));
  ReleaseServiceFile();
  Gate start;
  const pid_t writer = SpawnChild("write-services", {Dir(), "2", "60", start.token()});
  start.open();
  int reads = 0;
  while (!plat::testkit::ChildEnded(writer) || reads == 0) {
    FindServiceByNumber("S", false);
    ASSERT_TRUE(serviceState().found);
    const auto& table = serviceState().textTable;
    const ShortStr first = foundation::TrimBlanks(table[0]);
    if (first.empty()) continue;  // the first version
    const int v = std::stoi(first.substr(8));
    int lines = 0;
    for (const auto& line : table) {
      if (foundation::TrimBlanks(line).empty()) continue;
      ++lines;
      ASSERT_EQ(foundation::TrimBlanks(line), first) << "mixed versions";
    }
    ASSERT_EQ(lines, 5 + v % 30) << "version " << v << " torn";
    ++reads;
  }
  EXPECT_EQ(WaitChild(writer), 0);
  EXPECT_GT(reads, 0);
}

TEST_F(StationsTest, AReaderNeverSeesHalfAnAddressAnotherStationReplaces) {
  ASSERT_TRUE(OpenAddressFile());
  ClearAddressRecord();
  ASSERT_TRUE(WriteAddress("a"));
  Gate start;
  const pid_t writer = SpawnChild("write-addresses", {Dir(), "2", "60", start.token()});
  start.open();
  int reads = 0;
  while (!plat::testkit::ChildEnded(writer) || reads == 0) {
    FindAddressByKey("a");
    ASSERT_TRUE(addressState().found);
    const ShortStr first = addressState().lines[15];
    if (first.empty()) continue;
    const int v = std::stoi(first.substr(8));
    int lines = 0;
    for (int i = 15; i < kAddressLineCount; ++i) {
      if (addressState().lines[i].empty()) continue;
      ++lines;
      ASSERT_EQ(addressState().lines[i], first) << "mixed versions";
    }
    ASSERT_EQ(lines, v % 80 + 1) << "version " << v << " torn";
    ++reads;
  }
  EXPECT_EQ(WaitChild(writer), 0);
  CloseAddressFile();
}

TEST_F(StationsTest, TwoStationsFilingStoreEntriesAtOnceKeepBothSetsWhole) {
  ASSERT_TRUE(OpenStoreFiles());
  CloseStoreFiles();
  Gate start;
  const pid_t a = SpawnChild("file-entries", {Dir(), "2", "20", start.token()});
  const pid_t b = SpawnChild("file-entries", {Dir(), "3", "20", start.token()});
  start.open();
  EXPECT_EQ(WaitChild(a), 0);
  EXPECT_EQ(WaitChild(b), 0);
  ASSERT_TRUE(OpenStoreFiles());
  EXPECT_EQ(CollectStoreHits("kunde", ' ').size(), 40u);
  CloseStoreFiles();
  foundation::IsamFileBlock* index = nullptr;
  foundation::IsamOpenFile(index, StoreIndexSetName());
  EXPECT_EQ(foundation::isam::UsedKeys(index, 8), 40);
  foundation::IsamCloseFile(index);
}

// Every key of the second-key set leads to a live entry of the store that
// carries it (its number, its type), and every live entry is named there
// once under each; the numbers of the live entries. Both sets are read
// under read locks, taken in the order a change takes its write locks, so
// that a station filing entries meanwhile is seen before or after its
// change.
std::multiset<std::string> ExpectStoreSetsAgree(const std::string& round) {
  std::map<IsamRef, InfoStoreRecord> live;
  foundation::IsamFileBlock* entries = nullptr;
  foundation::IsamOpenFile(entries, StoreSetName());
  EXPECT_TRUE(foundation::IsamOK()) << round << ": " << foundation::IsamError();
  foundation::IsamFileBlock* index = nullptr;
  foundation::IsamOpenFile(index, StoreIndexSetName());
  EXPECT_TRUE(foundation::IsamOK()) << round << ": " << foundation::IsamError();
  if (entries) foundation::IsamReadLockFile(entries);
  if (index) foundation::IsamReadLockFile(index);
  EXPECT_TRUE(foundation::IsamOK()) << round << ": " << foundation::IsamError();
  for (IsamRef ref = 1; entries && ref < foundation::isam::FileLength(entries); ++ref) {
    InfoStoreRecord r;
    foundation::isam::GetRecord(entries, ref, r);
    if (foundation::IsamOK() && r.chain == 0) live[ref] = r;
  }
  if (entries) foundation::IsamUnlockFile(entries);
  foundation::IsamCloseFile(entries);
  for (const auto& [keyNr, keyOf] :
       std::vector<std::pair<int, std::function<std::string(const InfoStoreRecord&)>>>{
           {2, [](const InfoStoreRecord& r) { return std::string(foundation::TrimBlanks(CharsOf(r.type))); }},
           {8, [](const InfoStoreRecord& r) { return r.number.str().substr(0, 8); }}}) {
    std::multiset<IsamRef> named;
    testing::ForEachKey(index, keyNr, [&](IsamRef ref, const ShortStr& key) {
      named.insert(ref);
      const auto it = live.find(ref);
      if (it == live.end()) {
        ADD_FAILURE() << round << ": key " << keyNr << " \"" << key << "\" names slot " << ref
                      << ", which holds no entry";
      } else {
        EXPECT_EQ(keyOf(it->second), key) << round << ": key " << keyNr << " leads to the entry of "
                                          << it->second.customerKey.str() << " " << it->second.number.str();
      }
    });
    for (const auto& [ref, r] : live)
      EXPECT_EQ(named.count(ref), 1u) << round << ": key " << keyNr << " slot " << ref;
  }
  if (index) foundation::IsamUnlockFile(index);
  foundation::IsamCloseFile(index);
  std::multiset<std::string> numbers;
  for (const auto& [ref, r] : live) numbers.insert(r.number.str());
  return numbers;
}

TEST_F(StationsTest, AStoreEntryKilledAtEachWriteOfItsTwoSetsNeverLeadsToAnotherEntry) {
  storeState().identifyByNumber = true;
  for (const char* number : {"A1", "A2", "A3"})
    ASSERT_TRUE(SaveInfoStoreEntry(NumberedEntry("alt", number, 10)));
  std::multiset<std::string> expected = {"A1", "A2", "A3"};
  int died = 128 + SIGKILL;
  for (int n = 1; died != 0 && n < 1000; ++n) {
    const std::string round = "killed at write " + std::to_string(n);
    died = WaitChild(SpawnChild("replace-entry-dying", {Dir(), "2", std::to_string(n), std::to_string(n)}));
    ASSERT_TRUE(died == 0 || died == 128 + SIGKILL) << round << ": " << died;
    // The next station to open the store.
    ASSERT_TRUE(OpenStoreFiles()) << round;
    EXPECT_EQ(CollectStoreHits("alt", ' ').size(), 3u) << round;
    CloseStoreFiles();
    EXPECT_EQ(ExpectStoreSetsAgree(round), expected) << round;
    // Another customer's entry takes the slot the killed change had or freed.
    const std::string number = std::string("N").append(std::to_string(n));
    ASSERT_TRUE(SaveInfoStoreEntry(NumberedEntry("neu", number, 1))) << round;
    expected.insert(number);
    EXPECT_EQ(ExpectStoreSetsAgree(round + ", then another entry"), expected) << round;
    if (HasFailure()) break;
  }
  EXPECT_EQ(died, 0) << "the change never got through";
}

// What is filed under a customer key: whether its address is there and the
// name it carries, its history entries, and which of its serial lines "S1"
// and "S2" are there.
struct FiledUnder {
  bool address = false;
  std::string name;
  std::size_t entries = 0;
  int serialLines = 0;
  bool operator==(const FiledUnder&) const = default;
};
std::ostream& operator<<(std::ostream& out, const FiledUnder& f) {
  return out << "{address " << f.address << " \"" << f.name << "\", " << f.entries << " entries, "
             << f.serialLines << " serial lines}";
}
FiledUnder Filed(const std::string& key) {
  FiledUnder filed;
  filed.address = foundation::IsamHasKeyLocked(AddressFileBlock(), key);
  foundation::isamStatus().reset();
  if (filed.address) {
    FindAddressByKey(key);
    filed.name = addressState().lines[1];
  }
  EXPECT_TRUE(OpenStoreFiles());
  filed.entries = CollectStoreHits(key, ' ').size();
  CloseStoreFiles();
  EXPECT_TRUE(OpenCustomerSerialFile());
  for (const char* number : {"S1", "S2"}) {
    Real48 price;
    if (LookUpCustomerPrices(key, 'M', number, price)) ++filed.serialLines;
  }
  CloseCustomerSerialFile();
  return filed;
}

void FileCustomer(const std::string& key, const std::vector<std::string>& entries, bool serialLines) {
  ClearAddressRecord();
  addressState().lines[1] = "Kunde " + key;
  ASSERT_TRUE(WriteAddress(key));
  for (const auto& number : entries) ASSERT_TRUE(SaveInfoStoreEntry(NumberedEntry(key, number, 10)));
  if (!serialLines) return;
  ASSERT_TRUE(OpenCustomerSerialFile());
  for (const char* number : {"S1", "S2"})
    ASSERT_TRUE(BookPositionToCustomer(key, 'M', number, Real48(1.0L), Real48(2.0L)));
  CloseCustomerSerialFile();
}

class CustomerChangeTest : public StationsTest {
 protected:
  void SetUp() override {
    StationsTest::SetUp();
    testing::JoinNetwork(Dir(), 1);
  }
  void TearDown() override {
    foundation::ResetNetworkState();
    foundation::ResetStationState();
    StationsTest::TearDown();
  }
  // The notes of changes not finished.
  std::vector<std::string> Notes() const {
    std::vector<std::string> notes;
    for (const auto& entry : std::filesystem::directory_iterator(Dir())) {
      const std::string name = entry.path().filename();
      if (name.rfind("kdum", 0) == 0) notes.push_back(name);
    }
    return notes;
  }
};

// A rename to a new key, one onto an existing customer (replacing it) and a
// deletion, each killed just before each of its writes while a second
// station writes another address and files entries of its own: the next
// station to open the address mask finds the customers as they were before
// the change or as they are after it, and the second station's work whole.

TEST_F(CustomerChangeTest, AChangeKilledBeforeEachWriteIsDoneWholeOrNotAtAll) {
  plat::ModalScript boxes(kAnswerEveryBox);
  const std::string stop = Path("stop"), count = Path("count");
  const pid_t beside = SpawnChild("work-beside", {Dir(), "3", stop, count});
  for (const std::string change : {"rename", "replace", "delete"}) {
    int died = 128 + SIGKILL;
    for (int n = 1; died != 0 && n < 1000; ++n) {
      const std::string round = change + " killed before write " + std::to_string(n);
      const std::string oldKey = change.substr(0, 3) + "alt" + std::to_string(n);
      const std::string newKey = change.substr(0, 3) + "neu" + std::to_string(n);
      ASSERT_TRUE(OpenAddressFile());
      // A deleted customer's serial lines stay as they are.
      FileCustomer(oldKey, {"A1", "A2"}, change != "delete");
      if (change == "replace") FileCustomer(newKey, {"N1"}, false);
      CloseAllMasterFiles();
      const FiledUnder oldBefore{true, "Kunde " + oldKey, 2, change == "delete" ? 0 : 2};
      const FiledUnder newBefore =
          change == "replace" ? FiledUnder{true, "Kunde " + newKey, 1, 0} : FiledUnder{};
      const FiledUnder newAfter =
          change == "delete" ? FiledUnder{} : FiledUnder{true, "Kunde " + oldKey, 2, 2};
      died = WaitChild(
          SpawnChild("customer-change-dying", {Dir(), "2", change, oldKey, newKey, std::to_string(n)}));
      ASSERT_TRUE(died == 0 || died == 128 + SIGKILL) << round << ": " << died;
      // The next station to open the address mask finishes the change.
      ASSERT_TRUE(OpenAddressFile()) << round;
      FinishCustomerChanges();
      EXPECT_TRUE(Notes().empty()) << round << ": " << ::testing::PrintToString(Notes());
      const FiledUnder oldNow = Filed(oldKey), newNow = Filed(newKey);
      const bool before = oldNow == oldBefore && newNow == newBefore;
      const bool after = oldNow == FiledUnder{} && newNow == newAfter;
      EXPECT_TRUE(died == 0 ? after : before || after)
          << round << ": old key " << oldNow << ", new key " << newNow;
      CloseAllMasterFiles();
      ExpectStoreSetsAgree(round);
      if (HasFailure()) break;
    }
    EXPECT_EQ(died, 0) << change << " never got through";
    if (HasFailure()) break;
  }
  // The second station's work is all there.
  std::ofstream(stop) << "stop";
  ASSERT_EQ(WaitChild(beside), 0);
  int done = 0;
  std::ifstream(count) >> done;
  ASSERT_GT(done, 0);
  ASSERT_TRUE(OpenAddressFile());
  EXPECT_EQ(Filed("b"), (FiledUnder{true, "Kunde b", static_cast<std::size_t>(done), 0}));
  FindAddressByKey("b");
  const std::string last = "Version " + std::to_string(done);
  for (int i = 0; i <= (done - 1) % 40; ++i)
    EXPECT_EQ(foundation::TrimBlanks(addressState().lines[15 + i]), last) << i;
}

// A full disk where the note goes: the change does not start, and says so.
TEST_F(CustomerChangeTest, AChangeWhoseNoteCannotBeWrittenChangesNothing) {
  ASSERT_TRUE(OpenAddressFile());
  FileCustomer("alt", {"A1", "A2"}, true);
  const FiledUnder alt{true, "Kunde alt", 2, 2};
  plat::SetFileTap([](const plat::FileEvent& event,
                      void*) { return event.path.find("kdum") != std::string::npos ? ENOSPC : 0; },
                   nullptr);
  for (const std::string change : {"rename", "delete"}) {
    SCOPED_TRACE(change);
    FindAddressByKey("alt");
    plat::ModalScript boxes(kAnswerEveryBox);
    EXPECT_FALSE(change == "rename" ? RenameCustomer("alt", "neu", false) : DeleteCustomer("alt"));
    ASSERT_EQ(boxes.messages().size(), 1u);
    EXPECT_NE(boxes.messages().front().text.find("nichts geändert"), std::string::npos)
        << boxes.messages().front().text;
    EXPECT_EQ(Filed("alt"), alt);
    EXPECT_EQ(Filed("neu"), FiledUnder{});
    EXPECT_TRUE(Notes().empty());
  }
  plat::SetFileTap(nullptr, nullptr);
}

TEST_F(StationsTest, AReorganisationLeavesAFileAnotherStationHoldsOpenAlone) {
  OpenArticleFile();
  ClearArticleRecord();
  articleState().main.text1 = "Kupferrohr";
  ASSERT_TRUE(SaveArticle("A1"));
  CloseAllMasterFiles();
  const auto names = foundation::IsamSetFileNames(ArticleSetName());
  const std::string open = dir_ / "open";
  Gate release;
  const pid_t other = SpawnChild("hold-articles", {Dir(), "2", open, release.token()});
  ASSERT_TRUE(plat::testkit::WaitForChildTo(other, [&] { return std::filesystem::exists(open); }))
      << "child ended with " << WaitChild(other);
  const auto before = plat::testkit::ReadFileBytes(names.data);
  {
    plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
    EXPECT_FALSE(ReorganiseArticleFile());
    ASSERT_FALSE(boxes.messages().empty());
    EXPECT_NE(boxes.messages().back().text.find("anderen Station"), std::string::npos)
        << boxes.messages().back().text;
  }
  EXPECT_EQ(plat::testkit::ReadFileBytes(names.data), before);
  EXPECT_FALSE(std::filesystem::exists(names.backup));
  release.open();
  EXPECT_EQ(WaitChild(other), 0);  // its file whole, its article there
  // Once the station is gone the reorganisation runs.
  {
    plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
    EXPECT_TRUE(ReorganiseArticleFile());
  }
  OpenArticleFile();
  FindArticleByNumber("A1");
  EXPECT_TRUE(articleState().found);
}

}  // namespace
}  // namespace masterdata
