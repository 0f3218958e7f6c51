/*
 * Walks the directory of contents through its chain of modal lists, down to the services and their
 * marks. Each onForm handler serves one list, in the order they are registered, so a test spells
 * out which list must open next. Marked services arrive in mark list 1 of browserGlobals(), which
 * is read after ShowContentsDirectory returns.
 */
#include <gtest/gtest.h>

#include "foundation/isamretry.h"
#include "masterdata/browserform.h"
#include "masterdata/contentsfile.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

// The list takes keys only with the focus, which is set first.
void Keys(plat::Form& f, std::initializer_list<uint16_t> keys) {
  static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
  plat::ui::pump();
  for (uint16_t k : keys) plat::ui::key(k);
}

class ContentsWalkTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    ASSERT_TRUE(OpenContentsFile());
    // A leads to the entries A1 to A9, where A1 leads to the services L to L9. The range X1 to X9
    // of B holds nothing.
    Entry("A", kContentsDirectory, "Heizung", "A1", "A9");
    Entry("A1", kContentsServices, "Wartung", "L", "L9");
    Entry("B", kContentsDirectory, "Leer", "X1", "X9");
    CloseContentsFile();
    OpenServiceFile();
    for (const char* number : {"L1", "L2", "M1"}) {
      ClearServiceRecord();
      SetChars(serviceState().record.shortText, number);
      ASSERT_TRUE(WriteServiceRecord(number));
    }
  }
  static void Entry(const std::string& key, uint16_t type, const std::string& title, const std::string& from,
                    const std::string& to) {
    ASSERT_TRUE(WriteContentsEntryOf(key, type, title, from, to));
  }
};

TEST_F(ContentsWalkTest, MarkingAServiceEndsTheWalk) {
  plat::ModalScript script;
  script.onForm("TBrowser", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Inhaltsverzeichnis der Leistungen/Artikel");
    Keys(f, {plat::VK_RETURN});  // A
  });
  script.onForm("TBrowser", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Unterverzeichnis: Heizung");
    Keys(f, {plat::VK_RETURN});  // A1
  });
  script.onForm("TBrowser", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Unterverzeichnis: Wartung");
    // Down moves from L1 to L2 and Return marks it. Escape then ends the whole walk, since no
    // fourth list is scripted.
    Keys(f, {plat::VK_DOWN, plat::VK_RETURN, plat::VK_ESCAPE});  // marks L2; M1 is out of range
  });
  ShowContentsDirectory();
  const auto& marks = browserGlobals().markLists[1];
  ASSERT_EQ(marks.count, 1);
  EXPECT_EQ(marks.slots[0].key, "L2");
}

TEST_F(ContentsWalkTest, AnEmptyRangeOrNoMarkReturnsToTheTopLevelWhereItWasLeft) {
  plat::ModalScript script;
  script.onForm("TBrowser", [](plat::Form& f) {
    // The top level lists A, A1 and B in key order, so two steps down stand on B.
    Keys(f, {plat::VK_DOWN, plat::VK_DOWN, plat::VK_RETURN});
  });  // B
  script.onForm("TBrowser", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Unterverzeichnis: Leer");
    // An empty list closes by itself at a key press, without Escape.
    Keys(f, {plat::VK_DOWN});  // the empty list ends at the first key
  });
  script.onForm("TBrowser", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Inhaltsverzeichnis der Leistungen/Artikel");
    EXPECT_EQ(static_cast<TBrowser&>(f).List().cursor(), 3);  // back on B
    Keys(f, {plat::VK_ESCAPE});
  });
  ShowContentsDirectory();
  EXPECT_EQ(browserGlobals().markLists[1].count, 0);
}

TEST_F(ContentsWalkTest, ServicesMarkedBySearchKeyCarryTheirNumbers) {
  for (const auto& [number, search] :
       std::vector<std::pair<std::string, std::string>>{{"L1", "ZZZ"}, {"L2", "AAA"}}) {
    // Loads the stored record first, so that writing it back changes the search key alone.
    FindServiceByNumber(number, false);
    serviceState().record.searchKey = search;
    ASSERT_TRUE(WriteServiceRecord(number));
  }
  plat::ModalScript script;
  // F3 leads from the contents to the services by search key.
  script.onForm("TBrowser", [](plat::Form& f) { Keys(f, {plat::VK_F3}); });
  script.onForm("TBrowser", [](plat::Form& f) {
    // AAA belongs to L2 and sorts before ZZZ of L1, so the first row proves the order by search
    // key.
    EXPECT_EQ(static_cast<TBrowser&>(f).Crt().Line(1).text.substr(0, 3), "AAA");
    Keys(f, {plat::VK_RETURN, plat::VK_ESCAPE});
  });
  ShowContentsDirectory();
  const auto& marks = browserGlobals().markLists[1];
  ASSERT_EQ(marks.count, 1);
  // The mark holds the service number, not the AAA by which the list was sorted.
  EXPECT_EQ(marks.slots[0].key, "L2");
}

}  // namespace
}  // namespace masterdata
