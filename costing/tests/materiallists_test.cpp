// The material lists as printed into the screen file, the list dialog's
// set-up, the filters and merging, and the article export.
#include "costing/materiallists.h"

#include <signal.h>
#include <sys/resource.h>

#include "costing/tests/site_fixture.h"
#include "documents/docsettings.h"
#include "foundation/pathslots.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"

namespace costing {
namespace {

using plat::ModalResult;

// Sets up an invoice whose material lists the tests print or export and compare with literal text.
// An expected amount is a node's amount times the quantity of its position, which is 2, 1 and 5
// for positions 1, 2 and 4.
class MaterialListsTest : public testing::SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    BuildInvoice();
    CaptureLists();
    auto& address = documents::documentAddress().current;
    address[1] = "Firma";
    address[2] = "Muster GmbH";
    address[3] = "Hauptstr. 1";
    address[4] = "12345 Ort";
    address[5] = "Abt. Einkauf";
    Article("m-2", "Kabel NYM", "3x1,5", "m", 1.2, 2.5);
    Article("m-1", "Dose", "UP", "St", 0.4, 0.9);
    Article("g-1", "Bohrhammer", "", "Tag", 20, 35);
    Article("l-1", "Monteur", "", "Std", 30, 45);
    Article("f-1", "Maler", "", "pau", 100, 120);
    // m-2 stands before m-1: the position-wise list keeps this order, while the overall list and
    // the export sort by article number. The last argument is the node's own price; m-1 costs 0.4
    // here and 0.5 in position 2, so merging has to average it.
    Position(1).materials = {testing::Node("m-2", 10, 1.2), testing::Node("m-1", 2, 0.4),
                             testing::Node("l-1", 1, 30)};
    Position(2).materials = {testing::Node("m-1", 3, 0.5), testing::Node("g-1", 1, 20)};
    Position(3).materials = {testing::Node("f-1", 9, 100)};  // the alternative: never listed
    // Quantity 5 turns the 0.2 into 1.00 pau at 100.00. Were the alternative's nine units counted
    // too, f-1 would show a larger amount.
    Position(4).materials = {testing::Node("f-1", 0.2, 100)};
  }
  // Puts an article into the master data with its texts, unit and prices. The lists take their
  // prices from the nodes, the export from the `ek` and `vk` given here, so the two can differ:
  // m-1 is 0.44 in the overall list and 0.40 in the export.
  documents::MasterArticle& Article(const ShortStr& number, const ShortStr& text1, const ShortStr& text2,
                                    const ShortStr& unit, Extended ek, Extended vk) {
    documents::MasterArticle& a = master_.Article(number, ek, vk);
    a.text1 = text1;
    a.text2 = text2;
    a.unit = unit;
    return a;
  }
  // Runs menu 81 with the dialog answered by `answer`.
  void RunList(const std::function<void(plat::Form&)>& answer) {
    // The script has to be in place before PrintMaterialLists opens its dialog, which waits for
    // its answer inside that call. `answer` makes its choices first, then tag 1 confirms them.
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.onForm("TM_LISTE", [&](plat::Form& f) {
      answer(f);
      plat::ui::clickTag(f, 1);
    });
    PrintMaterialLists(false);
  }
  // An output shorter than the head gives an empty body instead of an iterator past the end.
  std::vector<std::string> Body() const {
    // The head takes 13 lines; the body follows.
    return std::vector<std::string>(printed.begin() + std::min<std::size_t>(13, printed.size()),
                                    printed.end());
  }
  // The head carries the current day, so the expected text has to be put together at run time.
  static std::string Today() { return foundation::DateToMaskStr("dd.mm.yyyy", foundation::GetToday()); }
};

TEST_F(MaterialListsTest, TheOverallListWithPrices) {
  RunList([](plat::Form&) {});
  const std::vector<std::string> expected = {
      " Materialliste        Datum: " + Today() + "   Seite: 1",
      "",
      " Firma",
      " Muster GmbH",
      " Hauptstr. 1",
      " 12345 Ort",
      "",
      " Abt. Einkauf                                 zu Auftrag Nr.: R-1001",
      "",
      " Betreff: Neubau Halle",
      "",
      " Nr.               Artikel                           Menge           EP      GP",
      " ------------------------------------------------------------------------------",
      " f-1               Maler                             1.00 pau   100.00   100.00",
      "",
      " g-1               Bohrhammer                        1.00 Tag    20.00    20.00",
      "",
      " l-1               Monteur                           2.00 Std    30.00    60.00",
      "",
      " m-1               Dose                              7.00 St      0.44     3.10",
      "                   UP",
      " m-2               Kabel NYM                        20.00 m       1.20    24.00",
      "                   3x1,5",
      " ------------------------------------------------------------------------------",
      "                                                                         207.10",
  };
  EXPECT_EQ(printed, expected);
}

