#pragma once
// An installation for print tests: the path table in a temporary directory,
// printer slots and forms in memory, and the engine's dialogs answered.
#include <gtest/gtest.h>

#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "output/printengine.h"
#include "output/printparams.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace output {

class PrintFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::ResetConfig();
    for (auto& p : foundation::config().pathTable) p = dir.path();
    foundation::stationState().ownStation = 3;
    ResetPrintTables();
    ResetPrintEngine();
    printSeams() = {};
    printDialogHooks() = {};
    printDialogHooks().setupListOutput = [this](const ShortStr&, bool) {
      printJob().device = nextDevice;
      printJob().slot = nextSlot;
      return true;
    };
    for (int n = 1; n <= kPrinterSlots; ++n) printTables().slot(n).name = "Drucker " + std::to_string(n);
    for (int n = 1; n <= 8; ++n) {
      PrinterSlot& s = printTables().slot(n);
      s.pageLength = 72;
      s.specialChars = {'A', 'O', 'U', 'a', 'o', 'u', 's'};
      s.port = dir / ("port" + std::to_string(n) + ".prn");
    }
  }
  void TearDown() override {
    ResetPrintEngine();
    printSeams() = {};
    printDialogHooks() = {};
    ResetPrintTables();
    foundation::ResetStationState();
    foundation::ResetConfig();
  }
  // A list job on that device and slot, the dialog confirmed.
  bool List(int device, int slot = 1) {
    nextDevice = device;
    nextSlot = slot;
    return BeginListPrint();
  }
  std::string Port(int n = 1) {
    return plat::testkit::ReadFileBytes(dir / ("port" + std::to_string(n) + ".prn"));
  }

  plat::testkit::TempDir dir;
  int nextDevice = 1, nextSlot = 1;
};

}  // namespace output
