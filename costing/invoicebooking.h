#pragma once
// Booking the open invoice into the outgoing-invoice book: the check before
// an invoice is printed, and the booking with its question dialog, its
// account split for the bookkeeping batch and its continuation records.

#include <array>
#include <functional>
#include <vector>

#include "costing/invoicebookfile.h"
#include "foundation/money.h"

namespace costing {

// The fields of TFRABuch / TFRABuch2 ("Übernahme RA-Buch").
struct InvoiceBookDialogParams {
  bool withCostCentre = false;  // TFRABuch2
  uint16_t dueDate = 0;         // 106, editable
  ShortStr costCentre;          // 107, 8 characters (TFRABuch2 only)
  ShortStr number;              // 101
  uint16_t date = 0;            // 102
  ShortStr customerName;        // 103
  ShortStr customerNumber;      // 104
  Real48 amount;                // 105
};

// The invoice-book dialogs; the program installs the forms, tests answer.
struct BookingDialogs {
  std::function<bool(InvoiceBookDialogParams&)> invoiceBook;  // false: "&Nein"
};
BookingDialogs& bookingDialogs();

inline constexpr int kMaxAccountGroups = 50;

// One account group of the split and its sum.
struct AccountGroup {
  ShortStr name;
  foundation::Decimal amount;
};

// What the walk over the document's lines finds.
struct InvoiceSums {
  foundation::Decimal gross, vat;
  bool composition = false;
  std::vector<AccountGroup> groups;  // '.': "1".."4"; '1'-'9': by number prefix
  bool groupsOverflowed = false;     // a 51st group was left out
};
// `setting` is the AccountingSplitSetting (other characters count as '0').
InvoiceSums ComputeInvoiceSums(char setting);
// The setting as the booking reads it: '0', '.', '/' or '1'-'9'.
char EffectiveSplitSetting();

// True when the open document may be printed as an invoice.
[[nodiscard]] bool CheckInvoiceBeforePrint();
// Books the open document; false when nothing was booked (lock refused,
// "&Nein", a refused overwrite, a bad date, an I/O error).
[[nodiscard]] bool BookInvoice(const ShortStr& costCentre);
// The body of BookInvoice, run while the lock is held.
[[nodiscard]] bool WriteInvoiceBookEntry(const ShortStr& costCentre);

}  // namespace costing
