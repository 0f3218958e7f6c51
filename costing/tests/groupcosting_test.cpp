/*
 * Drives the group costing through a small document built in memory and checks the prices that
 * come out. A test lays positions on lines with Material, calls a costing entry point such as
 * ApplyCostingGroup, and reads the result back from the position records and the lines. Printer,
 * pickers and dialogs are callbacks in costingServices() and dialogs(), so a test swaps them for
 * lambdas that record what they are given and hand back prepared answers. These have to be
 * installed before the call, because the code under test asks them while it runs.
 */
#include "costing/groupcosting.h"

#include <gtest/gtest.h>

#include "costing/groupdialog.h"
#include "costing/tests/costing_fixture.h"
#include "documents/costinggroups.h"
#include "documents/docsettings.h"
#include "forms/widentry.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/application.h"
#include "platform/io/messagebox.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"
#include "platform/testsupport/road.h"

namespace costing {
namespace {

using documents::kArticlePosition;
using documents::kLabourVk;
using documents::kMaterialEk;
using documents::kMaterialVk;
using documents::kPercentPosition;
using documents::kServicePosition;
using documents::kTimeMinutes;

using testing::R;

// Printer output ends up in printed_, so a test can compare a printed list line by line. The
// callbacks hold this and are valid only as long as the fixture object lives.
class GroupCostingTest : public testing::CostingTest {
 protected:
  void SetUp() override {
    CostingTest::SetUp();
    auto& p = costingServices().printer;
    // Returning true lets the printing go on.
    p.begin = [](const ShortStr&) { return true; };
    p.line = [this](const ShortStr& l) { printed_.push_back(l); };
    // The marker makes the end call visible: a list that was begun but not closed would lack it,
    // and lines printed after the end would follow it.
    p.end = [this] { printed_.push_back("<end>"); };
  }
  // A position with material EK and VK, of a kind.
  static void Material(int line, const ShortStr& number, int kind, Extended ek, Extended vk,
                       Extended quantity = 1) {
    // The line number serves as the position number too, so Vk(3), UnitPrice(3) and Position(3)
    // mean the same entry in these tests. Mind the order: Material takes EK before VK,
    // CostedPosition takes the VK array first. Material sits in the second slot of both arrays.
    CostedPosition(line, line, number, quantity, {0, vk, 0, 0}, {0, ek, 0, 0});
    Position(line).kind = static_cast<uint8_t>(kind);
  }
  std::vector<ShortStr> printed_;
};

// Group "12" of kind 1 takes positions whose number begins with 12. "1" is too short and "212" has
// the 12 in the wrong place, so both keep 11. The percent position 125 goes along with the
// services, the article 126 does not, and 127 is held back by its lock.
TEST_F(GroupCostingTest, GroupMarkupByNumberPrefixAndKind) {
  const char* numbers[] = {"12", "123", "12x", "1", "212"};
  int line = 1;
  for (const char* n : numbers) Material(line++, n, kServicePosition, 10, 11);
  Material(6, "125", kPercentPosition, 10, 11);
  Material(7, "126", kArticlePosition, 10, 11);
  Material(8, "127", kServicePosition, 10, 11);
  Position(8).lock = 1;
  ASSERT_TRUE(ApplyCostingGroup("12", 1, 25));
  // 12.5 is the EK 10 x 1.25; the old VK of 11 plays no part in it.
  const Extended expected[] = {12.5L, 12.5L, 12.5L, 11, 11, 12.5L, 11, 11};
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(Vk(k, kMaterialVk), expected[k - 1]) << k;
  EXPECT_EQ(UnitPrice(1), 12.5L);
  EXPECT_EQ(GroupTargetText(1, "12"), "25.00");
  // The target belongs to key and kind together, so the same key under kind 2 has no text.
  EXPECT_EQ(GroupTargetText(2, "12"), "");
  // 0 % is no mark-up, 100000 % is beyond the limit and also none.
  for (Extended percent : {0.0L, 100000.0L}) {
    ASSERT_TRUE(ApplyCostingGroup("12", 1, percent));
    // The VK goes back to the EK of 10 and does not stay at the 12.5 of the earlier call.
    EXPECT_EQ(Vk(1, kMaterialVk), 10);
  }
  // Three calls with the same key and kind share one entry; a repeated group replaces its value
  // and uses up no further place.
  EXPECT_EQ(documents::costingGroups().count, 1);
  // A key longer than 8 characters is kept cut in the table.
  ASSERT_TRUE(ApplyCostingGroup("123456789", 1, 10));
  EXPECT_EQ(documents::costingGroups().entries[1].key.str(), "12345678");
  // The lookup with the full nine characters still finds the entry, so the key is cut there as
  // well.
  EXPECT_EQ(GroupTargetText(1, "123456789"), "10.00");
}

// "/MA" marks up services and articles alike and leaves the locked position 3 alone. "/LO" takes
// an hourly rate, not a percentage: 90 minutes at 48 give 90 / 60 x 48 = 72 for position 1.
TEST_F(GroupCostingTest, LabourAndAllMaterial) {
  Material(1, "A", kServicePosition, 10, 11);
  Position(1).setValue(kTimeMinutes, 90);
  // The VK starts at 0, which shows that the mark-up is worked out from the EK: 7.77 x 1.2 =
  // 9.324.
  Material(2, "B", kArticlePosition, 7.77L, 0);
  Material(3, "C", kServicePosition, 10, 11);
  Position(3).lock = 1;
  EXPECT_TRUE(ApplyCostingGroup("/MA", 1, 20));
  EXPECT_EQ(Vk(1, kMaterialVk), 12);                               // exactly 10 x 1.2
  EXPECT_EQ(Vk(2, kMaterialVk), foundation::TextToReal("9.324"));  // not rounded here
  EXPECT_EQ(Vk(3, kMaterialVk), 11);
  EXPECT_TRUE(ApplyCostingGroup("/LO", 1, 48));
  // The labour group also writes its value into the shared configuration as rate2.
  EXPECT_EQ(foundation::config().labourRates.rate2.value(), 48);
  EXPECT_EQ(Vk(1, kLabourVk), 72);
  EXPECT_EQ(UnitPrice(1), 84);  // the line shows the cents
  EXPECT_EQ(GroupTargetText(1, "/LO"), "48.00");
}

// The copper quote changes the EK, and the VK follows in the old ratio. Three ways are covered: an
// article priced by its own copper weight, a service with a material list on the position, and a
// service without one, whose copper comes from the master record.
TEST_F(GroupCostingTest, CopperForArticlesAndServicesWithTheSurchargeNode) {
  auto& wire = master_.Article("W1", 5, 9);
  wire.copperWeight = Real48(2.0L);
  wire.copperBaseQuote = "150";
  Material(1, "W1", kArticlePosition, 5, 10);
  Material(2, "S1", kServicePosition, 20, 30);
  // The 50 of "l-9" does not enter the material EK: 3 x 5 for the wire plus 6 surcharge make 21,
  // not 71.
  Position(2).materials = {testing::Node("W1", 3, 5), testing::Node("l-9", 1, 50)};
  Material(3, "S2", kServicePosition, 0, 4);  // EK 0: the VK moves by the new EK
  master_.Service("S2", {{"W1", Real48(1.0L)}}).values[kMaterialEk] = Real48(6.0L);
  EXPECT_TRUE(ApplyCostingGroup("/CU", 2, 150));
  EXPECT_EQ(Vk(1, kMaterialEk), 5);  // base quote equals the quote
  EXPECT_EQ(Vk(1, kMaterialVk), 10);
  EXPECT_EQ(Vk(3, kMaterialEk), 6);
  // There is no ratio to keep with an EK of 0, so the new EK is added: 4 + 6 = 10.
  EXPECT_EQ(Vk(3, kMaterialVk), 10);
  EXPECT_TRUE(ApplyCostingGroup("/CU", 2, 250));
  EXPECT_EQ(costingState().copperQuote.value(), 250);
  EXPECT_EQ(Vk(1, kMaterialEk), 7);  // 5 + (250 - 150) x 2 x 0.01
  // The ratio 10 / 5 is kept, so 7 becomes 14.
  EXPECT_EQ(Vk(1, kMaterialVk), 14);
  // 3 x 5 of the list and 6.00 copper surcharge (3 x 2 kg x 1.00).
  EXPECT_EQ(Vk(2, kMaterialEk), 21);
  // The position began with 30 over 20, a factor of 1.5, which still holds after two quotes: 21 x
  // 1.5 = 31.5.
  EXPECT_EQ(Vk(2, kMaterialVk), R(21 * R(30.0L / 20)));
  // The surcharge is a third node, put in front of the two given ones.
  ASSERT_EQ(Position(2).materials.size(), 3u);
  EXPECT_EQ(Position(2).materials[0].name.str(), "Cu-Zuschlag");
  EXPECT_EQ(Position(2).materials[0].price.value(), 6);
  EXPECT_EQ(Vk(3, kMaterialEk), 8);  // the service's 6 + 2 kg x 1.00
  EXPECT_EQ(Vk(3, kMaterialVk), R(8 * (10.0L / 6)));
  // Again: the node is emptied before it is summed, so the EK stays.
  EXPECT_TRUE(ApplyCostingGroup("/CU", 2, 250));
  EXPECT_EQ(Vk(2, kMaterialEk), 21);
  EXPECT_EQ(Position(2).materials.size(), 3u);
  EXPECT_EQ(GroupTargetText(2, "/CU"), "250.00");
}

// The overview sums amounts by quantity: EK 2 x 10 + 5 = 25, VK 2 x 12.5 + 5 = 30. The actual
// mark-up is then 5 / 25 = 20 %, below the target of 25 % because the locked position counts in
// the sums but is not marked up.
TEST_F(GroupCostingTest, OverviewLinesCountLockedPositionsAndThe101stGroupIsRefused) {
  Material(1, "12a", kServicePosition, 10, 12.5L, 2);
  Material(2, "12b", kServicePosition, 5, 5, 1);
  Position(2).lock = 1;
  Material(3, "12c", kServicePosition, 99, 99, 1);
  // This line type stays out of the sums; otherwise its 99 would show in both columns.
  documents::SetLineType(3, documents::kAltShortPosition);
  EXPECT_TRUE(ApplyCostingGroup("12", 1, 25));
  EXPECT_EQ(FormatGroupOverviewLine(1, "12", "Kabel und Leitungen"),
            "12     Kabel und Leitungen                   25.00     25.00     30.00   20.00");
  EXPECT_EQ(FormatGroupListLine("12", "Kabel", 1), "12     Kabel" + ShortStr(30, ' ') + "25.00");
  master_.contents = {{"12", 1, "Kabel"}, {"/CU", 2, "Kupfer"}};
  PrintCostingGroupOverview();
  ASSERT_EQ(printed_.size(), 9u);
  EXPECT_EQ(printed_[4], "Gruppe        Bezeichnung                   Mat-EK  Auf-Soll    Mat-VK Auf-Ist");
  // No quote has been set, so the target column is ten blanks. The line ends after the VK, since
  // an EK of 0 gives no actual mark-up.
  EXPECT_EQ(printed_[7],
            "/CU    Kupfer                                 0.00" + ShortStr(10, ' ') + "      0.00");
  // G1 to G99 join the existing "12" and fill the table to its 100 entries.
  for (int i = 1; i < documents::kMaxCostingGroups; ++i)
    ASSERT_TRUE(ApplyCostingGroup("G" + std::to_string(i), 1, 5));
  EXPECT_FALSE(ApplyCostingGroup("G100", 1, 50));
  // A refused group must have no effect at all: the quote stays 0 although "/CU" would otherwise
  // store it. The place in the table is therefore settled before any price or rate changes.
  EXPECT_FALSE(ApplyCostingGroup("/CU", 2, 999));
  EXPECT_EQ(costingState().copperQuote.value(), 0);
  EXPECT_EQ(Vk(1, kMaterialVk), 12.5L);
  EXPECT_EQ(Boxes(), std::vector<std::string>(2, "Zu viele Kalkulations-Gruppen (max. 100)!"));
  EXPECT_TRUE(ApplyCostingGroup("12", 1, 50));  // an existing group still takes a new value
  EXPECT_EQ(Vk(1, kMaterialVk), 15);
}

// The command loops between the group list and the dialog until the picker ends it.
TEST_F(GroupCostingTest, GroupDialogAndMenu112) {
  documents::settings().costingGroups = true;
  master_.contents = {{"12", 1, "Kabel"}, {"/CU", 2, "Kupfer"}};
  Material(1, "12a", kServicePosition, 10, 10);
  std::vector<std::vector<ShortStr>> lists;
  // 0 and 1 choose the two groups of the contents and open the dialog, -2 leads to yet another
  // list, -1 leaves the loop. That makes four lists and two dialogs.
  std::vector<int> answers = {0, 1, -2, -1};
  costingServices().pickers.groupList = [&](const std::vector<ShortStr>& lines) {
    lists.push_back(lines);
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
  };
  std::vector<GroupDialogParams> shown;
  dialogs().groupDialog = [&](GroupDialogParams& p) {
    shown.push_back(p);
    // Only the first dialog applies a mark-up; the second, for "/CU", is just looked at.
    if (shown.size() == 1) {
      EXPECT_EQ(p.apply(30).substr(0, 12), "12     Kabel");
    }
  };
  RunCostingGroupCosting();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].groupText, "12     Kabel" + ShortStr(30, ' '));
  // Three columns of ten characters: EK, target and VK.
  EXPECT_EQ(shown[0].valuesText.size(), 30u);
  EXPECT_FALSE(shown[0].valuesHidden);
  EXPECT_TRUE(shown[1].valuesHidden);
  EXPECT_EQ(Vk(1, kMaterialVk), 13);
  ASSERT_EQ(lists.size(), 4u);
  // The list is built anew in each round, so the 30 % just applied already stands in the second
  // one.
  EXPECT_EQ(lists[1][0], "12     Kabel" + ShortStr(30, ' ') + "30.00");
  EXPECT_EQ(printed_.back(), "<end>");
  documents::settings().costingGroups = false;
  // An answer is ready in case the picker is asked, yet the count of four lists shows that the
  // switched-off setting ends the command before that.
  answers = {0};
  RunCostingGroupCosting();
  EXPECT_EQ(lists.size(), 4u);
}

