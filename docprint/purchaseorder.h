#pragma once
// The booking of a printed purchase order into the purchase-order file
// "bestell", from which the stock program takes it: a head record with the
// order number and subject, and one item record per position with article,
// dates, quantity and unit price. Booking the same order again replaces it.

#include <functional>

#include "foundation/daynumber.h"
#include "foundation/isam.h"
#include "foundation/shortstrtype.h"

namespace output {

using foundation::ShortStr;

// The purchase-order file of the bookings (test doubles until it lands).
struct PurchaseOrderHooks {
  std::function<foundation::IsamFileBlock*()> open;
  std::function<void(foundation::IsamFileBlock*&)> close;
  // Deletes the stored order of that number with its items and keys.
  std::function<void(foundation::IsamFileBlock*, const ShortStr& number)> deleteOrder;
};
PurchaseOrderHooks& purchaseOrderHooks();

// The two characters of the first position's number and eight of the
// document number.
ShortStr PurchaseOrderNumber();
// The last valid date marked between "»" and "«" in the document, else
// today + 7 days.
foundation::DayNumber PurchaseOrderDeliveryDate();
void AskBookPurchaseOrder();

}  // namespace output
