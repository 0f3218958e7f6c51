// Several stations on one installation, each a process of its own: two
// stations booking the same down-payment invoice to one site, and a repair
// of the booking file killed half way.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "costing/sitebookings.h"
#include "costing/sitefiles.h"
#include "costing/tests/site_fixture.h"
#include "documents/docservices.h"
#include "documents/documentview.h"
#include "documents/totals.h"
#include "foundation/isamrebuild.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/stationslots.h"
#include "masterdata/masterseams.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/hooks.h"

namespace costing {
namespace {

using plat::testkit::ChildRoleRegistration;
using plat::testkit::Gate;
using plat::testkit::SpawnChild;
using plat::testkit::WaitAtGate;
using plat::testkit::WaitChild;

// The station's paths, its engine under its own number and the shared lock file.
void JoinAsStation(const std::string& dir, int station, bool network) {
  auto& paths = foundation::config().pathTable;
  for (auto& p : paths) p = dir;
  paths[1] = dir + "stamm/";
  paths[foundation::kSiteDirectory] = dir + "bau/";
  foundation::isamSettings().stationNumber = static_cast<uint16_t>(station);
  foundation::isamSettings().timing = {1, 12, 48};
  foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30);
  if (!network) return;
  foundation::stationState().ownStation = static_cast<uint16_t>(station);
  auto& net = foundation::networkState();
  net.networkMode = true;
  EXPECT_TRUE(foundation::OpenLockFile(dir + "semaphor.log"));
  net.conflictHandler = [](const std::function<bool()>& retry) {
    while (!retry()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
}

// An invoice "R-77" of 100.00 net with 16 % VAT, the cursor below it.
void BuildSmallInvoice() {
  documents::AllocateLineStore(200, 50);
  foundation::config().vatRate = Real48(16.0L);
  documents::headerFields()[documents::kDocumentNumberField] = documents::FieldPlace{3, 60};
  documents::StoreLineText(3, ShortStr(59, ' ') + "R-77");
  documents::SetLineType(3, documents::kTextLine);
  documents::SetLineType(6, documents::kShortPosition);
  documents::SetPositionNumber(6, "1");
  documents::SetLineQuantity(6, 2, 1);
  documents::SetLineUnitPrice(6, 100);
  documents::RecalcPositionTotal(6);
  documents::editor().CursorLine = 8;
  documents::ReadLine(8);
  documents::InsertVatLine();
}

// args: directory, station, start gate, rounds. Books the invoice to site
// "B1" ('r') again and again, answering every question with yes.
const ChildRoleRegistration bookSiteInvoice("book-site-invoice", [](const std::vector<std::string>& args) {
  JoinAsStation(args[0], std::stoi(args[1]), true);
  BuildSmallInvoice();
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  const int rounds = std::stoi(args[3]);
  for (int i = 0; i < rounds; ++i) {
    script.onForm("TBAUSTELLE", [](plat::Form& f) {
      plat::ui::typeInto(f, 100, "B1");
      plat::ui::clickTag(f, 1);
    });
  }
  WaitAtGate(args[2]);
  for (int i = 0; i < rounds; ++i) BookConstructionSite('r');
  return script.pending() == 0 ? 0 : 4;
});

// args: directory, signal file. Opens the damaged booking file and repairs
// it; half way through it tells the test and waits to be killed.
const ChildRoleRegistration repairBookings("repair-bookings", [](const std::vector<std::string>& args) {
  JoinAsStation(args[0], 2, false);
  const std::string signal = args[1];
  masterdata::masterSeams().stepProgressInfo = [signal](long value) {
    if (value != 200) return;
    plat::testkit::WriteFileBytes(signal, "halb");
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  };
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  EXPECT_TRUE(OpenBookingFile());
  return 5;  // never reached: the test kills the repair
});

// Repairs the booking file and kills itself at the step of its data pass
// given as a number.
const ChildRoleRegistration repairBookingsDying(
    "repair-bookings-dying", [](const std::vector<std::string>& args) {
      JoinAsStation(args[0], 2, false);
      const auto step = static_cast<foundation::RebuildStep>(std::stoi(args[1]));
      foundation::rebuildStepHook() = [step](foundation::RebuildStep at) {
        if (at == step) ::raise(SIGKILL);
      };
      plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
      EXPECT_TRUE(OpenBookingFile());
      return 5;  // never reached
    });

class SiteStationsTest : public testing::SiteTest {
 protected:
  std::string Dir() const { return dir_.path(); }
  void SetUp() override {
    SiteTest::SetUp();
    EXPECT_TRUE(plat::CreateDirectories(dir_.path() + "stamm/"));
  }
};

TEST_F(SiteStationsTest, TwoStationsBookingOneInvoiceToOneSiteLeaveOneBooking) {
  StoreProject("B1");
  ASSERT_TRUE(foundation::OpenLockFile(Dir() + "semaphor.log"));
  foundation::ResetNetworkState();
  Gate start;
  const pid_t a = SpawnChild("book-site-invoice", {Dir(), "2", start.token(), "8"});
  const pid_t b = SpawnChild("book-site-invoice", {Dir(), "3", start.token(), "8"});
  start.open();
  EXPECT_EQ(WaitChild(a), 0);
  EXPECT_EQ(WaitChild(b), 0);
  const auto bookings = SiteBookings("B1");
  ASSERT_EQ(bookings.size(), 1u);
  EXPECT_EQ(bookings[0].kind, 6);
  EXPECT_EQ(bookings[0].item.str(), "R-77");
  EXPECT_EQ(bookings[0].amount.value(), 100);
  EXPECT_EQ(bookings[0].quantity.value(), 16);
}

TEST_F(SiteStationsTest, ARepairKilledAtAnyStepLosesNothingOfTheSavedCopy) {
  StoreProject("B1");
  ASSERT_TRUE(OpenBookingFile());
  for (int i = 0; i < 400; ++i) {
    BookingRecord b;
    b.site = "B1";
    b.kind = 3;
    b.item = "A-" + std::to_string(i);
    b.date = static_cast<uint16_t>(30000 + i);
    b.quantity = Real48(static_cast<Extended>(i));
    std::memset(b.remark, ' ', 10);
    ASSERT_TRUE(WriteBooking(b));
  }
  CloseBookingFile();
  const std::string data = Dir() + "bau/buch.DAT", saved = Dir() + "bau/buch.SAV";
  std::string bytes = plat::testkit::ReadFileBytes(data);
  bytes[offsetof(foundation::IsamDataHeader, updateMarker)] = foundation::kIsamMarkerChanging;
  plat::testkit::WriteFileBytes(data, bytes);

  const std::string signal = Dir() + "halb.sig";
  const pid_t child = SpawnChild("repair-bookings", {Dir(), signal});
  ASSERT_TRUE(plat::testkit::WaitForChildTo(child, [&] { return plat::FileExists(signal); }))
      << "the repair never got half way; it ended with " << WaitChild(child);
  ::kill(child, SIGKILL);
  EXPECT_EQ(WaitChild(child), 128 + SIGKILL);
  ASSERT_EQ(plat::testkit::ReadFileBytes(saved), bytes) << "the saved copy is the old data file";

  // Reopened: the unfinished copy is discarded and the repair runs again
  // from the saved copy.
  {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    EXPECT_EQ(SiteBookings("B1").size(), 400u);
    EXPECT_FALSE(plat::FileExists(saved));
  }

  // The same at every step of the repair's data pass.
  for (const auto step : {foundation::RebuildStep::BackupMade, foundation::RebuildStep::SetCreated,
                          foundation::RebuildStep::Copied, foundation::RebuildStep::BackupRemoved}) {
    SCOPED_TRACE(static_cast<int>(step));
    foundation::isam::WriteUpdateMarker(Dir() + "bau/buch", foundation::kIsamMarkerChanging);
    const pid_t dying = SpawnChild("repair-bookings-dying", {Dir(), std::to_string(static_cast<int>(step))});
    ASSERT_EQ(WaitChild(dying), 128 + SIGKILL);
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    EXPECT_EQ(SiteBookings("B1").size(), 400u);
    EXPECT_FALSE(plat::FileExists(saved));
  }
}

}  // namespace
}  // namespace costing
