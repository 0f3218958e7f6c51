// Two stations on one address: station A (a process of its own) edits the
// address and the customer's serial lines in its masks; station B meets the
// "Netzwerk-Konflikt" dialog until A is done.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "forms/netz.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/network.h"
#include "foundation/stationslots.h"
#include "masterdata/addressmask.h"
#include "masterdata/addressmaskform.h"
#include "masterdata/serialfile.h"
#include "masterdata/serialmask.h"
#include "masterdata/tests/addressfixture.h"
#include "masterdata/tests/masknetwork.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::Real48;
using plat::testkit::ChildRoleRegistration;
using plat::testkit::Gate;
using plat::testkit::SpawnChild;
using plat::testkit::WaitAtGate;
using plat::testkit::WaitChild;

// This process as a station of the network in the directory, with the
// lock-conflict dialog.
void JoinNetwork(const std::string& dir, int isamStation) {
  testing::JoinNetwork(dir, isamStation);
  forms::InstallLockConflictDialog();
}

// args: directory, ready file, release gate. Station A opens "kunde" in the
// address mask, goes on to its serial lines (F10), changes both, tells the
// test it holds them, and saves both once the gate opens.
const ChildRoleRegistration holdAddress("hold-address", [](const std::vector<std::string>& args) {
  plat::TestEnvironment::install();
  JoinNetwork(args[0], 2);
  foundation::isamSettings().timing = {1, 12, 48};
  foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30);
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm("TAdressMaske", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "kunde");
    plat::ui::focusTag(f, 102);
    plat::ui::key(plat::VK_END);
    plat::ui::type(" von A");
    plat::ui::key(plat::VK_F10);
    // After the nested mask the actions are called: keys would need the
    // window to be active again.
    auto& mask = dynamic_cast<TAdressMaske&>(f);
    mask.DoneAction();  // saves the address
    mask.DoneAction();  // closes
  });
  const std::string ready = args[1], release = args[2];
  script.onForm("TSERIENMASKE", [ready, release](plat::Form& f) {
    customerSerialTables().lines[0].serialNumber = "SN-A";
    std::ofstream(ready) << "bereit";
    WaitAtGate(release);
    plat::ui::key(plat::VK_ESCAPE);  // saves the lines and closes
  });
  ShowAddressMask(false);
  const int result = script.pending() == 0 && !::testing::Test::HasFailure() ? 0 : 4;
  foundation::isam::StopEngine();
  plat::TestEnvironment::uninstall();
  return result;
});

class AddressStationsTest : public testing::AddressFileTest {
 protected:
  void TearDown() override {
    foundation::ResetNetworkState();
    foundation::ResetStationState();
    AddressFileTest::TearDown();
  }
  std::string Dir() const { return dir_.path(); }
  static void GiveUp(plat::ModalScript& script) {
    script.onForm("TNETZ", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  }
  static std::string StoredLine(const std::string& key, int line) {
    EXPECT_TRUE(OpenAddressFile());
    FindAddressByKey(key);
    const std::string text = addressState().lines[line];
    CloseAddressFile();
    return text;
  }
};

TEST_F(AddressStationsTest, BMeetsTheConflictWhileAHoldsTheAddressAndItsSerialLines) {
  Store("kunde", {"Herrn", "Karl Kunde"});
  Store("andere", {"Frau", "Anna Andere"});
  ASSERT_TRUE(OpenCustomerSerialFile());
  ASSERT_TRUE(BookPositionToCustomer("kunde", 'M', "A1", Real48(1.0L), Real48(2.0L)));
  CloseCustomerSerialFile();
  CloseMasterFiles();

  Gate release;
  const std::string ready = Path("bereit");
  const pid_t a = SpawnChild("hold-address", {Dir(), ready, release.token()});
  ASSERT_TRUE(plat::testkit::WaitForChildTo(a, [&] { return std::filesystem::exists(ready); }))
      << "station A ended with " << WaitChild(a);
  JoinNetwork(Dir(), 1);

  // Giving up leaves B on the key, and B's delete of A's address is refused.
  {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.onForm("TAdressMaske", [](plat::Form& f) {
      auto& mask = dynamic_cast<TAdressMaske&>(f);
      plat::ui::typeInto(f, 100, "kunde");
      plat::ui::focusTag(f, 102);
      EXPECT_FALSE(mask.EditState);
      mask.F8Action();
      EXPECT_FALSE(mask.EditState);
      mask.DoneAction();
    });
    GiveUp(script);  // entering the record
    GiveUp(script);  // the delete: the lock comes before the question
    ShowAddressMask(false);
    EXPECT_EQ(script.pending(), 0u);
  }
  // B's copy onto A's address is refused.
  {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.onForm("TAdressMaske", [](plat::Form& f) {
      auto& mask = dynamic_cast<TAdressMaske&>(f);
      plat::ui::typeInto(f, 100, "andere");
      plat::ui::focusTag(f, 102);
      EXPECT_TRUE(mask.EditState);
      EXPECT_TRUE(mask.AddressMaskKeyHook('C'));
      mask.DoneAction();
      mask.DoneAction();
    });
    script.onForm("TUMBENENN_A", [](plat::Form& f) {
      plat::ui::typeInto(f, 100, "kunde");
      plat::ui::clickTag(f, 1);
    });
    script.onMessage({.textContains = "Überschreiben"}, plat::ModalResult::Yes);
    GiveUp(script);
    ShowAddressMask(false);
    EXPECT_EQ(script.pending(), 0u);
  }
  EXPECT_EQ(StoredLine("kunde", 2), "Karl Kunde");
  {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    GiveUp(script);
    ASSERT_TRUE(OpenAddressFile());
    FindAddressByKey("kunde");
    addressState().keyName = "kunde";
    ShowSerialNumbersMask(nullptr, true, false);  // no TSERIENMASKE in the script
    CloseAddressFile();
    EXPECT_EQ(script.pending(), 0u);
  }

  // Waiting: A saves and ends, B's retry gets the record with A's edits.
  {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.onForm("TAdressMaske", [](plat::Form& f) {
      auto& mask = dynamic_cast<TAdressMaske&>(f);
      plat::ui::typeInto(f, 100, "kunde");
      plat::ui::focusTag(f, 102);
      EXPECT_TRUE(mask.EditState);
      EXPECT_EQ(addressState().lines[2], "Karl Kunde von A");
      mask.DoneAction();
      mask.DoneAction();
    });
    script.onForm("TNETZ", [&release, a](plat::Form&) {
      release.open();
      EXPECT_EQ(WaitChild(a), 0);
      plat::TestEnvironment::clock().advance(600);  // the retry takes the freed lock
    });
    ShowAddressMask(false);
    EXPECT_EQ(script.pending(), 0u);
  }
  ASSERT_TRUE(OpenCustomerSerialTables());
  LoadCustomerSerialLines("kunde");
  EXPECT_EQ(customerSerialTables().lines[0].serialNumber, "SN-A");
  CloseCustomerSerialTables();
}

}  // namespace
}  // namespace masterdata
