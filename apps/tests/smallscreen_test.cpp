// qov on an 800 x 600 screen under a window manager with a title bar: the
// masks larger than the screen keep their layout in a window that scrolls,
// so that the mouse reaches their last buttons as the keys do; what those
// buttons do shows in the files.

#include <gtest/gtest.h>

#include <string>

#include "apps/tests/qovdemotest.h"
#include "apps/tests/screenframe.h"
#include "foundation/helpers.h"
#include "masterdata/addressfile.h"
#include "masterdata/serialfile.h"
#include "masterdata/serialmask.h"
#include "masterdata/servicefile.h"
#include "platform/application.h"
#include "platform/form.h"
#include "platform/testsupport/road.h"

namespace {

namespace road = plat::road;
using foundation::TrimBlanks;

class SmallScreenTest : public apps::testing::QovRoadTest {
 protected:
  static plat::Form& ActiveForm() { return *plat::Application::instance().activeForm(); }
  static std::string FormClass() { return road::ActiveFormClass(); }
  static bool AddressStored(const std::string& key) {
    EXPECT_TRUE(masterdata::OpenAddressFile());
    masterdata::FindAddressByKey(key);
    const bool found = masterdata::addressState().found;
    masterdata::CloseAddressFile();
    return found;
  }
  static bool ServiceStored(const std::string& number) {
    masterdata::OpenServiceFile();
    masterdata::ServiceRecords records;
    const bool found = masterdata::ReadServiceByNumber(number, records);
    masterdata::ReleaseServiceFile();
    return found;
  }

  // The mask as the screen shows it: its frame on the screen, its window
  // smaller than its layout, its last button out of the mouse's reach
  // until the window is scrolled to its far corner.
  void CheckScrolledTo(road::Walk& walk, const std::string& button) {
    walk.check([this, button] {
          plat::Form& form = ActiveForm();
          EXPECT_EQ(screen_.FrameOffScreen(form), "") << form.className();
          EXPECT_TRUE(form.clientWidth() > form.width() || form.clientHeight() > form.height())
              << form.className() << " fits the screen: " << form.clientWidth() << "x" << form.clientHeight();
          EXPECT_FALSE(road::Click(button)) << button << " reached before scrolling";
        })
        .act("scrolled to the far corner by its scroll bars",
             [] { EXPECT_TRUE(road::ScrollToFarCorner(ActiveForm())); });
  }

