#pragma once
// The catalogue of entry-form classes: every form registers how to build it
// ready for binding, so a test can build each one offscreen, run its binding
// and find binding errors and doubled data tags before a user does.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/entryform.h"

namespace forms {

struct FormRegistration {
  std::string cls;
  // Creates the form with its variables (dummies where the caller would
  // pass them); the catalogue test then runs BeforeShow and the transfers.
  std::function<std::unique_ptr<TEntryForm>(plat::Component* owner)> create;
};

class FormCatalog {
 public:
  void Register(FormRegistration r) { forms_.push_back(std::move(r)); }
  const std::vector<FormRegistration>& Forms() const { return forms_; }

 private:
  std::vector<FormRegistration> forms_;
};

// Each subsystem adds its forms; the program's catalogue is filled by
// calling every subsystem's registration.
void RegisterEntryFormClasses(FormCatalog& catalog);

// The data tags (100 and up) that more than one component of the form carries.
std::vector<int> DuplicateDataTags(const TEntryForm& form);

}  // namespace forms