// One position for each outcome: a service and two articles found, one of each kind missing, and
// the number "1", which is neither looked up nor logged.
TEST_F(GroupCostingTest, ResetToMasterCostingLogsMissingMasterRecords) {
  master_.Service("S1").values = {Real48(60.0L), Real48(20.0L), Real48(30.0L), Real48(5.0L), Real48(6.0L)};
  master_.services["S1"].price = Real48(36.0L);
  auto& a = master_.Article("A1", 4, 8);
  a.timeMinutes = 30;
  // Header price group 2 picks this price, so the VK of A1 becomes 7.5 and not the general 8.
  a.groupPrices.set(2, Real48(7.5L));
  master_.Article("A2", 4, 8).timeMinutes = documents::kNoArticleTime;
  foundation::config().options.articleMinutes = true;
  foundation::config().labourRates.rate1 = Real48(40.0L);
  foundation::config().labourRates.rate2 = Real48(50.0L);
  documents::lineStore().header.priceGroup = 2;
  Material(1, "S1", kServicePosition, 1, 1);
  Position(1).materials = {testing::Node("X", 1, 1)};
  // The reset reaches locked positions as well and takes the lock off.
  Position(1).lock = 1;
  Material(2, "gone", kServicePosition, 1, 2);
  Position(2).materials = {testing::Node("X", 1, 1)};
  Material(3, "A1", kArticlePosition, 1, 1);
  Material(4, "A2", kArticlePosition, 1, 1);
  Material(5, "lost", kArticlePosition, 1, 3);
  Material(6, "1", kServicePosition, 1, 2);
  // The first call is declined and must leave prices and printer untouched; the second then
  // carries out the reset.
  boxes_.answerNext(plat::ModalResult::No);
  ResetPositionsToMasterCosting();
  EXPECT_TRUE(printed_.empty());
  EXPECT_EQ(Vk(1, kMaterialVk), 1);
  ResetPositionsToMasterCosting();
  EXPECT_EQ(printed_, (std::vector<ShortStr>{"Protokoll fehlende Stammpositionen", "",
                                             "Leistung: gone nicht vorhanden!",
                                             "Artikel: lost nicht vorhanden!", "<end>"}));
  EXPECT_EQ(Position(1).lock, 0);
  EXPECT_TRUE(Position(1).materials.empty());
  EXPECT_EQ(Vk(1, kLabourVk), 30);
  EXPECT_EQ(UnitPrice(1), 36);
  // The missing service keeps its list and prices.
  EXPECT_EQ(Position(2).materials.size(), 1u);
  EXPECT_EQ(UnitPrice(2), 2);
  EXPECT_EQ(Vk(3, kMaterialVk), 7.5L);
  EXPECT_EQ(Vk(3, kMaterialEk), 4);
  // 30 minutes at rate1 40 give 20; at rate2 50 they give the 25 of the VK below.
  EXPECT_EQ(Vk(3, documents::kLabourEk), 20);
  EXPECT_EQ(Vk(3, kLabourVk), 25);
  EXPECT_EQ(UnitPrice(3), 7.5L);  // the sales price, as the master costing sets it
  // kNoArticleTime marks an article without a time and must not reach the position as a number of
  // minutes.
  EXPECT_EQ(Vk(4, kTimeMinutes), 0);
  EXPECT_EQ(UnitPrice(5), 3);
  EXPECT_EQ(UnitPrice(6), 2);
}

