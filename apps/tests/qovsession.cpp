#include "apps/tests/qovsession.h"

#include "costing/costingservices.h"
#include "costing/masterlookup.h"
#include "documents/commandtable.h"
#include "documents/demoinstallation.h"
#include "documents/dispatcher.h"
#include "documents/doccmdservices.h"
#include "documents/doccommands.h"
#include "documents/docservices.h"
#include "documents/keyhandler.h"
#include "documents/qovcommands.h"
#include "documents/startup.h"
#include "forms/netz.h"
#include "foundation/masterglobals.h"
#include "foundation/network.h"
#include "foundation/startconfig.h"
#include "masterdata/masterseams.h"

namespace apps::testing {

void PrepareQovStart() {
  foundation::LoadPathConfig();
  foundation::LoadUserFlags();
  foundation::InitMasterDataGlobals();
  forms::InstallLockConflictDialog();
  documents::InstallQovCommands();
}

void EndQovSession() {
  if (foundation::networkState().networkMode) foundation::StopNetwork();
  documents::EndMasterDataAccess();
  documents::ClearOperations();
  documents::ResetDocumentCommandState();  // an exclusive line correction swallows every key
  documents::ResetDispatcher();
  documents::ResetStartup();
  documents::ResetEditorHooks();
  documents::ResetCommandServices();
  documents::ResetServices();
  costing::ResetMasterLookup();
  costing::ResetCostingServices();
  masterdata::masterSeams() = masterdata::MasterSeams{};
  foundation::ResetConfig();
}

}  // namespace apps::testing
