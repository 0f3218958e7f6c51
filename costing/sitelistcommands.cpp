#include "costing/sitelistcommands.h"

#include "costing/marginreport.h"
#include "costing/orderprep.h"
#include "costing/purchaseorders.h"
#include "costing/sitebookings.h"
#include "documents/commandtable.h"

namespace costing {

void RegisterSitesOrdersAndLists() {
  documents::SetCommand(39, PrintContributionMargin);
  RegisterMaterialListCommands();
  RegisterSiteBookingCommands();
  InstallPurchaseOrderHooks();
}

}  // namespace costing
