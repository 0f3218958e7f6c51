#pragma once
// "Netzwerk-Konflikt": shown while another station holds a record lock;
// retries every 500 ms until the lock is obtained or the user gives up.

#include <functional>

#include "forms/entryform.h"

namespace forms {

class TNETZ : public TEntryForm {
 public:
  explicit TNETZ(plat::Component* owner);
  static const FormDecl& Declaration();

  std::function<bool()> Retry;  // true when the lock is now held
  void Timer1Timer();
};

// Shows TNETZ until `retry` obtains the lock or the user gives up: the
// conflict handler of the record locks by key.
void ShowLockConflictDialog(const std::function<bool()>& retry);
// Makes the record locks by key show TNETZ on a conflict (program start).
void InstallLockConflictDialog();

}  // namespace forms
