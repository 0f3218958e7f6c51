// A damaged link word in the data file: an article's main record naming
// another article's extension, a service's or an address's chain running
// into another item's record, a freed slot or out of the file. The item
// shows without the broken part and the user is told; a save never writes
// through the link into another item's record.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/isamretry.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamFileBlock;

constexpr auto kAnswerEveryBox = plat::ModalScript::OtherMessages::Answer;

class DamagedLinksTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    foundation::config().options.extendedArticleRecord = true;
  }
};

// Writes `link` into the link word of the record at `ref` of the set's data
// file, as one damaged word leaves it.
void SetLink(const ShortStr& name, int recordLength, IsamRef ref, IsamRef link) {
  const std::string path = foundation::IsamSetFileNames(name).data;
  std::string bytes = plat::testkit::ReadFileBytes(path);
  std::memcpy(bytes.data() + static_cast<std::size_t>(ref) * static_cast<std::size_t>(recordLength) +
                  offsetof(MasterRecordHeader, link),
              &link, sizeof link);
  plat::testkit::WriteFileBytes(path, bytes);
}

IsamRef RefOf(IsamFileBlock* fb, const ShortStr& key) {
  IsamRef ref = 0;
  foundation::IsamFindKey(fb, 1, ref, key);
  return foundation::IsamOK() ? ref : 0;
}

IsamRef LinkOf(IsamFileBlock* fb, IsamRef ref) {
  MasterRecordHeader header;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(foundation::isam::RecordLength(fb)));
  foundation::isam::GetRecord(fb, ref, bytes.data(), bytes.size());
  std::memcpy(&header, bytes.data(), sizeof header);
  return header.link;
}

std::string AllMessages(const plat::ModalScript& boxes) {
  std::string text;
  for (const auto& m : boxes.messages()) text += m.text + "\n";
  return text;
}

// A line without its trailing blanks and a mark behind it.
std::string Shown(const ShortStr& line) {
  const std::size_t end = line.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : line.substr(0, end + 1) + "|";
}

// A master kind whose items are chains of records: how the program writes,
// shows and deletes an item, and what it tells of a broken chain. What an
// item shows holds the item's number in every part of its chain.
struct LinkedKind {
  const char* what;
  ShortStr (*setName)();
  int recordLength;
  void (*open)();
  IsamFileBlock* (*block)();
  bool (*write)(const std::string& number);
  std::string (*show)(const std::string& number);
  bool (*erase)(IsamRef ref);
  std::string (*told)(const std::string& number);
};

const LinkedKind kLinkedKinds[] = {
    {"articles", ArticleSetName, kArticleRecordLength, OpenArticleFile, ArticleFileBlock,
     [](const std::string& number) {
       ClearArticleRecord();
       articleState().main.text1 = "Text " + number;
       articleState().extension.storagePlace = "Lager " + number;
       return SaveArticle(number);
     },
     [](const std::string& number) {
       FindArticleByNumber(number);
       return Shown(articleState().main.text1.str()) + Shown(articleState().extension.storagePlace.str());
     },
     DeleteArticleChain,
     [](const std::string& number) {
       return "Der Verweis des Artikels " + number + " auf seine Zusatzdaten ist defekt";
     }},
    {"services", ServiceSetName, kServiceRecordLength, OpenServiceFile, ServiceFileBlock,
     [](const std::string& number) {
       ClearServiceRecord();
       for (int i = 0; i < 20; ++i) serviceState().textTable[i] = number + " Zeile " + std::to_string(i);
       return WriteServiceRecord(number);
     },
     [](const std::string& number) {
       FindServiceByNumber(number, false);
       std::string text;
       for (const auto& line : serviceState().textTable) text += Shown(line);
       return text;
     },
     DeleteServiceChain, [](const std::string& number) { return "Die Leistung " + number + " ist defekt"; }},
    {"addresses", AddressSetName, kAddressRecordLength, [] { ASSERT_TRUE(OpenAddressFile()); },
     AddressFileBlock,
     [](const std::string& number) {
       ClearAddressRecord();
       addressState().lines[2] = number;
       addressState().lines[7] = PackAddressTerms();
       addressState().lines[8] = "Notiz " + number;
       return WriteAddress(number);
     },
     [](const std::string& number) {
       FindAddressByKey(number);
       return Shown(addressState().lines[2]) + Shown(addressState().lines[8]);
     },
     [](IsamRef ref) { return DeleteAddress(ref, true); },
     [](const std::string& number) { return "Die Adresse \"" + number + "\" ist defekt"; }},
};

