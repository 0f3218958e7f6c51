#pragma once
// Opening and repairing the record sets of the bookings and purchase orders.
// A repair runs the master files' reorganisation and shares its recovery:
// the new set carries the unfinished-rebuild mark until it is complete, so
// a repair a kill ends is discarded and run again from the saved copy; a
// saved copy without its data file is restored (never an empty set created
// over it); a copy beside a complete data file is neither erased nor used
// (its message names both and the program ends, as after refusing the
// repair).

#include "foundation/isam.h"
#include "foundation/shortstrtype.h"
#include "masterdata/masterreorg.h"

namespace costing {

// Runs the repair under the named lock `lockName` (none when empty); a repair
// that cannot be done ends the program after its message.
void RunSetReorganisation(const masterdata::ReorganisationPlan& plan,
                          const masterdata::ReorganisationCopy& copy, const foundation::ShortStr& lockName);
// Opens the set: a saved copy without its data file is restored, a missing
// set is created, a damaged one (10010, 10060) repaired. Other
// failures go to the database check; false when the set is not open.
// `headerDamage`: 10060 counts as damage too.
[[nodiscard]] bool OpenRepairableSet(foundation::IsamFileBlock*& fb,
                                     const masterdata::ReorganisationPlan& plan,
                                     const std::function<void()>& reorganise, bool headerDamage = true);
// Closes the set and checks the result.
void CloseRepairableSet(foundation::IsamFileBlock*& fb);

}  // namespace costing
