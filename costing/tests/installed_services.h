#pragma once
// Takes out again what the program's start plugs into the subsystems, so
// that a test of the whole program leaves nothing behind for the next.

#include "costing/costingservices.h"
#include "costing/customerhistory.h"
#include "costing/invoicebooking.h"
#include "costing/projectlist.h"
#include "documents/startup.h"
#include "documents/tests/doc_fixture.h"
#include "documents/transferfiles.h"
#include "masterdata/masterseams.h"

namespace documents::testing {

// What InstallQovCommands plugs into the other subsystems, taken out again.
inline void ResetInstalledServices() {
  documents::ResetMasterLookup();
  costing::ResetCostingServices();
  masterdata::masterSeams() = masterdata::MasterSeams{};
}

// Everything else InstallQovCommands enters, taken out too.
inline void UndoProgramInstallation() {
  ClearOperations();
  ResetDispatcher();
  ResetCommandServices();
  ResetEditorHooks();
  ResetStartupHooks();
  ResetSettings();
  ResetStartup();
  ResetInstalledServices();
  ResetTransferServices();
  costing::projectListSeams() = costing::ProjectListSeams{};
  costing::bookingDialogs() = costing::BookingDialogs{};
  costing::customerHistorySeams() = costing::CustomerHistorySeams{};
}

}  // namespace documents::testing
