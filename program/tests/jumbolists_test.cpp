/*
 * Runs the operations that insert whole groups of positions into the document and compares the
 * resulting lines and records with what was expected. The fixture fills the master files with a
 * service, articles and two nested bills; a test then places the cursor, supplies the file choice
 * or the dialog answers, and starts the operation by its number. PositionLines() reads the outcome
 * through the records, and PositionsOwnRecords() checks that lines and records still match.
 * Answers must be in place before the operation starts, as it asks for them while it runs.
 */
#include "program/jumbolists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "costing/tests/position_fixture.h"
#include "documents/commandtable.h"
#include "foundation/pathslots.h"
#include "masterdata/browserstate.h"
#include "platform/io/system.h"
#include "program/jumbo.h"

namespace documents::testing {
namespace {

// The writers of position lists on real master files: a jumbo file, a parts
// list, the marked entries of the pick lists and resolved bills of materials.
class JumboListTest : public PositionTest {
 protected:
  void SetUp() override {
    PositionTest::SetUp();
    ResetJumboState();
    RegisterJumboOperations();
    AddService(
        {.number = "L01", .shortText = "Leitung verlegen", .longText = {"Leitung verlegen"}, .price = 12});
    for (const char* n : {"A1", "A2", "A3", "ART-100", "ART-200"})
      AddArticle(
          {.number = n, .text1 = std::string("Artikel ") + n, .unit = "Stk", .purchase = 2, .sales = 3});
    // X holds Y three times, so resolving has two levels. The "s-" prefix refers to another bill,
    // and the "*" marks an entry that becomes an alternative.
    AddBom("X", {{"A1", 2}, {"s-Y", 3}, {"*A2", 1}});
    AddBom("Y", {{"A1", 1}, {"A3", 2}});
  }
  void TearDown() override {
    ResetJumboState();
    // Takes back what RegisterJumboOperations() added, so a later test doesn't start with these
    // handlers.
    ClearOperations();
    plat::SetProgramDirectory("");
    PositionTest::TearDown();
  }
  static std::string MasterPath(const std::string& name) {
    return foundation::config().pathTable[foundation::kMasterDataDirectory] + name;
  }
  // Builds one record: byte 0 is the kind, byte 1 the length of the number, and the number follows
  // from byte 2, padded with blanks to kJumboRecordSize. The length is passed separately so that a
  // test can make it disagree with the number.
  static std::string JumboRecord(char kind, int length, const std::string& number) {
    std::string record(kJumboRecordSize, ' ');
    record[0] = kind;
    record[1] = static_cast<char>(length);
    record.replace(2, number.size(), number);
    return record;
  }
  // The position lines from the top: the record's number, the quantity, "alt".
  static std::vector<std::string> PositionLines() {
    std::vector<std::string> lines;
    for (int line = 1; line <= lineStore().LineCapacity; ++line) {
      if (!IsPositionLine(line)) continue;
      // The number is taken from the record the line maps to, not from the printed text, so a line
      // tied to the wrong record shows up here.
      const PositionRecord& r = lineStore().positions[PositionIndexOfLine(line)];
      const ShortStr quantity = foundation::TrimBlanks(ColumnText(LineText(line), 9, 16));
      // A blank quantity is left out altogether, so a fresh L01 reads "L01", while a printed zero
      // reads "0.00".
      lines.push_back(r.number.str() + (quantity.empty() ? "" : " " + quantity) +
                      (IsAlternativePositionLine(line) ? " alt" : ""));
    }
    return lines;
  }
};

TEST_F(JumboListTest, JumboFileWritesItsServicesAndArticles) {
  // The third record claims 40 characters for a number of two and still has to yield A2. The 10
  // bytes at the end are a record cut short: reading stops there with the disk message, and the
  // positions already written stay.
  plat::testkit::WriteFileBytes(MasterPath("paket.jum"),
                                JumboRecord('L', 3, "L01") + JumboRecord('X', 2, "A1") +
                                    JumboRecord('M', 40, "A2") + std::string(10, 'M'));
  services().chooseFile = [](const ShortStr& mask, const ShortStr& caption, const ShortStr&) {
    EXPECT_EQ(mask, MasterPath("*.jum"));
    EXPECT_EQ(caption, "Jumbo w\x84hlen");
    return FileChoice{0, MasterPath("paket.jum")};
  };
  At(5);
  RunCommandOperation(1231);
  EXPECT_EQ(PositionLines(), (std::vector<std::string>{"L01", "A2"})) << "kind 'X' is skipped";
  EXPECT_TRUE(PositionsOwnRecords({"L01", "A2"}));
  EXPECT_TRUE(Shown(plat::Cp437ToUtf8(DocErrorText(kErrDisk)).substr(0, 10))) << "the cut last record";

  // A file that cannot be read: error 9, nothing written.
  const std::size_t shown = Boxes().size();
  // This name was never written to the directory, so opening it fails. The two positions from the
  // first run must remain as they are.
  services().chooseFile = [](const ShortStr&, const ShortStr&, const ShortStr&) {
    return FileChoice{0, MasterPath("weg.jum")};
  };
  RunCommandOperation(1231);
  ASSERT_EQ(Boxes().size(), shown + 1);
  // 2 is the code for a file that was not found.
  EXPECT_EQ(LastIoCode(), 2);
  EXPECT_TRUE(PositionsOwnRecords({"L01", "A2"}));
}

TEST_F(JumboListTest, PartsListWritesArticlesWithQuantitiesUpToADamagedNumber) {
  const std::string ugs = dir_.path() + "ugs/";
  EXPECT_TRUE(plat::CreateDirectories(ugs));
  plat::SetProgramDirectory(dir_.path());
  // The ugs directory is looked for below the program directory when the system directory names no
  // drive, so both are set to the test's own tree.
  foundation::config().pathTable[foundation::kSystemDirectory] = dir_.path();
  plat::testkit::WriteFileBytes(ugs + "anlage.ugs",
                                "Kopfzeile\r\n"
                                "  ART 100                 2,5\r\n"
                                "  ART 200\n"
                                "\r\n"
                                "  ART 100                 zwei\r\n"
                                "  ART 200                    1\r\n");
  // ugs is captured by value because the function stays in services() and must not depend on the
  // local string. The choice returned is a bare file name, which the operation has to find in the
  // ugs directory.
  services().chooseFile = [ugs](const ShortStr& mask, const ShortStr&, const ShortStr&) {
    EXPECT_EQ(mask, ugs + "*.ugs");
    return FileChoice{0, "anlage.ugs"};
  };
  At(5);
  RunSpecialFunctionOperation(14);
  EXPECT_EQ(PositionLines(), (std::vector<std::string>{"ART-100 2.50", "ART-200 0.00"}));
  EXPECT_TRUE(
      Shown("Achtung: Ung\xC3\xBCltige Zahl in anlage.ugs, Zeile 5 - \xC3\x9C"
            "bernahme abgebrochen!"));
  EXPECT_TRUE(PositionsOwnRecords({"ART-100", "ART-200"}));
}

TEST_F(JumboListTest, MarkedEntriesOfBothPickListsAreWrittenAndTheListsEmptied) {
  // List 1 holds a service key and list 2 article keys. Services are written first, and within a
  // list the slot order counts, so A3 comes before A1.
  auto& lists = masterdata::browserGlobals().markLists;
  lists[1].count = 1;
  lists[1].slots[0].key = "L01";
  lists[2].count = 2;
  lists[2].slots[0].key = "A3";
  lists[2].slots[1].key = "A1";
  At(5);
  RunSpecialFunctionOperation(60);
  EXPECT_EQ(PositionLines(), (std::vector<std::string>{"L01", "A3", "A1"}));
  EXPECT_EQ(lists[1].count, 0);
  EXPECT_EQ(lists[2].count, 0);
}

TEST_F(JumboListTest, ResolvingNestedBillsInEveryOriginModeAndDepth) {
  struct Case {
    int origin;  // 0 entfällt, 1 Position erhalten, 2 Text erhalten
    int depth;   // 0 vollständig, 1 eine Ebene
    std::vector<std::string> positions;
  };
  // Bill X is resolved with quantity 2. A1 appears in both bills and is merged into one line: 2 *
  // 2 + 2 * 3 * 1 = 10. A3 comes from Y alone: 2 * 3 * 2 = 12.
  const std::vector<std::string> full = {"A1 10.00", "A3 12.00", "A2 2.00 alt"};
  // With one level, Y stays a position of its own with 2 * 3 = 6, and A1 counts just the direct 2
  // * 2 = 4.
  const std::vector<std::string> oneLevel = {"A1 4.00", "s-Y 6.00", "A2 2.00 alt"};
  // Keeping the origin puts its own line, number 1 with quantity 2, ahead of the resolved entries.
  // L01 closes the list in each case because it stands below the bill and must stay there.
  auto with = [](std::vector<std::string> v, const std::string& front) {
    v.insert(v.begin(), front);
    v.push_back("L01");
    return v;
  };
  auto plain = [](std::vector<std::string> v) {
    v.push_back("L01");
    return v;
  };
  const Case cases[] = {
      {0, 0, plain(full)},     {1, 0, with(full, "1 2.00")},     {2, 0, plain(full)},
      {0, 1, plain(oneLevel)}, {1, 1, with(oneLevel, "1 2.00")}, {2, 1, plain(oneLevel)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.origin) + "/" + std::to_string(c.depth));
    // Each case starts with an empty line store, since the one before has rewritten the document.
    AllocateLineStore(200, 50);
    At(10);
    ASSERT_TRUE(Write('m', "s-X"));
    // Write() leaves the cursor on the new position's line, so the quantity is set there and not
    // on a fixed line.
    SetLineQuantity(editor().CursorLine, 2, 2);
    RecalcPositionTotal(editor().CursorLine);
    At(20);
    ASSERT_TRUE(Write('s', "L01"));
    At(10);
    ReadLine(10);
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    // Tag 101 selects what becomes of the origin, tag 102 the depth, and tag 1 confirms.
    script.onForm("TStAufloesen", [c](plat::Form& f) {
      dynamic_cast<plat::RadioGroup&>(plat::ui::requireTag(f, 101)).setItemIndex(c.origin);
      dynamic_cast<plat::RadioGroup&>(plat::ui::requireTag(f, 102)).setItemIndex(c.depth);
      plat::ui::clickTag(f, 1);
    });
    RunSpecialFunctionOperation(25);
    EXPECT_EQ(PositionLines(), c.positions);
    std::vector<std::string> numbers;
    // Cuts each expected line at its first blank, "A1 10.00" to "A1"; "L01" has none and is kept
    // whole.
    for (const std::string& p : c.positions) numbers.push_back(p.substr(0, p.find(' ')));
    EXPECT_TRUE(PositionsOwnRecords(numbers));
    if (c.origin == 1) {
      EXPECT_EQ(lineStore().positions[1].kind, kPercentPosition);
    }
    if (c.origin == 2) {
      EXPECT_EQ(LineTypeOf(10), kTextLine);
      EXPECT_EQ(foundation::TrimBlanks(ColumnText(LineText(10), 1, 15)), "");
    }
  }
}

TEST_F(JumboListTest, ResolvingKeepsTheTextOfAnExtendedLayoutPositionWithoutItsHead) {
  lineStore().ExtendedLayout = true;
  At(10);
  ASSERT_TRUE(Write('m', "s-X"));
  const int positionLine = editor().CursorLine;
  ASSERT_EQ(LineTypeOf(10), kPositionHead);
  At(positionLine);
  ReadLine(positionLine);
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm("TStAufloesen", [](plat::Form& f) {
    dynamic_cast<plat::RadioGroup&>(plat::ui::requireTag(f, 101)).setItemIndex(2);
    dynamic_cast<plat::RadioGroup&>(plat::ui::requireTag(f, 102)).setItemIndex(1);
    plat::ui::clickTag(f, 1);
  });
  RunSpecialFunctionOperation(25);
  EXPECT_EQ(LineTypeOf(10), kTextLine) << "no head is left without its position";
  EXPECT_EQ(foundation::TrimBlanks(ColumnText(LineText(10), 2, 13)), "");
  EXPECT_EQ(LineTypeOf(positionLine), kTextLine);
  EXPECT_TRUE(PositionsOwnRecords({"A1", "s-Y", "A2"}));
}

TEST_F(JumboListTest, ResolvingNeedsABillAndEndsOnCancel) {
  At(10);
  ASSERT_TRUE(Write('m', "A1"));
  At(10);
  // No script is set up here, because on a plain article the operation must return before it opens
  // the dialog.
  RunSpecialFunctionOperation(25);  // no bill: no dialog
  At(20);
  ASSERT_TRUE(Write('m', "s-X"));
  At(20);
  {
    plat::ModalScript script;
    // Tag 2 cancels, after which the bill must still stand unresolved.
    script.onForm("TStAufloesen", [](plat::Form& f) { plat::ui::clickTag(f, 2); });
    RunSpecialFunctionOperation(25);
  }
  EXPECT_EQ(PositionLines(), (std::vector<std::string>{"A1", "s-X"}));
}

}  // namespace
}  // namespace documents::testing
