// A damaged link word in the data file: an article's main record naming
// another article's extension, a freed slot or a slot beyond the file, an
// address's chain running into another address's record or a freed slot.
// The record shows without the broken part and the user is told; a save
// never writes through the link into another record.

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
  // Writes `link` into the link word of the record at `ref` of the set's
  // data file, as one damaged word leaves it.
  static void SetLink(const ShortStr& name, int recordLength, IsamRef ref, IsamRef link) {
    const std::string path = foundation::IsamSetFileNames(name).data;
    std::string bytes = plat::testkit::ReadFileBytes(path);
    std::memcpy(bytes.data() + static_cast<std::size_t>(ref) * static_cast<std::size_t>(recordLength) +
                    offsetof(MasterRecordHeader, link),
                &link, sizeof link);
    plat::testkit::WriteFileBytes(path, bytes);
  }
  static std::string DataBytes(const ShortStr& name) {
    return plat::testkit::ReadFileBytes(foundation::IsamSetFileNames(name).data);
  }
  static IsamRef RefOf(IsamFileBlock* fb, const ShortStr& key) {
    IsamRef ref = 0;
    foundation::IsamFindKey(fb, 1, ref, key);
    return foundation::IsamOK() ? ref : 0;
  }
  static std::string AllMessages(const plat::ModalScript& boxes) {
    std::string text;
    for (const auto& m : boxes.messages()) text += m.text + "\n";
    return text;
  }
};

struct LinkDamage {
  const char* what;
  enum { Other, Freed, Beyond } to;
};
const LinkDamage kLinkDamages[] = {
    {"another's record", LinkDamage::Other},
    {"a freed slot", LinkDamage::Freed},
    {"a slot beyond the file", LinkDamage::Beyond},
};

TEST_F(DamagedLinksTest, AnArticleWhoseLinkIsDamagedShowsWithoutItsExtensionIsToldAndSavesOverNothing) {
  foundation::config().options.extendedArticleRecord = true;
  for (const LinkDamage& damage : kLinkDamages) {
    SCOPED_TRACE(damage.what);
    CloseMasterFiles();
    foundation::IsamDeleteFileSet(ArticleSetName());
    OpenArticleFile();
    ASSERT_TRUE(articleState().open);
    for (const char* number : {"X1", "X2", "X3"}) {
      ClearArticleRecord();
      articleState().main.text1 = std::string("Text ") + number;
      articleState().extension.storagePlace = std::string("Lager ") + number;
      ASSERT_TRUE(SaveArticle(number)) << number;
    }
    IsamFileBlock* fb = ArticleFileBlock();
    ArticleRecord main;
    foundation::isam::GetRecord(fb, RefOf(fb, "X2"), main);
    const IsamRef otherExtension = main.header.link;
    foundation::isam::GetRecord(fb, RefOf(fb, "X3"), main);
    const IsamRef freedExtension = main.header.link;
    ASSERT_TRUE(DeleteArticleChain(RefOf(fb, "X3")));
    const IsamRef x1 = RefOf(fb, "X1");
    const IsamRef beyond = foundation::isam::FileLength(fb) + 9;
    CloseMasterFiles();
    SetLink(ArticleSetName(), kArticleRecordLength, x1,
            damage.to == LinkDamage::Other   ? otherExtension
            : damage.to == LinkDamage::Freed ? freedExtension
                                             : beyond);
    const std::string before = DataBytes(ArticleSetName());

    plat::ModalScript boxes(kAnswerEveryBox);
    OpenArticleFile();
    FindArticleByNumber("X1");
    EXPECT_TRUE(articleState().found);
    EXPECT_EQ(articleState().main.text1.str(), "Text X1");
    EXPECT_EQ(articleState().extension.storagePlace.str(), "");
    std::string told = AllMessages(boxes);
    EXPECT_NE(told.find("Der Verweis des Artikels X1 auf seine Zusatzdaten ist defekt"), std::string::npos)
        << told;
    articleState().extension.storagePlace = "neu";
    EXPECT_FALSE(SaveArticle("X1"));
    CloseMasterFiles();
    // Only X1's own main record may have changed.
    const std::string after = DataBytes(ArticleSetName());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t slot = 1; slot * kArticleRecordLength < after.size(); ++slot) {
      if (static_cast<IsamRef>(slot) == x1) continue;
      EXPECT_EQ(after.substr(slot * kArticleRecordLength, kArticleRecordLength),
                before.substr(slot * kArticleRecordLength, kArticleRecordLength))
          << "slot " << slot;
    }
    OpenArticleFile();
    FindArticleByNumber("X2");
    EXPECT_EQ(articleState().extension.storagePlace.str(), "Lager X2");
  }
}

// The text of the service as the mask shows it, its lines without their
// trailing blanks, one after another.
std::string ServiceText() {
  std::string text;
  for (const auto& line : serviceState().textTable) {
    const std::size_t end = line.find_last_not_of(' ');
    if (end != std::string::npos) text += line.substr(0, end + 1) + "|";
  }
  return text;
}

