// The master-data masks under a user's hands in qov on the demo
// installation: keys and clicks go to the focused widget, and what the
// files hold afterwards is what the user typed.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "apps/tests/qovdemotest.h"
#include "apps/tests/qovsession.h"
#include "documents/dispatcher.h"
#include "forms/widarray.h"
#include "forms/widentry.h"
#include "foundation/helpers.h"
#include "masterdata/articlefile.h"
#include "masterdata/serialfile.h"
#include "masterdata/serialmask.h"
#include "masterdata/servicefile.h"
#include "output/crtview.h"
#include "platform/application.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/hooks.h"
#include "platform/io/testsupport/tempdir.h"
#include "program/qovmain.h"

namespace {

using foundation::ShortStr;
using foundation::TrimBlanks;

class MasterMasksTest : public apps::testing::QovDemoTest {
 protected:
  void SetUp() override {
    QovDemoTest::SetUp();
    if (HasFatalFailure()) return;
    Start();
  }

  // A service as its file holds it: the article lines with a number, and
  // the price in cents.
  struct StoredService {
    std::vector<std::string> articles;
    long priceCents = 0;
  };
  static StoredService ReadService(const std::string& number) {
    masterdata::OpenServiceFile();
    masterdata::FindServiceByNumber(number, true);
    StoredService s;
    for (const auto& e : masterdata::serviceState().articleTable)
      if (!TrimBlanks(e.number).empty()) s.articles.push_back(TrimBlanks(e.number));
    s.priceCents = std::lround(static_cast<double>(masterdata::serviceState().record.price.value()) * 100);
    masterdata::ReleaseServiceFile();
    return s;
  }
};

// » Diverse, Leistungen: the number typed and Tab opens the service; Escape
// stores it as it stood, every article line with it.
TEST_F(MasterMasksTest, AServiceOpenedByItsTypedNumberKeepsEveryArticleLine) {
  const StoredService before = ReadService("L1005");
  ASSERT_EQ(before.articles.size(), 3u);
  EXPECT_EQ(before.articles[0], "A0000015");
  EXPECT_GT(before.priceCents, 0);

  plat::ModalScript script;
  script.onForm("TFLeistung", [](plat::Form& f) {
    EXPECT_EQ(f.activeControl()->tag(), 100);
    plat::ui::type("L1005");
    plat::ui::key(plat::VK_TAB);
    plat::ui::key(plat::VK_ESCAPE);  // stored, back to the number
    plat::ui::key(plat::VK_ESCAPE);
  });
  documents::ExecuteCommand(191);
  EXPECT_EQ(script.pending(), 0u);

  const StoredService after = ReadService("L1005");
  EXPECT_EQ(after.articles, before.articles);
  EXPECT_EQ(after.priceCents, before.priceCents);
}

// » Diverse, Adressen, a key and Tab, F10: an article number typed into the first
// empty row of the serial lines and Tab takes the article's text and price
// while the focus moves on; Escape stores the line.
TEST_F(MasterMasksTest, ANumberTypedIntoTheSerialLinesTakesItsArticleWhileTheFocusMoves) {
  std::string key;
  int row = 0;
  plat::ModalScript script;
  script.onForm("TAdressMaske", [](plat::Form&) {
    plat::ui::type("bauer12");
    plat::ui::key(plat::VK_TAB);
    plat::ui::key(plat::VK_F10);
    plat::ui::key(plat::VK_ESCAPE);
    plat::ui::key(plat::VK_ESCAPE);
  });
  script.onForm("TSERIENMASKE", [&](plat::Form& f) {
    auto& mask = dynamic_cast<masterdata::TSERIENMASKE&>(f);
    key = TrimBlanks(mask.CustomerKey);
    row = 1;
    while (!TrimBlanks(masterdata::customerSerialTables().lines[row - 1].number).empty()) ++row;
    auto& table = mask.Tabelle();
    const plat::Rect cell = table.CellRect(row, 1);
    plat::ui::click(table, {cell.left + 4, (cell.top + cell.bottom) / 2});
    plat::ui::type("A0000005");
    plat::ui::key(plat::VK_TAB);
    EXPECT_EQ(f.activeControl()->tag(), 108);
    plat::ui::key(plat::VK_ESCAPE);
  });
  documents::ExecuteCommand(193);
  EXPECT_EQ(script.pending(), 0u);
  ASSERT_FALSE(key.empty());

  ASSERT_TRUE(masterdata::OpenCustomerSerialTables());
  masterdata::LoadCustomerSerialLines(masterdata::PaddedCustomerKey(key));
  const auto line = masterdata::customerSerialTables().lines[row - 1];
  masterdata::CloseCustomerSerialTables();
  EXPECT_EQ(TrimBlanks(line.number), "A0000005");
  EXPECT_FALSE(TrimBlanks(line.text).empty());
  EXPECT_GT(line.price.value(), 0);
}

// » Diverse, Artikel: umlauts, ß and the euro sign typed into an article's
// long text (F5) read back as typed once the article is stored and opened
// again; the file holds them in code page 437, the euro sign as "EUR".
TEST_F(MasterMasksTest, ALongTextReadsBackAsTyped) {
  // The article opened by its number, its long text edited (F5), stored.
  const auto editLongText = [](plat::ModalScript& script, std::function<void(plat::Form&)> inEditor) {
    script.onForm("TFMaterial", [](plat::Form&) {
      plat::ui::type("A0000001");
      plat::ui::key(plat::VK_TAB);
      plat::ui::key(plat::VK_F5);
      plat::ui::key(plat::VK_ESCAPE);  // stored, back to the number
      plat::ui::key(plat::VK_ESCAPE);
    });
    script.onForm("TLANGTEXT_M", [inEditor](plat::Form& f) {
      inEditor(f);
      plat::ui::clickTag(f, 1);
    });
    documents::ExecuteCommand(192);
  };
  plat::ModalScript script;
  editLongText(script, [](plat::Form&) { plat::ui::type("Gr\xFCn \xDF \x80 "); });
  std::string shown, painted, stored;
  editLongText(script, [&](plat::Form& f) {
    auto& editor = dynamic_cast<forms::TWidPictureArrayEditor&>(plat::ui::requireTag(f, 100));
    shown = editor.GetItemText(0);
    plat::ui::key(plat::VK_DOWN);  // the first line now painted from its item
    painted = editor.GetItemText(0);
    stored = masterdata::articleState().textLines[0];
  });
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(shown.substr(0, 11), "Gr\xFCn \xDF EUR ");
  EXPECT_EQ(painted.substr(0, 11), "Gr\xFCn \xDF EUR ");
  EXPECT_EQ(stored.substr(0, 11), "Gr\x81n \xE1 EUR ");
}

// » Diverse, Artikel: an amount field entered by a click on it or by Tab
// shows its text selected, so that the digits typed replace "0.00" or the
// price that stood there; Ctrl+A selects the whole text again.
TEST_F(MasterMasksTest, AnAmountFieldEnteredByClickOrTabTakesTheTypedValueWhole) {
  // The value the field's text reads as while it is edited ("1234     .").
  const auto shown = [](plat::Form& f, int tag) {
    return dynamic_cast<forms::TWidBaseEntryField&>(plat::ui::requireTag(f, tag)).GetFieldAsExtended();
  };
  const auto focusedTag = [] {
    const plat::Control* c = plat::Application::instance().focusedControl();
    return c ? c->tag() : -1;
  };
  plat::ModalScript script;
  script.onForm("TFMaterial", [&](plat::Form& f) {
    plat::ui::type("A0000001");
    plat::ui::key(plat::VK_TAB);
    ASSERT_GT(shown(f, 104), 0) << "the article's purchase price";
    auto& purchase = plat::ui::requireTag(f, 104);
    plat::ui::click(purchase, {purchase.width() / 2, purchase.height() / 2});
    ASSERT_EQ(focusedTag(), 104);
    plat::ui::type("1234");
    EXPECT_EQ(shown(f, 104), 1234) << "entered by a click";
    plat::ui::key(plat::VK_TAB);
    ASSERT_EQ(focusedTag(), 105);
    plat::ui::type("25");
    EXPECT_EQ(shown(f, 105), 25) << "entered by Tab";
    plat::ui::key(plat::VK_TAB);  // the sales price computed from both
    ASSERT_EQ(focusedTag(), 106);
    EXPECT_EQ(shown(f, 106), 1542.5L);
    plat::ui::type("1600");
    EXPECT_EQ(shown(f, 106), 1600) << "entered by Tab after the price was computed";
    plat::ui::key(plat::VK_END);  // the caret behind the text, nothing selected
    plat::ui::key('A', plat::kCtrl);
    plat::ui::type("99");
    EXPECT_EQ(shown(f, 106), 99) << "after Ctrl+A";
    plat::ui::key(plat::VK_ESCAPE);  // stored, back to the number
    plat::ui::key(plat::VK_ESCAPE);
  });
  documents::ExecuteCommand(192);
  EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