// A merged article's unit value is an average: its cent comes from the
// average's decimal, half cents away from zero, like the line value's.
TEST_F(MaterialListsTest, TheMergedUnitValueIsRoundedFromItsDecimal) {
  // In the first case 1000.00 and 1000.01 average to 1000.005, which must print as 1000.01. Binary
  // floating point has no exact form for such a half cent and may hold slightly less, so rounding
  // the raw value could lose the cent. The negative pair averages -0.015 and must give -0.02.
  struct Case {
    const char* first;
    const char* second;
    const char* line;  // EP and GP: (first + second) / 2 and first + second
  } cases[] = {
      {"1000.00", "1000.01", "    2.00 St   1000.01  2000.01"},
      {"0.01", "0.02", "    2.00 St      0.02     0.03"},
      {"-0.01", "-0.02", "    2.00 St     -0.02    -0.03"},
      {"4999.99", "5000.00", "    2.00 St   5000.00  9999.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    printed.clear();
    // Position 1 has quantity 2, position 2 quantity 1: one of each price.
    Position(1).materials = {testing::Node("m-1", 0.5L, foundation::TextToReal(c.first))};
    Position(2).materials = {testing::Node("m-1", 1, foundation::TextToReal(c.second))};
    // With f-1 gone from here, m-1 is the one article left to list.
    Position(4).materials = {};
    RunList([](plat::Form&) {});
    std::string found;
    // Column 49 lies at the start of the quantity field, so the number and the text are cut off.
    // If no m-1 line is printed, `found` stays empty and the comparison fails.
    for (const std::string& line : printed)
      if (line.rfind(" m-1 ", 0) == 0) found = line.substr(49);
    EXPECT_EQ(found, c.line);
  }
}

// Tag 101 chooses the position-wise list and tag 105 the metal columns, which take the place of EP
// and GP. The articles are given no copper weight, so both columns stay blank, and no Summe line
// closes a position.
TEST_F(MaterialListsTest, ThePositionWiseListInMetalModeOnePrintsBlanksForCopper) {
  foundation::config().options.metalMode = 1;
  RunList([](plat::Form& f) {
    plat::ui::clickTag(f, 101);
    plat::ui::clickTag(f, 105);
  });
  const std::vector<std::string> body = Body();
  const std::vector<std::string> expected = {
      " 00.01    2.00 pos 100.01",  // columns 3 to 58 of the position line
      "",
      " m-2               Kabel NYM                        20.00 m",
      "                   3x1,5",
      " m-1               Dose                              4.00 St",
      "                   UP",
      " l-1               Monteur                           2.00 Std",
      "",
      "",
      "",
      " 00.02    1.00 pos 100.02",
  };
  // The length is asserted first, because the range below would run past the end of a shorter
  // body. The comparison covers the first position and the title of the second.
  ASSERT_GE(body.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + expected.size()), expected);
  EXPECT_EQ(printed[11], " Nr.               Artikel                           Menge     Cu(kg)  Diff(DM)");
}

// Nodes are not merged across positions: m-1 stands at 0.40 in the first and at 0.50 in the
// second. The sums are 24.00 + 1.60 + 60.00 = 85.60, 1.50 + 20.00 = 21.50 and 100.00, together the
// 207.10 of the overall list. The alternative position is left out with its title.
TEST_F(MaterialListsTest, ThePositionWiseListWithPricesSumsEachPosition) {
  RunList([](plat::Form& f) { plat::ui::clickTag(f, 101); });
  const std::vector<std::string> expected = {
      " 00.01    2.00 pos 100.01",
      "",
      " m-2               Kabel NYM                        20.00 m       1.20    24.00",
      "                   3x1,5",
      " m-1               Dose                              4.00 St      0.40     1.60",
      "                   UP",
      " l-1               Monteur                           2.00 Std    30.00    60.00",
      "",
      " Summe:                                                                   85.60",
      " ------------------------------------------------------------------------------",
      "",
      "",
      " 00.02    1.00 pos 100.02",
      "",
      " m-1               Dose                              3.00 St      0.50     1.50",
      "                   UP",
      " g-1               Bohrhammer                        1.00 Tag    20.00    20.00",
      "",
      " Summe:                                                                   21.50",
      " ------------------------------------------------------------------------------",
      "",
      "",
      " 00.01    5.00 pos 200.01",
      "",
      " f-1               Maler                             1.00 pau   100.00   100.00",
      "",
      " Summe:                                                                  100.00",
      " ------------------------------------------------------------------------------",
  };
  EXPECT_EQ(Body(), expected);
}

