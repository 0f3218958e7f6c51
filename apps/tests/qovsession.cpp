/*
 * Writes the demo through a child process and puts program-wide state back between tests that
 * share one process. The role registered under "qovdemo" runs in the child that
 * WriteDemoInstallation spawns, and its return value comes back through WaitChild. QovDemoTest
 * writes the demo once per suite and calls EndQovSession in each TearDown, after the window is
 * destroyed and while the test's copy is still the current directory.
 */
#include "apps/tests/qovsession.h"

#include <cstdio>
#include <vector>

#include "costing/costingservices.h"
#include "costing/costingstate.h"
#include "documents/addressblock.h"
#include "documents/commandtable.h"
#include "documents/dispatcher.h"
#include "documents/doccmdservices.h"
#include "documents/doccommands.h"
#include "documents/docfile.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/keyhandler.h"
#include "documents/markedrange.h"
#include "documents/masterlookup.h"
#include "documents/positionwriter.h"
#include "documents/presetforms.h"
#include "documents/startup.h"
#include "documents/textsearch.h"
#include "documents/titles.h"
#include "documents/transferfiles.h"
#include "foundation/isam.h"
#include "foundation/network.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "masterdata/browserstate.h"
#include "masterdata/masterseams.h"
#include "platform/io/testsupport/childprocess.h"
#include "program/demoinstallation.h"
#include "program/jumbo.h"
#include "program/qovcommands.h"

namespace apps::testing {
namespace {

// The constructor registers the role during static initialisation, so nothing refers to the object
// by name. Being in this file, it is linked into any test program that uses WriteDemoInstallation.
const plat::testkit::ChildRoleRegistration demoRole("qovdemo", [](const std::vector<std::string>& args) {
  std::string error;
  // args.at(0) is the directory passed to SpawnChild; without one it throws std::out_of_range.
  if (documents::WriteDemoInstallation(args.at(0), 0, error)) return 0;
  std::fprintf(stderr, "qovdemo: %s\n", error.c_str());
  return 1;
});

}  // namespace

bool WriteDemoInstallation(const std::string& dir) {
  return plat::testkit::WaitChild(plat::testkit::SpawnChild("qovdemo", {dir})) == 0;
}

void EndQovSession() {
  // Checked before ResetNetworkState below, while networkMode still tells whether this run had a
  // network to stop.
  if (foundation::networkState().networkMode) foundation::StopNetwork();
  documents::EndMasterDataAccess();
  foundation::isamSettings() = foundation::IsamEngineSettings{};
  foundation::ResetNetworkState();
  foundation::ResetStationState();
  documents::ClearOperations();
  documents::ResetDispatcher();
  documents::ResetStartup();
  documents::ResetEditorHooks();
  documents::ResetCommandServices();
  documents::ResetServices();
  // What one run's commands switched stays out of the next one, as a new
  // start of the program begins afresh.
  documents::ResetDocumentCommandState();  // an exclusive line correction swallows every key
  documents::ResetDocumentFileState();
  documents::ResetSettings();
  documents::ResetEditorState();
  documents::ResetMarks();
  documents::ResetPositionWriter();
  documents::ResetDocumentPresets();
  documents::ResetSearchSettings();
  documents::ResetNumberingSettings();
  documents::ResetJumboState();
  documents::ResetDocumentAddress();
  documents::ResetTransferServices();
  costing::ResetCostingState();
  masterdata::ResetBrowserGlobals();
  documents::ResetMasterLookup();
  costing::ResetCostingServices();
  // Assigning a fresh MasterSeams drops whatever a test or the start-up put into the seams.
  masterdata::masterSeams() = masterdata::MasterSeams{};
  foundation::ResetConfig();
}

}  // namespace apps::testing
