// Much of a change to a master file is written only as its write lock ends.
// A broken disk (EIO) there undoes the whole change: the writer must say it
// failed, as it does for a failed add, and the files keep the old state.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/tests/brokenheaderwrite.h"
#include "masterdata/articlecopy.h"
#include "masterdata/samplecatalogue.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/io/filetap.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamFileBlock;
using foundation::IsamRef;
using foundation::Real48;
using foundation::isamtest::BrokenHeaderWrite;
namespace isam = foundation::isam;

// Every live record's bytes and every key with its reference, read from the
// files of the set opened afresh.
std::vector<std::string> Contents(const std::string& set) {
  std::vector<std::string> out;
  IsamFileBlock* fb = isam::OpenSet(set);
  EXPECT_TRUE(fb != nullptr) << set << " refused with " << foundation::IsamError();
  if (!fb) return out;
  std::string record(static_cast<std::size_t>(isam::RecordLength(fb)), '\0');
  for (IsamRef ref = 1; ref < isam::FileLength(fb); ++ref) {
    isam::GetRecord(fb, ref, record.data(), record.size());
    if (record.compare(0, 4, std::string(4, '\0')) == 0) out.push_back(std::to_string(ref) + ":" + record);
  }
  for (int keyNr = 1; keyNr <= isam::KeyCount(fb); ++keyNr) {
    isam::ClearKey(fb, keyNr);
    for (;;) {
      IsamRef ref = 0;
      foundation::ShortStr key;
      isam::NextKey(fb, keyNr, ref, key);
      if (!foundation::IsamOK()) break;
      out.push_back("key " + std::to_string(keyNr) + " " + key + " @" + std::to_string(ref));
    }
  }
  isam::CloseSet(fb);
  foundation::isamStatus().reset();
  return out;
}

class MasterWriteIoErrorTest : public testing::MasterFileTest {
 protected:
  static void CloseEverything() {
    CloseMasterFiles();
    CloseCustomerSerialFile();
    CloseStoreFiles();
  }
  static IsamRef RefOf(IsamFileBlock* fb, const std::string& key) {
    IsamRef ref = 0;
    foundation::IsamFindKey(fb, 1, ref, key);
    return foundation::IsamOK() ? ref : 0;
  }
  static bool NewArticle(const std::string& number, const std::string& text) {
    ClearArticleRecord();
    articleState().main.text1 = text;
    articleState().main.searchKey = text;
    articleState().main.purchasePrice = Real48(2.0L);
    return SaveArticle(number);
  }
  static bool NewService(const std::string& number) {
    ClearServiceRecord();
    SetChars(serviceState().record.shortText, "Wartung");
    serviceState().textTable[0] = "Heizung warten";
    return WriteServiceRecord(number);
  }
  static InfoStoreRecord StoreEntry(const std::string& number) {
    InfoStoreRecord r;
    r.customerKey = "kunde";
    r.date = 40000;
    r.designation = "RECHNUNG";
    r.number = number;
    r.amount = Real48(10.0L);
    return r;
  }
  static IsamRef StoreRef() {
    const std::vector<StoreHit> hits = CollectStoreHits("kunde", ' ', false);
    return hits.empty() ? 0 : hits.front().ref;
  }
};

struct WriterCase {
  const char* name;
  std::function<foundation::ShortStr()> set;  // whose header write breaks
  std::function<bool()> open;                 // what the change works on
  std::function<bool()> prepare;              // the old state, on the open files
  std::function<bool()> write;                // the change; false when it says it failed
  int skip = 0;                               // the set's changes before the one that breaks
  std::function<foundation::ShortStr()> alsoChanged = nullptr;
};

