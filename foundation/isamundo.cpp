/*
 * Undoes each addition in reverse order, choosing record or key removal by its key number, while a
 * status keeper is in scope.
 */
#include "foundation/isamundo.h"

namespace foundation {

void TakeBackAdded(foundation::IsamFileBlock* fb, const std::vector<IsamAdded>& added) {
  foundation::IsamStatusKeeper keep;
  for (auto it = added.rbegin(); it != added.rend(); ++it) {
    if (it->key == 0)
      foundation::isam::DeleteRecord(fb, it->ref);
    else
      foundation::isam::DeleteKey(fb, it->key, it->ref, it->value);
  }
}

}  // namespace foundation