// A slip of Return on the reset question keeps every position's costing;
// the box carries the program's title, not a blank one.
TEST_F(GroupCostingTest, ReturnOnTheResetQuestionKeepsThePositions) {
  namespace road = plat::road;
  Material(1, "A", kServicePosition, 10, 11);
  Position(1).lock = 1;
  const std::string title = plat::Application::instance().title();
  // The walk recognises the box by this title, so it has to differ from other window titles. Title
  // and hook belong to the whole program and are put back after the walk.
  plat::Application::instance().setTitle("Trelmoskar");
  plat::MessageBoxHook hook = plat::setMessageBoxHook(nullptr);  // the real box
  road::Walk walk;
  // The reset does not return before the box is answered, so the later steps act while it is still
  // open.
  walk.act("the reset", [] { ResetPositionsToMasterCosting(); })
      .until("the question", [] { return road::ActiveTitle() == "Trelmoskar"; })
      .check([] {
        EXPECT_NE(road::ActiveWindowText().find("Alle Positionen auf Stammkalkulation setzen ?"),
                  std::string::npos);
      })
      .act("Return", [] { road::Key(plat::VK_RETURN); })
      .until("the box gone", [] { return road::ActiveTitle() != "Trelmoskar"; });
  EXPECT_TRUE(walk.run(2000));
  plat::setMessageBoxHook(std::move(hook));
  plat::Application::instance().setTitle(title);
  // "A" has no master record here, so a reset that went ahead would have printed the log.
  EXPECT_TRUE(printed_.empty());
  EXPECT_EQ(Position(1).lock, 1);
}

