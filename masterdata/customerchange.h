#pragma once
// Renaming or deleting a customer changes several sets one after the
// other: the address set, the customer history ("vos" with "VOS2") and, for
// a rename, the customer's serial lines. Once the old key is to go, a note
// written whole beside the master files names the old key, the new one
// (none for a deletion) and the step reached, until every set is done. A
// station that dies on the way leaves the note; the next such command of
// any station, or the next opening of the address mask, finishes the
// change, so nothing stays filed under a key that a new customer might be
// given.

#include <string>

#include "masterdata/masterrecord.h"

namespace masterdata {

// The note of the station's change.
std::string CustomerChangeNotePath(int station);

// Writes the current address image under `newKey` and moves what is filed
// under `oldKey` there (replace: what `newKey` had filed goes). False when
// nothing has changed: the address could not be written, or the station's
// own earlier change could not be finished yet.
[[nodiscard]] bool RenameCustomer(const ShortStr& oldKey, const ShortStr& newKey, bool replace);
// Removes the customer's address and history entries; false as above.
[[nodiscard]] bool DeleteCustomer(const ShortStr& key);
// Finishes the change of every station that died in one, unless another
// station is finishing it. Needs the address file open.
void FinishCustomerChanges();

}  // namespace masterdata
