#pragma once
// What a change of a record set added so far (records and keys), taken back
// again when a later step of the change fails, so that no half of it stays.

#include <vector>

#include "foundation/isam.h"
#include "foundation/shortstrtype.h"

namespace foundation {

struct IsamAdded {
  foundation::IsamRef ref = 0;
  int key = 0;  // 0: the record itself
  foundation::ShortStr value;
};

// Removes the added keys and records, the last first; the engine status of
// the failure stays.
void TakeBackAdded(foundation::IsamFileBlock* fb, const std::vector<IsamAdded>& added);

}  // namespace foundation
