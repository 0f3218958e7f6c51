// Amounts under a user's hands on the demo documents: a surcharge or
// discount line inserted by the keys of its menu or special function above
// the sum, VAT and cash-discount lines leaves every line as the
// recalculation of all sums makes it, on the screen and in the saved file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/tests/qovdemotest.h"
#include "documents/commandtable.h"
#include "documents/dispatcher.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/sonderfunktion.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "platform/testsupport/road.h"
#include "program/sampledocuments.h"

namespace {

namespace road = plat::road;
using foundation::ShortStr;

std::vector<std::string> Lines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= documents::HighestUsedLine(); ++i) lines.push_back(documents::LineText(i));
  return lines;
}

// Every line as a full recalculation of the sums leaves it; the document
// itself stays as it is.
std::vector<std::string> Recalculated() {
  auto& store = documents::lineStore();
  // A full copy, since the recalculation works on the store itself. The expectation below does not
  // leave the function when it fails, so the copy is put back in either case.
  const documents::DocumentLineStore kept = store;
  EXPECT_TRUE(documents::RecalculateAllSums());
  std::vector<std::string> lines = Lines();
  store = kept;
  return lines;
}

// 0 means no such line, which cannot be mistaken for a hit because lines count from 1.
int FirstLineOfType(int type) {
  for (int i = 1; i <= documents::HighestUsedLine(); ++i)
    if (documents::LineTypeOf(i) == type) return i;
  return 0;
}

// The blanks around the figure go, so the result can be compared directly with a number printed as
// "%.2f".
std::string Amount(int line) {
  return foundation::TrimBlanks(documents::ColumnText(documents::LineText(line), 68, 77));
}

// One way to enter a surcharge. The document is a bare name, to which the test adds directory and
// extension; `keys` only adds its steps to the walk, and the test runs them together with its own.
struct SurchargeByKeys {
  const char* what;
  const char* document;
  std::function<void(road::Walk&)> keys;
};

// Shared by the menu and the special function, which end in the same dialog. The text is captured
// by value because the step runs after this function has returned.
void PercentDialog(road::Walk& walk, const std::string& typed) {
  walk.until("the percent dialog", [] { return road::ActiveTitle() == "Prozentualer Ab- oder Zuschlag"; })
      .act(typed + ", Return", [typed] {
        road::Type(typed);
        road::Key(plat::VK_RETURN);
      });
}

// The test parameter is an index into this table, and the suite takes its size from it, so a new
// row is tested without further change.
const SurchargeByKeys kSurcharges[] = {
    {"menu 94: 10 % on the sum above", documents::kSampleQuoteName,
     [](road::Walk& walk) {
       walk.act("Alt+B, P", [] {
         road::Key('B', plat::kAlt);
         road::Key('P');
       });
       PercentDialog(walk, "10");
     }},
    {"menu 94: -5 % on the invoice above its cash-discount sum", documents::kSampleInvoiceName,
     [](road::Walk& walk) {
       walk.act("Alt+B, P", [] {
         road::Key('B', plat::kAlt);
         road::Key('P');
       });
       PercentDialog(walk, "-5");
     }},
    {"menu 93: a flat discount of 50.00", documents::kSampleQuoteName,
     [](road::Walk& walk) {
       walk.act("Alt+B, A",
                [] {
                  road::Key('B', plat::kAlt);
                  road::Key('A');
                })
           .until("the amount dialog", [] { return road::ActiveTitle() == "Absoluter Ab- oder Zuschlag"; })
           .act("-50, Return", [] {
             // The minus sign makes the flat amount a discount.
             road::Type("-50");
             road::Key(plat::VK_RETURN);
           });
     }},
    {"menu 95: 10 % on the last two positions", documents::kSampleInvoiceName,
     [](road::Walk& walk) {
       walk.act("Alt+B, B",
                [] {
                  road::Key('B', plat::kAlt);
                  road::Key('B');
                })
           .until("the range dialog", [] { return road::ActiveTitle() == "Ab-/Zuschlag Bereichsweise"; })
           .act("10, Tab, 2, OK", [] {
             // The percentage goes in first, then after Tab the number of positions it covers.
             road::Type("10");
             road::Key(plat::VK_TAB);
             road::Type("2");
             EXPECT_TRUE(road::Click("OK"));
           });
     }},
    {"special function 32: 10 % on the delivered material", documents::kSampleInvoiceName,
     [](road::Walk& walk) {
       walk.act("Ctrl+E", [] { road::Key('E', plat::kCtrl); })
           .until("the special function's number",
                  [] { return road::ActiveFormClass() == "TFSonderfunktion"; })
           .act("32, Return", [] {
             road::Type("32");
             road::Key(plat::VK_RETURN);
           });
       // The number 32 leads on to the percent dialog, so the steps continue as for menu 94.
       PercentDialog(walk, "10");
     }},
};

class AmountRoadTest : public apps::testing::QovRoadTest, public ::testing::WithParamInterface<int> {};