  apps::testing::ScreenWithFrames screen_{800, 600};
};

// » Diverse, Leistungen: the service opened by its number, scrolled to the
// corner, "Löschen" clicked and the question answered: the service is gone.
TEST_F(SmallScreenTest, TheServiceMasksLastButtonDeletesTheServiceByAClick) {
  Start(root_ + "ANGEBOTE/demo.qov");
  ASSERT_TRUE(ServiceStored("L1005"));
  road::Walk walk;
  walk.act("Alt+V, 1: the service mask",
           [] {
             road::Key('V', plat::kAlt);
             road::Key('1');
           })
      .until("the service mask", [] { return FormClass() == "TFLeistung"; })
      .act("L1005, Tab", [] {
        road::Type("L1005");
        road::Key(plat::VK_TAB);
      });
  CheckScrolledTo(walk, "L\xC3\xB6schen");
  walk.act("L\xC3\xB6schen clicked", [] { EXPECT_TRUE(road::Click("L\xC3\xB6schen")); })
      .until("the question", [] { return FormClass().empty(); })
      .act("Ja clicked", [] { EXPECT_TRUE(road::Click("Ja")); })
      .until("back in the mask", [] { return FormClass() == "TFLeistung"; })
      .act("Escape", [] { road::Key(plat::VK_ESCAPE); })
      .until("back in the document", [this] { return MainWindowActive(); });
  EXPECT_TRUE(walk.run());
  EXPECT_FALSE(ServiceStored("L1005")) << "the service is still in the file";
}

// » Diverse, Adressen: the customer opened by its key, scrolled to the
// corner, "Löschen" clicked and the question answered: the address is gone.
TEST_F(SmallScreenTest, TheAddressMasksLastButtonDeletesTheAddressByAClick) {
  Start(root_ + "ANGEBOTE/demo.qov");
  ASSERT_TRUE(AddressStored("bauer12"));
  road::Walk walk;
  walk.act("Alt+V, 3: the address mask",
           [] {
             road::Key('V', plat::kAlt);
             road::Key('3');
           })
      .until("the address mask", [] { return FormClass() == "TAdressMaske"; })
      .act("bauer12, Tab", [] {
        road::Type("bauer12");
        road::Key(plat::VK_TAB);
      });
  CheckScrolledTo(walk, "L\xC3\xB6schen");
  walk.act("L\xC3\xB6schen clicked", [] { EXPECT_TRUE(road::Click("L\xC3\xB6schen")); })
      .until("the question", [] { return FormClass().empty(); })
      .act("Ja clicked", [] { EXPECT_TRUE(road::Click("Ja")); })
      .until("back in the mask", [] { return FormClass() == "TAdressMaske"; })
      .act("Escape", [] { road::Key(plat::VK_ESCAPE); })
      .until("back in the document", [this] { return MainWindowActive(); });
  EXPECT_TRUE(walk.run());
  EXPECT_FALSE(AddressStored("bauer12")) << "the address is still in the file";
}

// » Diverse, Adressen, bauer12, F10: an article typed into the customer's
// first serial line, the window scrolled to the corner, "Zeile löschen"
// clicked: once stored, the file holds no such line.
TEST_F(SmallScreenTest, TheSerialMasksLastButtonDeletesTheLineByAClick) {
  Start(root_ + "ANGEBOTE/demo.qov");
  std::string customer, typed;
  const auto mask = [] { return dynamic_cast<masterdata::TSERIENMASKE*>(&ActiveForm()); };
  const auto clickFirstNumber = [mask] {
    auto& table = mask()->Tabelle();
    const plat::Rect cell = table.CellRect(1, 1);
    road::ClickControl(table, {cell.left + 4, (cell.top + cell.bottom) / 2});
  };
  road::Walk walk;
  walk.act("Alt+V, 3: the address mask",
           [] {
             road::Key('V', plat::kAlt);
             road::Key('3');
           })
      .until("the address mask", [] { return FormClass() == "TAdressMaske"; })
      .act("bauer12, Tab, F10",
           [] {
             road::Type("bauer12");
             road::Key(plat::VK_TAB);
             road::Key(plat::VK_F10);
           })
      .until("the serial lines", [] { return FormClass() == "TSERIENMASKE"; })
      .act("the first line's number clicked twice",
           [&] {
             ASSERT_NE(mask(), nullptr);
             customer = TrimBlanks(mask()->CustomerKey);
             clickFirstNumber();
             clickFirstNumber();
           })
      .act("A0000005, Tab",
           [] {
             road::Type("A0000005");
             road::Key(plat::VK_TAB);
           })
      .check([&] { typed = TrimBlanks(mask()->Tabelle().tbGetCellString(1, 1)); });
  CheckScrolledTo(walk, "Zeile l\xC3\xB6schen");
  walk.act("Zeile l\xC3\xB6schen clicked", [] { EXPECT_TRUE(road::Click("Zeile l\xC3\xB6schen")); })
      .act("Escape stores", [] { road::Key(plat::VK_ESCAPE); })
      .until("the address mask", [] { return FormClass() == "TAdressMaske"; })
      .act("Escape", [] { road::Key(plat::VK_ESCAPE); })
      .act("Escape", [] { road::Key(plat::VK_ESCAPE); })
      .until("back in the document", [this] { return MainWindowActive(); });
  EXPECT_TRUE(walk.run());
  ASSERT_EQ(typed, "A0000005") << "the line typed";
  ASSERT_FALSE(customer.empty());
  ASSERT_TRUE(masterdata::OpenCustomerSerialTables());
  masterdata::LoadCustomerSerialLines(masterdata::PaddedCustomerKey(customer));
  const std::string stored = TrimBlanks(masterdata::customerSerialTables().lines[0].number);
  masterdata::CloseCustomerSerialTables();
  EXPECT_EQ(stored, "") << "the line is still in the file";
}

}  // namespace