// Where the damaged link of item "k1" leads.
enum class LinkTo { Other, Freed, Beyond };

TEST_F(DamagedLinksTest, AnItemWhoseLinkIsDamagedShowsWhatIsItsOwnIsToldAndSavesOverNothing) {
  for (const LinkedKind& kind : kLinkedKinds) {
    for (const LinkTo to : {LinkTo::Other, LinkTo::Freed, LinkTo::Beyond}) {
      SCOPED_TRACE(std::string(kind.what) + (to == LinkTo::Other   ? ": to another item's record"
                                             : to == LinkTo::Freed ? ": to a freed slot"
                                                                   : ": beyond the file"));
      CloseMasterFiles();
      foundation::IsamDeleteFileSet(kind.setName());
      kind.open();
      for (const char* number : {"k1", "k2", "k3"}) ASSERT_TRUE(kind.write(number)) << number;
      const std::string second = kind.show("k2");
      IsamFileBlock* fb = kind.block();
      const IsamRef other = LinkOf(fb, RefOf(fb, "k2"));
      const IsamRef freed = LinkOf(fb, RefOf(fb, "k3"));
      ASSERT_TRUE(kind.erase(RefOf(fb, "k3")));
      const IsamRef first = RefOf(fb, "k1");
      const IsamRef beyond = foundation::isam::FileLength(fb) + 9;
      CloseMasterFiles();
      SetLink(kind.setName(), kind.recordLength, first,
              to == LinkTo::Other   ? other
              : to == LinkTo::Freed ? freed
                                    : beyond);

      plat::ModalScript boxes(kAnswerEveryBox);
      kind.open();
      const std::string shown = kind.show("k1");
      EXPECT_NE(shown.find("k1"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("k2"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("k3"), std::string::npos) << shown;
      const std::string told = AllMessages(boxes);
      EXPECT_NE(told.find(kind.told("k1")), std::string::npos) << told;
      // Saved again: the other item keeps what it showed.
      kind.write("k1");
      EXPECT_EQ(kind.show("k2"), second);
    }
  }
}

// The type word of the record behind an item's main record damaged to a
// type no save writes: the rest of the chain cannot be read, and the user
// is told so, rather than shown the item as if it ended there (which a save
// of the item would then make true, dropping the records it never read).
TEST_F(DamagedLinksTest, AChainRecordOfATypeNoSaveWritesIsTold) {
  for (const LinkedKind& kind : kLinkedKinds) {
    SCOPED_TRACE(kind.what);
    CloseMasterFiles();
    foundation::IsamDeleteFileSet(kind.setName());
    kind.open();
    for (const char* number : {"k1", "k2"}) ASSERT_TRUE(kind.write(number)) << number;
    IsamFileBlock* fb = kind.block();
    const IsamRef behind = LinkOf(fb, RefOf(fb, "k1"));
    ASSERT_GT(behind, 0);
    CloseMasterFiles();
    const std::string path = foundation::IsamSetFileNames(kind.setName()).data;
    std::string bytes = plat::testkit::ReadFileBytes(path);
    bytes[static_cast<std::size_t>(behind) * static_cast<std::size_t>(kind.recordLength) +
          offsetof(MasterRecordHeader, type)] ^= 0x08;
    plat::testkit::WriteFileBytes(path, bytes);

    plat::ModalScript boxes(kAnswerEveryBox);
    kind.open();
    const std::string shown = kind.show("k1");
    EXPECT_NE(shown.find("k1"), std::string::npos) << shown;
    const std::string told = AllMessages(boxes);
    EXPECT_NE(told.find(kind.told("k1")), std::string::npos) << told;
  }
}

}  // namespace
}  // namespace masterdata