TEST_F(MaterialListsTest, CopperColumnsInTheOverallList) {
  foundation::config().options.metalMode = 1;
  costingState().copperQuote = Real48(250.0L);
  master_.articles["m-2"].copperWeight = Real48(0.05L);
  master_.articles["m-2"].copperBaseQuote = "150";
  RunList([](plat::Form& f) { plat::ui::clickTag(f, 105); });
  const std::vector<std::string> body = Body();
  ASSERT_FALSE(body.empty());
  // 20 m at 0.05 kg make 1.000 kg of copper; the quote 250 against the base 150 per 100 kg adds
  // 1.00 per kg, so both columns show 1.000. Index 8 is the first line of m-2: f-1, g-1 and l-1
  // each take two lines with the blank after them, and m-1 takes two with its second text.
  EXPECT_EQ(body[8], " m-2               Kabel NYM                        20.00 m      1.000    1.000");
  // The other articles have no copper weight, so the totals equal the values of m-2.
  EXPECT_EQ(body.back(), " " + std::string(64, ' ') + "1.000    1.000");
}

// One choice in the dialog with the title and article numbers it must produce; `filter` is the
// item index in the combo box.
struct FilterCase {
  int16_t filter;
  bool merge;
  const char* title;
  std::vector<std::string> numbers;
};

class MaterialFilterTest : public MaterialListsTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(MaterialFilterTest, ListsByFilterAndMerging) {
  const FilterCase& c = GetParam();
  RunList([&](plat::Form& f) {
    // Merging is on when the dialog opens, so the click on tag 107 switches it off. m-1 then gets
    // one line from position 1 and another from position 2.
    if (!c.merge) plat::ui::clickTag(f, 107);
    auto* combo = dynamic_cast<plat::ComboBox*>(f.findComponent("Feld150"));
    // A failed assertion leaves just this lambda; RunList would still confirm the dialog, with the
    // filter untouched.
    ASSERT_NE(combo, nullptr);
    combo->setItemIndex(c.filter);
  });
  std::vector<std::string> numbers;
  // An article line has one blank and then the number, which is three characters long here. Second
  // text lines and the total begin with more blanks, and the rules have a dash after the blank, so
  // they are passed over.
  for (const std::string& line : Body())
    if (line.size() > 2 && line[0] == ' ' && line[1] != ' ' && line[1] != '-')
      numbers.push_back(line.substr(1, 3));
  EXPECT_EQ(numbers, c.numbers);
  EXPECT_EQ(printed[0].substr(0, 1 + std::string(c.title).size()), std::string(" ") + c.title);
  EXPECT_EQ(materialTable().MaterialListFilter, 0) << "the filter goes back to all articles";
}

INSTANTIATE_TEST_SUITE_P(
    Filters, MaterialFilterTest,
    ::testing::Values(FilterCase{0, true, "Materialliste", {"f-1", "g-1", "l-1", "m-1", "m-2"}},
                      FilterCase{1, true, "Lohnliste", {"l-1"}},
                      FilterCase{2, true, "Materialliste", {"m-1", "m-2"}},
                      FilterCase{3, true, "Ger\x84teliste", {"g-1"}},
                      FilterCase{4, true, "Fremdleistungen", {"f-1"}},
                      FilterCase{2, false, "Materialliste", {"m-1", "m-1", "m-2"}}));

