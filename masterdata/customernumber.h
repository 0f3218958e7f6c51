#pragma once
// The counter of customer numbers: record 3 of nummer.dat holds the last
// customer number given. The address mask proposes the next one, the manual
// address entry of a document takes it; both write it back under the
// "nummer" lock and never lower it.

#include "foundation/shortstrtype.h"

namespace masterdata {

using foundation::ShortStr;

inline constexpr int kCustomerNumberWidth = 6;
// The counter's place in nummer.dat (records of 9 bytes) and the record
// lock that every writer of the file takes.
inline constexpr int kCustomerNumberRecord = 3;
inline constexpr int kNumberRecordSize = 9;
inline const char kNumberLockKey[] = "nummer";

// The counter + 1 without decimals, trimmed. False after a notice when
// nummer.dat lacks record 3 (or is not reachable through the master seams),
// the counter is no number or the next number is wider than 6 characters;
// nothing is written then.
[[nodiscard]] bool ProposeCustomerNumber(ShortStr& proposal);
// Writes the number back as the counter, flushed, unless the stored counter
// is already as high (another station gave a number meanwhile). The caller
// holds the "nummer" lock. False after a notice when the write failed.
[[nodiscard]] bool StoreCustomerNumber(const ShortStr& number);

// The new customer number of the address mask (F6): under the "nummer"
// lock, asks "Neue Kunden-Nr.: ... J/N ?"; on yes the number goes into
// `customerNumber` and back into nummer.dat. True when a number was given.
[[nodiscard]] bool AssignNewCustomerNumber(ShortStr& customerNumber);

}  // namespace masterdata
