#include "costing/costingreorg.h"

#include "documents/docservices.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "platform/io/application_hooks.h"
#include "platform/io/file.h"

namespace costing {

void RunSetReorganisation(const masterdata::ReorganisationPlan& plan,
                          const masterdata::ReorganisationCopy& copy, const foundation::ShortStr& lockName) {
  auto& services = documents::services();
  bool locked = false;
  if (!lockName.empty() && services.lockRecordByKey) {
    // The lock keeps a second station from repairing the same set meanwhile.
    if (services.lockRecordByKey(lockName) != 0) plat::Terminate(1);
    locked = true;
  }
  bool done = false;
  try {
    done = masterdata::RunReorganisation(plan, copy);
  } catch (...) {
    if (locked && services.unlockRecordByKey) services.unlockRecordByKey(lockName);
    throw;
  }
  if (locked && services.unlockRecordByKey) services.unlockRecordByKey(lockName);
  // Without the set nothing can go on; the saved copy stays for the next start.
  if (!done) plat::Terminate(1);
}

bool OpenRepairableSet(foundation::IsamFileBlock*& fb, const masterdata::ReorganisationPlan& plan,
                       const std::function<void()>& reorganise, bool headerDamage) {
  return masterdata::OpenMasterSet(
      fb, plan,
      [&reorganise] {
        reorganise();
        return true;
      },
      headerDamage);
}

void CloseRepairableSet(foundation::IsamFileBlock*& fb) {
  if (!fb) return;
  foundation::IsamCloseFile(fb);
  fb = nullptr;
  foundation::CheckIsamError();
}

}  // namespace costing
