#include "costing/sitelistcommands.h"

#include "costing/marginreport.h"
#include "costing/orderprep.h"
#include "costing/purchaseorders.h"
#include "costing/sitebookings.h"
#include "documents/commandtable.h"
#include "documents/transferfiles.h"

namespace costing {

void RegisterSitesOrdersAndLists() {
  documents::SetCommand(39, PrintContributionMargin);
  RegisterMaterialListCommands();
  RegisterSiteBookingCommands();
  InstallPurchaseOrderHooks();
  // "Bestellung erzeugen" of the automatic transfer: the supplier's key is
  // also the prefix of its article numbers.
  documents::transferServices().runCreatePurchaseOrderDialog = [](documents::PurchaseOrderChoice& choice) {
    ShortStr supplier;
    if (!RunCreatePurchaseOrderDialog(supplier)) return false;
    choice.supplierKey = supplier;
    choice.articlePrefix = supplier;
    return true;
  };
}

}  // namespace costing
