/*
 * Enters the master-data functions in the command table under their numbers, and lets the
 * document-address part register its own.
 */
#include "masterdata/masterdatacommands.h"

#include "documents/commandtable.h"
#include "masterdata/articlemask.h"
#include "masterdata/articletextform.h"
#include "masterdata/contentsfile.h"
#include "masterdata/docaddress.h"
#include "platform/application.h"

namespace masterdata {

void RegisterMasterDataCommands() {
  documents::SetCommand(122, ShowContentsDirectory);
  // The main form is fetched when the command runs, not at registration.
  documents::SetCommand(192, [] { ShowArticleMask(plat::Application::instance().mainForm(), false); });
  documents::SetSpecialFunction(2, ShowDatanormDisplayOptions);
  RegisterDocumentAddressCommands();
}

}  // namespace masterdata