TEST_F(DamagedLinksTest, AServiceWhoseChainRunsIntoAnotherOrAFreedRecordShowsWhatCameBeforeAndIsTold) {
  for (const LinkDamage& damage : kLinkDamages) {
    SCOPED_TRACE(damage.what);
    CloseMasterFiles();
    foundation::IsamDeleteFileSet(ServiceSetName());
    OpenServiceFile();
    for (const char* number : {"L1", "L2", "L3"}) {
      ClearServiceRecord();
      for (int i = 0; i < 20; ++i) serviceState().textTable[i] = std::string(number) + " Zeile " + std::to_string(i);
      ASSERT_TRUE(WriteServiceRecord(number)) << number;
    }
    IsamFileBlock* fb = ServiceFileBlock();
    ServiceRecord main;
    foundation::isam::GetRecord(fb, RefOf(fb, "L2"), main);
    const IsamRef other = main.header.link;
    foundation::isam::GetRecord(fb, RefOf(fb, "L3"), main);
    const IsamRef freed = main.header.link;
    ASSERT_TRUE(DeleteServiceChain(RefOf(fb, "L3")));
    const IsamRef first = RefOf(fb, "L1");
    const IsamRef beyond = foundation::isam::FileLength(fb) + 9;
    CloseMasterFiles();
    SetLink(ServiceSetName(), kServiceRecordLength, first,
            damage.to == LinkDamage::Other   ? other
            : damage.to == LinkDamage::Freed ? freed
                                             : beyond);

    plat::ModalScript boxes(kAnswerEveryBox);
    OpenServiceFile();
    FindServiceByNumber("L1", false);
    EXPECT_TRUE(serviceState().found);
    const std::string text = ServiceText();
    EXPECT_NE(text.find("L1 Zeile 0|"), std::string::npos) << text;
    EXPECT_EQ(text.find("L2 Zeile"), std::string::npos) << text;
    EXPECT_EQ(text.find("L3 Zeile"), std::string::npos) << text;
    const std::string told = AllMessages(boxes);
    EXPECT_NE(told.find("Die Leistung L1 ist defekt"), std::string::npos) << told;
    // Saved again: the other service keeps its text.
    WriteServiceRecord("L1");
    FindServiceByNumber("L2", false);
    EXPECT_NE(ServiceText().find("L2 Zeile 19|"), std::string::npos) << ServiceText();
  }
}

TEST_F(DamagedLinksTest, AnAddressWhoseChainRunsIntoAnotherOrAFreedRecordShowsWhatCameBeforeAndIsTold) {
  for (const LinkDamage& damage : kLinkDamages) {
    SCOPED_TRACE(damage.what);
    CloseMasterFiles();
    foundation::IsamDeleteFileSet(AddressSetName());
    ASSERT_TRUE(OpenAddressFile());
    for (const char* key : {"erster", "zweiter", "dritter"}) {
      ClearAddressRecord();
      addressState().lines[2] = key;
      addressState().lines[7] = PackAddressTerms();
      addressState().lines[8] = std::string("Notiz ") + key;
      ASSERT_TRUE(WriteAddress(key)) << key;
    }
    IsamFileBlock* fb = AddressFileBlock();
    AddressRecord main;
    foundation::isam::GetRecord(fb, RefOf(fb, "zweiter"), main);
    const IsamRef other = main.header.link;
    foundation::isam::GetRecord(fb, RefOf(fb, "dritter"), main);
    const IsamRef freed = main.header.link;
    ASSERT_TRUE(DeleteAddress(RefOf(fb, "dritter"), true));
    const IsamRef first = RefOf(fb, "erster");
    const IsamRef beyond = foundation::isam::FileLength(fb) + 9;
    CloseMasterFiles();
    SetLink(AddressSetName(), kAddressRecordLength, first,
            damage.to == LinkDamage::Other   ? other
            : damage.to == LinkDamage::Freed ? freed
                                             : beyond);

    plat::ModalScript boxes(kAnswerEveryBox);
    ASSERT_TRUE(OpenAddressFile());
    FindAddressByKey("erster");
    EXPECT_TRUE(addressState().found);
    EXPECT_EQ(addressState().lines[2], "erster");
    EXPECT_NE(addressState().lines[8], "Notiz zweiter");
    EXPECT_NE(addressState().lines[8], "Notiz dritter");
    const std::string told = AllMessages(boxes);
    EXPECT_NE(told.find("Die Adresse \"erster\" ist defekt"), std::string::npos) << told;
    // The address saved again: the other address keeps its note.
    addressState().lines[8] = "Notiz neu";
    WriteAddress("erster");
    FindAddressByKey("zweiter");
    EXPECT_EQ(addressState().lines[8], "Notiz zweiter");
  }
}

}  // namespace
}  // namespace masterdata
