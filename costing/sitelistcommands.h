#pragma once
// The program's commands of the site bookings, the material lists, the
// price list, the order preparation and the margin report, and the
// purchase-order file behind the printing's order booking.

namespace costing {

// Enters 39, 81-84, 1631-1636 and special functions 17 and 30, and fills
// the printing's purchase-order hooks and the automatic transfer's order
// dialog.
void RegisterSitesOrdersAndLists();

}  // namespace costing