// Checks the result twice: against the program's own recalculation, and for the VAT line against a
// figure worked out here, which would also catch an error that both program paths share.
TEST_P(AmountRoadTest, ASurchargeLineLeavesEveryLineBelowItRecalculated) {
  const SurchargeByKeys& c = kSurcharges[GetParam()];
  SCOPED_TRACE(c.what);
  Start(root_ + "ANGEBOTE/" + c.document + ".qov");
  const int vat = FirstLineOfType(documents::kVatLine);
  ASSERT_GT(vat, 0);
  road::Walk walk;
  walk.act("Down to the VAT line",
           [vat] {
             // The limit of 400 keys ends the loop if the cursor stops short of the VAT line.
             for (int k = 0; k < 400 && documents::editor().CursorLine < vat; ++k) road::Key(plat::VK_DOWN);
           })
      .act("F9: a free line above it", [] { road::Key(plat::VK_F9); });
  c.keys(walk);
  walk.until("back in the document", [this] { return MainWindowActive(); });
  ASSERT_TRUE(walk.run());
  // F9 pushed the VAT line down by one, so its old number now belongs to the inserted surcharge
  // and the VAT stands at `vat + 1`.
  ASSERT_EQ(documents::LineTypeOf(vat), documents::kSurchargeLine) << documents::LineText(vat);
  EXPECT_EQ(Lines(), Recalculated());
  // The VAT below the new line, by hand: the rate on the net sum above it
  // and the surcharge.
  int net = 0;
  // Searches upwards and stops at the nearest sum line, which is the net sum the VAT rests on.
  for (int i = vat - 1; i >= 1 && net == 0; --i)
    if (documents::LineTypeOf(i) == documents::kSumLine) net = i;
  ASSERT_GT(net, 0);
  const double base = std::stod(Amount(net)) + std::stod(Amount(vat));
  const double rate = static_cast<double>(foundation::config().vatRate.value());
  char expected[32];
  // Amount times percentage is already in cents, so rounding comes before the division. With a net
  // sum of 1000.00, a surcharge of -50.00 and a rate of 19, 950 * 19 = 18050 gives 180.50.
  std::snprintf(expected, sizeof expected, "%.2f", std::round(base * rate) / 100);
  EXPECT_EQ(Amount(vat + 1), expected);
}

INSTANTIATE_TEST_SUITE_P(ByKeys, AmountRoadTest,
                         ::testing::Range(0, static_cast<int>(std::size(kSurcharges))));

// Every command and special function the command table names as changing
// amounts ends with the sums recalculated, whatever its dialogs answered:
// a sum line left stale before it is right after it.
class AmountCommandsTest : public apps::testing::QovDemoTest {};

TEST_F(AmountCommandsTest, EveryAmountCommandEndsWithEveryLineRecalculated) {
  documents::TFQov& w = Start(root_ + "ANGEBOTE/" + documents::kSampleInvoiceName + ".qov");
  ASSERT_TRUE(w.FirstActivationDone);
  // The hooks answer whatever a command opens, so that no dialog waits for a user. Forms are
  // cancelled, yes/no questions get No, plain messages Ok, and file dialogs and popup menus return
  // no choice. A command must therefore leave correct sums even when it is called off.
  const auto oldModal = plat::setModalHook([](plat::Form& f) { f.close(plat::ModalResult::Cancel); });
  const auto oldMessage = plat::setMessageBoxHook([](const plat::MessageBoxRequest& r) {
    return r.buttons == plat::MessageButtons::YesNo ? plat::ModalResult::No
           : r.buttons == plat::MessageButtons::Ok  ? plat::ModalResult::Ok
                                                    : plat::ModalResult::Cancel;
  });
  const auto oldFile = plat::setFileDialogHook([](const plat::FileDialogRequest&) { return std::nullopt; });
  const auto oldPopup = plat::setPopupHook([](plat::PopupMenu&) { return nullptr; });
  // The assertion inside leaves only this lambda, so after a failure the remaining commands still
  // run and the hooks are still put back.
  auto run = [&](const std::string& what, const std::function<void()>& command) {
    SCOPED_TRACE(what);
    // Puts the cursor on the first position line, or on the last line if there is none. This is
    // done anew for each command, because the document is not reloaded and an earlier command may
    // have moved the lines.
    int line = 1;
    while (line < documents::HighestUsedLine() && !documents::IsPositionLine(line)) ++line;
    documents::editor().CursorLine = line;
    documents::ReadLine(line);
    // The last sum disagrees with the lines above it.
    int sum = 0;
    // Has no early exit, so the last sum line wins.
    for (int i = 1; i <= documents::HighestUsedLine(); ++i)
      if (documents::LineTypeOf(i) == documents::kSumLine) sum = i;
    ASSERT_GT(sum, 0);
    documents::SumLineNumber() = sum;
    // The planted 0.01 shows whether the command recalculates: if it does not, the stale amount
    // stays in the line and differs from the recalculated one.
    documents::WriteSumAmount(foundation::Decimal::OfStored(0.01L));
    command();
    EXPECT_EQ(Lines(), Recalculated());
  };
  for (int number : documents::AmountCommandNumbers())
    run("command " + std::to_string(number), [number] { documents::ExecuteCommand(number); });
  for (int number : documents::AmountSpecialFunctionNumbers())
    run("special function " + std::to_string(number), [number] { documents::RunSpecialFunction(number); });
  // The hooks are global to the process, so the former ones return for the tests that follow.
  plat::setModalHook(oldModal);
  plat::setMessageBoxHook(oldMessage);
  plat::setFileDialogHook(oldFile);
  plat::setPopupHook(oldPopup);
}

}  // namespace
