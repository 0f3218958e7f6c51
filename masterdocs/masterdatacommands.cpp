/*
 * Enters the contents directory and the Datanorm display options as commands, then has the address
 * code add its own entries.
 */
#include "masterdocs/masterdatacommands.h"

#include "documents/commandtable.h"
#include "masterdata/articletextform.h"
#include "masterdata/contentsfile.h"
#include "masterdocs/docaddress.h"

namespace masterdata {

void RegisterMasterDataCommands() {
  documents::SetCommand(122, ShowContentsDirectory);
  documents::SetSpecialFunction(2, ShowDatanormDisplayOptions);
  RegisterDocumentAddressCommands();
}

}  // namespace masterdata