// The position under the cursor gets the number, and not until a master record for it is found.
TEST_F(GroupCostingTest, AssignMasterPositionChecksTheNumberFirst) {
  master_.Article("A9", 3, 6);
  Material(1, "old", kArticlePosition, 1, 2);
  Material(2, "other", kArticlePosition, 1, 2);
  costingState().masterKind = 2;
  documents::editor().CursorLine = 2;
  std::vector<ShortStr> asked;
  // An empty answer opens the contents list, whose choice is offered in a second question; "nope"
  // then fails the check. "A9" is left for the second call.
  std::vector<ShortStr> typed = {"", "nope", "A9"};
  auto& pickers = costingServices().pickers;
  // A mark comes back for other kinds only, so asking for the wrong kind would show up in the
  // recorded questions.
  pickers.takeFirstMark = [](int kind) { return kind == 2 ? ShortStr() : ShortStr("S"); };
  pickers.contentsDirectory = [](int) { return ShortStr("from list"); };
  pickers.askNumber = [&](const ShortStr& caption, ShortStr& answer) {
    // Recorded before the answer is overwritten, so the preset text is what gets compared.
    asked.push_back(caption + "|" + answer);
    answer = typed.front();
    typed.erase(typed.begin());
    return true;
  };
  AssignMasterPosition();
  EXPECT_EQ(asked, (std::vector<ShortStr>{"Artikel aus Stammdaten zuordnen|*",
                                          "Artikel aus Stammdaten zuordnen|from list"}));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Artikel: nope nicht vorhanden!"});
  EXPECT_EQ(Position(2).number.str(), "other");
  AssignMasterPosition();
  EXPECT_EQ(Position(2).number.str(), "A9");
  EXPECT_EQ(UnitPrice(2), 6);
  EXPECT_EQ(Position(1).number.str(), "old");
  pickers.askNumber = [](const ShortStr&, ShortStr&) { return false; };
  AssignMasterPosition();
  EXPECT_EQ(Position(2).number.str(), "A9");
}