TEST_F(MasterWriteIoErrorTest, AChangeThatCannotBeWrittenAtItsUnlockFailsAndLeavesTheOldState) {
  using T = MasterWriteIoErrorTest;
  const auto articles = [] { return ArticleSetName(); };
  const auto openArticles = [] {
    OpenArticleFile();
    return articleState().open;
  };
  const auto twoArticles = [] { return T::NewArticle("C1", "Pumpe") && T::NewArticle("C2", "Ventil"); };
  const auto serials = [] { return CustomerSerialSetName(); };
  const auto oneBooking = [] {
    return BookPositionToCustomer("kunde", 'M', "A1", Real48(1.0L), Real48(2.0L));
  };
  const auto openServices = [] {
    OpenServiceFile();
    return serviceState().open;
  };
  const auto stores = [] { return StoreSetName(); };
  const auto storeIndex = [] { return StoreIndexSetName(); };
  const auto oneFiled = [] { return SaveInfoStoreEntry(T::StoreEntry("R1")) && OpenStoreFiles(); };
  const std::vector<WriterCase> cases = {
      {"copy an article", articles, openArticles, twoArticles, [] { return CopyArticleChain("C1", "C3"); }},
      {"renumber an article", articles, openArticles, twoArticles,
       [] { return RenameArticleChain("C1", "C3"); }},
      {"delete an article", articles, openArticles, twoArticles,
       [] { return DeleteArticleChain(T::RefOf(ArticleFileBlock(), "C2")); }},
      {"an article's long text", articles, openArticles,
       [] {
         if (!T::NewArticle("T1", "Pumpe")) return false;
         articleState().textLines = {};
         articleState().textLines[0] = "alt";
         // Saved again with the mark of its text, the article itself stays
         // as it is when the text is written next.
         return SaveArticleDatanormText("T1") && SaveArticle("T1");
       },
       [] {
         articleState().textLines = {};
         for (int i = 0; i < 6; ++i) articleState().textLines[i] = "neu " + std::to_string(i);
         return SaveArticleDatanormText("T1");
       },
       2},
      {"generated articles", articles, openArticles, twoArticles,
       [] { return WriteGeneratedCatalogue(40, false); }},
      {"a contents entry", [] { return ContentsSetName(); }, [] { return OpenContentsFile(); },
       [] { return WriteContentsEntryOf("I1", 1, "Heizung", "A", "K"); },
       [] { return WriteContentsEntryOf("I2", 1, "Sanit\x84r", "L", "Z"); }},
      {"a customer's booking", serials, [] { return OpenCustomerSerialFile(); }, oneBooking,
       [] { return BookPositionToCustomer("kunde", 'M', "A2", Real48(1.0L), Real48(3.0L)); }},
      {"a customer's lines", serials, [] { return OpenCustomerSerialFile(); }, oneBooking,
       [] {
         LoadCustomerSerialLines("kunde");
         auto& line = customerSerialTables().lines[1];
         line.number = "A3";
         line.quantity = Real48(2.0L);
         line.date = foundation::GetToday() + foundation::kDayCountBase;
         return SaveCustomerSerialLines();
       }},
      {"delete a service", [] { return ServiceSetName(); }, openServices,
       [] { return T::NewService("L1") && T::NewService("L2"); },
       [] { return DeleteServiceChain(T::RefOf(ServiceFileBlock(), "L1")); }},
      {"delete an address", [] { return AddressSetName(); }, [] { return OpenAddressFile(); },
       [] {
         ClearAddressRecord();
         addressState().lines[1] = "Firma";
         addressState().lines[2] = "Schmidt";
         for (int i = 8; i < 12; ++i) addressState().lines[i] = "Zeile " + std::to_string(i);
         return WriteAddress("schmidt");
       },
       [] { return DeleteAddress(T::RefOf(AddressFileBlock(), "schmidt"), true); }},
      {"delete a filed document", stores, [] { return OpenStoreFiles(); }, oneFiled,
       [] { return DeleteStoreEntry(T::StoreRef()); }, 0, storeIndex},
      {"change a filed document", stores, [] { return OpenStoreFiles(); }, oneFiled,
       [] { return RewriteStoreEntry(T::StoreRef(), T::StoreEntry("R2")); }, 0, storeIndex},
  };
  int run = 0;
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each writer on master files of its own.
    TearDown();
    SetUp();
    const std::string dir = dir_ / (std::to_string(++run) + "/");
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    for (auto& path : foundation::config().pathTable) path = dir;
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(c.prepare());
    std::vector<foundation::ShortStr> sets = {c.set()};
    if (c.alsoChanged) sets.push_back(c.alsoChanged());
    // As the next run finds the files (it acts on what a change to two sets
    // left noted).
    const auto stored = [&] {
      CloseEverything();
      EXPECT_TRUE(c.open());
      CloseEverything();
      foundation::isamStatus().reset();
      std::vector<std::string> all;
      for (const auto& set : sets) {
        const auto contents = Contents(set);
        all.insert(all.end(), contents.begin(), contents.end());
      }
      return all;
    };
    const std::vector<std::string> before = stored();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(c.open());
    BrokenHeaderWrite fault{foundation::IsamSetFileNames(c.set()).data, c.skip};
    bool written = true;
    {
      plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
      plat::SetFileTap(BrokenHeaderWrite::Tap, &fault);
      try {
        written = c.write();
      } catch (const foundation::EIsam&) {
        written = false;
      }
      plat::SetFileTap(nullptr, nullptr);
    }
    ASSERT_TRUE(fault.failed) << "no change of the set was written";
    EXPECT_FALSE(written) << "the lost change was reported as saved";
    EXPECT_EQ(stored(), before);
  }
}

}  // namespace
}  // namespace masterdata
