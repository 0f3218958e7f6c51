// The record list while another station deletes entries: a process of its
// own deletes the key the page steps from.

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/isamretry.h"
#include "masterdata/browser.h"
#include "masterdata/tests/keylistfile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/io/testsupport/childprocess.h"

namespace masterdata {
namespace {

using foundation::IsamFileBlock;
using foundation::IsamRef;

// args: directory, station, key. Deletes the key and its record from the
// list file as another station.
const plat::testkit::ChildRoleRegistration deleteListKey("delete-list-key",
                                                         [](const std::vector<std::string>& args) {
                                                           // The child process has its own globals, so paths,
                                                           // station number and engine are set up here before
                                                           // the file is opened. The directory must end with
                                                           // its separator, because "liste" is appended
                                                           // directly.
                                                           for (auto& path : foundation::config().pathTable)
                                                             path = args[0];
                                                           foundation::isamSettings().stationNumber =
                                                               static_cast<uint16_t>(std::stoi(args[1]));
                                                           foundation::isamSettings().timing = {1, 12, 48};
                                                           foundation::isam::StartEngine(
                                                               foundation::isam::kRegionLocks, 30);
                                                           IsamFileBlock* fb = nullptr;
                                                           foundation::IsamOpenFile(fb, args[0] + "liste");
                                                           // The return value becomes the exit code, and each
                                                           // failure has its own: 2 for the open, 3 for a key
                                                           // not found.
                                                           if (!foundation::IsamOK()) return 2;
                                                           foundation::IsamLockFile(fb);
                                                           IsamRef ref = 0;
                                                           foundation::IsamFindKey(fb, 1, ref, args[2]);
                                                           if (!foundation::IsamOK()) return 3;
                                                           // The key goes before its record, so no key is left
                                                           // pointing at a deleted record. Both happen under
                                                           // one file lock.
                                                           foundation::IsamDeleteKey(fb, 1, ref, args[2]);
                                                           foundation::IsamDeleteRecord(fb, ref);
                                                           foundation::IsamUnlockFile(fb);
                                                           foundation::IsamCloseFile(fb);
                                                           return foundation::IsamOK() ? 0 : 4;
                                                         });

// Shows a file of 20 keys, K01 to K20, in a list of five rows without any form: keys are passed
// straight to the list, and deletions come from a second process in between.
class BrowserStationsTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    testing::CreateKeyList(fb_, Path("liste"));
    ASSERT_TRUE(foundation::IsamOK());
    testing::FillKeyList(fb_, 20);
    list_.SetRows(1, 5);
    list_.OpenList([](int index, const std::vector<BrowserEntry>& page) { return page[index - 1].key; }, fb_,
                   0, false, 1);
  }
  void TearDown() override {
    foundation::IsamCloseFile(fb_);
    MasterFileTest::TearDown();
  }
  // Waits for the child to end, so the deletion is complete before the next key press. Any exit
  // code but 0 fails the test.
  void DeleteElsewhere(const std::string& key) {
    ASSERT_EQ(plat::testkit::WaitChild(plat::testkit::SpawnChild("delete-list-key", {dir_.path(), "2", key})),
              0);
  }
  // The cursor is a row number from 1, the page a vector from 0.
  std::string CursorKey() const { return list_.page()[list_.cursor() - 1].key; }
  std::string PageKeys() const {
    std::string keys;
    for (const auto& entry : list_.page()) keys += (keys.empty() ? "" : " ") + std::string(entry.key);
    return keys;
  }
  void Press(output::CrtKeyCode code, int times = 1) {
    for (int i = 0; i < times; ++i) list_.HandleCommand(true, code);
  }

  // Extended keys carry their scan code in the high byte and 0 in the low one, such as 0x50 for
  // Down.
  static constexpr output::CrtKeyCode kDown = 0x5000, kUp = 0x4800, kPageDown = 0x5100, kPageUp = 0x4900;
  IsamFileBlock* fb_ = nullptr;
  output::TCrt crt_;
  // The list is built on crt_, so it must be declared after it.
  BrowserList list_{crt_};
};

TEST_F(BrowserStationsTest, DownGoesOnAfterTheLastEntryOfThePageWasDeleted) {
  // Four steps put the cursor on the last row, so the next Down has to read on in the index from
  // the key that is gone.
  Press(kDown, 4);
  ASSERT_EQ(CursorKey(), "K05");
  DeleteElsewhere("K05");
  Press(kDown);
  EXPECT_EQ(CursorKey(), "K06") << "the key after the deleted one";
  Press(kDown);
  EXPECT_EQ(CursorKey(), "K07");
  // A page is five entries: from K07 to K12.
  Press(kPageDown);
  EXPECT_EQ(CursorKey(), "K12");
}

TEST_F(BrowserStationsTest, UpGoesOnAfterTheFirstEntryOfThePageWasDeleted) {
  // The cursor goes from K01 by five to K06 and K11, then four steps up to K07, the first row of
  // the page K07 to K11.
  Press(kPageDown, 2);
  Press(kUp, 4);
  ASSERT_EQ(CursorKey(), "K07");
  ASSERT_EQ(list_.cursor(), 1);
  DeleteElsewhere("K07");
  Press(kUp);
  EXPECT_EQ(CursorKey(), "K06") << "the key before the deleted one";
  Press(kUp);
  EXPECT_EQ(CursorKey(), "K05");
}

// The page starts from K08 when K08 goes. Page Up moves the cursor to the
// first row and the page up by the rest of a page, and the page it shows is
// a run of the index as it now is: the deleted key never shows again.
TEST_F(BrowserStationsTest, PageUpAfterTheFirstEntryOfThePageWasDeletedShowsARunOfTheIndex) {
  // Cursor row before Page Up, the page after it.
  const struct {
    // Page Up moves five entries in all: row - 1 by the cursor, 6 - row by the page. From row 2
    // the page goes up four, from K08 to K04, and closes the gap with K09.
    int row;
    const char* page;
  } cases[] = {
      {1, "K03 K04 K05 K06 K07"},
      {2, "K04 K05 K06 K07 K09"},
      {3, "K05 K06 K07 K09 K10"},
      {5, "K07 K09 K10 K11 K12"},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Each case needs K08 back, so the fixture is taken down and built again. The first case uses
    // the SetUp the framework has run, and the last leaves its TearDown to it.
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    // Eleven steps from K01 reach K12 on the last row, which makes K08 the first.
    Press(kDown, 11);
    ASSERT_EQ(PageKeys(), "K08 K09 K10 K11 K12");
    // From row 5 up to the wanted row: no step for row 5, four for row 1.
    Press(kUp, 5 - c.row);
    DeleteElsewhere("K08");
    Press(kPageUp);
    EXPECT_EQ(PageKeys(), c.page);
    EXPECT_EQ(list_.cursor(), 1);
  }
}

}  // namespace
}  // namespace masterdata
