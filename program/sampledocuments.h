#pragma once
// The business of the demo installation, written after its master data the
// way qov writes it: a quote and an invoice whose positions come from the
// master data with their costing (the invoice booked into the invoice book
// and entered in the customer's history), a construction site with its
// bookings, a stored purchase order, text-block phrases and the transfer
// files of the automatic transfer. Run in the installation's directory
// (konf.dat names the paths relative to it), the record engine started and
// qov's commands installed.

#include <string>

namespace documents {

inline constexpr char kSampleCustomerKey[] = "meier10";
inline constexpr char kSampleQuoteName[] = "demo";
inline constexpr char kSampleInvoiceName[] = "rechnung";
inline constexpr char kSampleInvoiceNumber[] = "5000";
inline constexpr char kSampleSiteNumber[] = "B100";
inline constexpr char kSampleOrderNumber[] = "B5000";

// False with `error` naming what failed.
[[nodiscard]] bool WriteSampleDocuments(std::string& error);

}  // namespace documents