// The import sets the VK of unlocked articles. A blank price counts as 0, while an unreadable one
// leaves the position as it is and is counted for the closing message.
TEST_F(GroupCostingTest, ImportArticlePricesSkipsInvalidPrices) {
  Material(1, "A1", kArticlePosition, 1, 2);
  Material(2, "A2", kArticlePosition, 1, 2);
  Material(3, "A3", kArticlePosition, 1, 2);
  Material(4, "A1", kServicePosition, 1, 2);
  Material(5, "A1", kArticlePosition, 1, 2);
  Position(5).lock = 1;
  auto row = [](const ShortStr& number, const ShortStr& price) {
    // The price starts after 38 characters of number.
    return foundation::PadRightBlanks(number, 38) + price;
  };
  // The rows mix both line ends, a decimal comma and a decimal point, and the last row has no line
  // end. Its x's follow the price directly and would spoil it if they were read along.
  plat::testkit::WriteFileBytes(
      foundation::config().pathTable[foundation::kMasterDataDirectory] + "artikel.tmp",
      row("A1", "  12,50") + "\r\n" + row("A2", "  abc") + "\n" + row("A3", "") + "\n" + row("A2", "1.2.3") +
          "\n" + "A4\n" + row("A5", "       3.5") + std::string(300, 'x'));
  Material(6, "A4", kArticlePosition, 1, 2);
  Material(7, "A5", kArticlePosition, 1, 2);
  ImportArticlePrices();
  EXPECT_EQ(Vk(1, kMaterialVk), 12.5L);
  EXPECT_EQ(UnitPrice(1), 12.5L);
  // Both rows for A2 are unreadable, which gives the 2 in the message.
  EXPECT_EQ(Vk(2, kMaterialVk), 2);
  EXPECT_EQ(Vk(3, kMaterialVk), 0);
  EXPECT_EQ(Vk(4, kMaterialVk), 2);
  EXPECT_EQ(Vk(5, kMaterialVk), 2);
  EXPECT_EQ(Vk(6, kMaterialVk), 0);     // a short line: the price columns are blank
  EXPECT_EQ(Vk(7, kMaterialVk), 3.5L);  // an over-long line is cut, its price read
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Achtung: 2 Zeilen mit ungültigem Preis übergangen!"});
}

}  // namespace
}  // namespace costing