TEST_F(MaterialListsTest, TheDialogAdjustsItselfBeforeItIsShown) {
  struct Case {
    int metalMode;
    bool stockProgram;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
    foundation::config().options.metalMode = c.metalMode;
    const std::string sarnok = foundation::config().pathTable[foundation::kSystemDirectory] + "sarnok.exe";
    // The runs share one directory, so the file written for mode 1 has to go again before mode 2.
    // Its presence decides whether the control with tag 104 is enabled.
    if (c.stockProgram)
      plat::testkit::WriteFileBytes(sarnok, "");
    else
      (void)plat::RemoveFile(sarnok);  // not there in every case
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.onForm("TM_LISTE", [&](plat::Form& f) {
      EXPECT_EQ(f.caption(), "Druck Liste der Artikel");
      auto& form = dynamic_cast<forms::TEntryForm&>(f);
      auto* stock = dynamic_cast<plat::Control*>(form.FindTag(104));
      auto* metal = dynamic_cast<plat::RadioButton*>(form.FindTag(105));
      ASSERT_NE(stock, nullptr);
      ASSERT_NE(metal, nullptr);
      EXPECT_EQ(stock->enabled(), c.stockProgram);
      EXPECT_EQ(metal->visible(), c.metalMode != 0);
      // Mode 0 hides the button, yet its text is still checked: modes 0 and 2 share the second
      // caption. That literal is split after \xE4 because the hex escape would otherwise take the
      // following c as another digit.
      EXPECT_EQ(metal->text(), c.metalMode == 1 ? "&Kupfer-Diff."
                                                : "mit &Gewicht / Oberfl\xE4"
                                                  "che");
      // Tag 2 leaves the dialog without printing, so `printed` stays empty through all the runs.
      plat::ui::clickTag(f, 2);
    });
    PrintMaterialLists(false);
    EXPECT_TRUE(printed.empty());
  }
}

// Amounts are merged as in the overall list, but the prices are those of the master data: m-1 has
// 7.000 pieces at 0.40 and 0.90, although position 2 costs it at 0.50.
TEST_F(MaterialListsTest, TheExportWritesTheArticlesWithTheirPrices) {
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  PrintMaterialLists(true);
  EXPECT_EQ(script.lastMessage().text, "Artikel fuer Z-Preis exportiert");
  const std::string expected =
      "f-1                    1.000    100.00    120.00\r\n"
      "g-1                    1.000     20.00     35.00\r\n"
      "l-1                    2.000     30.00     45.00\r\n"
      "m-1                    7.000      0.40      0.90\r\n"
      "m-2                   20.000      1.20      2.50\r\n";
  EXPECT_EQ(plat::testkit::ReadFileBytes(dir_.path() + "stamm/artikel.tmp"), expected);
}

TEST_F(MaterialListsTest, AnExportThatCannotBeWrittenSaysSo) {
  const std::string path = dir_.path() + "stamm/artikel.tmp";
  plat::testkit::WriteFileBytes(path, "alt\r\n");
  // The test never creates this directory, so the export has nowhere to write. The earlier file
  // under the former path must keep its bytes.
  foundation::config().pathTable[foundation::kMasterDataDirectory] = dir_.path() + "fehlt/";
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  PrintMaterialLists(true);
  EXPECT_NE(script.lastMessage().text, "Artikel fuer Z-Preis exportiert");
  EXPECT_EQ(plat::testkit::ReadFileBytes(path), "alt\r\n");
  EXPECT_FALSE(plat::FileExists(dir_.path() + "fehlt/artikel.tmp"));
}

// The export goes in whole or not at all: when the disk takes only part of
// it, the last file stays and no success is announced.
TEST_F(MaterialListsTest, AnExportCutShortLeavesTheLastFile) {
  const std::string path = dir_.path() + "stamm/artikel.tmp";
  plat::testkit::WriteFileBytes(path, "alt\r\n");
  // The size limit and the ignored signal apply to a whole process, so they are set in a child and
  // end with it. SIGXFSZ is ignored first, since by default it ends the process; after that a
  // write beyond the limit fails with an error instead. The exit code tells the parent what went
  // wrong: 1 for no message or an announced success, 2 for a changed file.
  const pid_t child = plat::testkit::ForkChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Just the soft limit is lowered; the hard one goes back as getrlimit read it. The limit
    // applies to writing, so the check below can still read the file.
    limit.rlim_cur = 100;  // less than the export's five lines
    ::setrlimit(RLIMIT_FSIZE, &limit);
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    PrintMaterialLists(true);
    if (script.messages().empty() || script.lastMessage().text == "Artikel fuer Z-Preis exportiert") return 1;
    return plat::testkit::ReadFileBytes(path) == "alt\r\n" ? 0 : 2;
  });
  EXPECT_EQ(plat::testkit::WaitChild(child), 0);
  EXPECT_EQ(plat::testkit::ReadFileBytes(path), "alt\r\n");
}

}  // namespace
}  // namespace costing
