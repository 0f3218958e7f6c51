#pragma once
// The construction-site bookings of the open document: its material booked
// to a site ('m'), its costing handed over as the site's object data ('u'),
// the site's payments ('a') and down-payment invoices ('c') read back as
// lines, the site's bookings read back as positions ('b'), and the document
// booked as a down-payment invoice of the site ('r').

#include <functional>

#include "foundation/shortstrtype.h"

namespace costing {

using foundation::ShortStr;

// Writes the article position of that number at the cursor through the
// automatic path (WritePosition with 'm', kind 2), the cursor left on it.
void WriteArticlePositionAutomatically(const ShortStr& number);

// The position writer as the bookings call it (tests replace it).
struct SiteBookingSeams {
  std::function<void(const ShortStr& number)> writeArticlePosition;
};
SiteBookingSeams& siteBookingSeams();
// Back to the position writer (tests).
void ResetSiteBookingSeams();

// The letters 'm', 'u', 'a', 'b', 'r', 'c' (menus 1631-1636); others do
// nothing.
void BookConstructionSite(char letter);

// The site number, preset from the document's commission field; empty when
// cancelled, or when it must exist and does not ("Baustelle existiert nicht!").
ShortStr AskSiteNumber(bool mustExist);
void BookMaterialToSite();
void BookDownPaymentInvoiceToSite();
void TransferCostingToSite();
// A booking whose total its column cannot show is not read: its position
// is taken back and the reading stops with the overflow notice.
void ReadSiteBookings();
void ReadSiteDownPayments(bool invoices);

// Enters 1631-1636 and special function 30.
void RegisterSiteBookingCommands();

}  // namespace costing