namespace costing {
namespace {

// Runs the real dialog: leaving the mark-up field is enough to apply it, before any button is
// pressed.
TEST_F(GroupCostingTest, TheGroupDialogAppliesTheMarkupWhenItsFieldIsLeft) {
  Material(1, "12a", kServicePosition, 10, 10);
  Material(2, "13", kServicePosition, 10, 10);
  std::string shownGroup, shownValues, afterGroup, afterValues;
  bool valuesHidden = false;
  boxes_.onForm("TK_WAR", [&](plat::Form& f) {
    auto text = [&](int tag) {
      // The cast to a reference throws if the tag belongs to another sort of control, so a wrong
      // tag cannot pass unnoticed.
      return dynamic_cast<forms::TWidCustomPictureField&>(plat::ui::requireTag(f, tag)).GetFieldText();
    };
    shownGroup = text(100);
    shownValues = text(101);
    valuesHidden = !plat::ui::requireTag(f, 101).visible();
    plat::ui::typeInto(f, 102, "30");
    plat::ui::key(plat::VK_TAB);
    afterGroup = text(100);
    // Read while the form is still open, after Tab has applied the 30 %.
    afterValues = text(101);
    plat::ui::clickTag(f, 1);
  });
  // Puts the real dialog where other tests install a lambda.
  dialogs().groupDialog = ShowCostingGroupDialog;
  RunCostingGroupDialog(1, "12", "Kabel");
  EXPECT_EQ(shownGroup, "12     Kabel");
  EXPECT_FALSE(valuesHidden);
  EXPECT_EQ(Vk(1, kMaterialVk), 13);
  EXPECT_EQ(Vk(2, kMaterialVk), 10);
  EXPECT_EQ(afterValues, "10.00     30.00     13.00");
}

}  // namespace
}  // namespace costing
