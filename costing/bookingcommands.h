#pragma once
// The bookings of the open document in the program: the invoice book
// (161, 181-183, after the prints of invoices), the customer history (1641,
// 1642, after real prints), the stock (162, special function 31).

namespace costing {

// Enters the commands and the dispatcher's steps after a print, and plugs
// the master data, the forms and the side-stock program into the bookings.
void InstallBookingCommands();

}  // namespace costing
