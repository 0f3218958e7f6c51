#pragma once
// The catalogue of entry-form classes: every form registers how to build it
// ready for binding, so a test can build each one offscreen, run its binding
// and find binding errors and doubled data tags before a user does. A form
// registers under its C++ class name (the macros below take the class
// itself), which is how the catalogue test matches the registrations against
// the classes that the sources derive from TEntryForm.

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/entryform.h"

namespace forms {

// A form built for the catalogue with the dummy variables it binds; the
// form goes before its variables.
struct CatalogueForm {
  std::shared_ptr<void> variables;
  std::unique_ptr<TEntryForm> form;
};

struct FormRegistration {
  std::string cls;
  std::function<CatalogueForm(plat::Component* owner)> create;
};

class FormCatalog {
 public:
  // A form built from its owner alone.
  template <std::derived_from<TEntryForm> F>
  requires std::constructible_from<F, plat::Component*>
  void Add(std::string cls) {
    Register({std::move(cls), [](plat::Component* owner) {
                return CatalogueForm{{}, std::make_unique<F>(owner)};
              }});
  }
  // A form that binds variables its caller passes: `make`(owner, Vars&)
  // builds it over default-made dummies.
  template <std::derived_from<TEntryForm> F, class Vars, class Make>
  void Add(std::string cls, Make make) {
    Register({std::move(cls), [make](plat::Component* owner) {
                auto vars = std::make_shared<Vars>();
                std::unique_ptr<TEntryForm> form = make(owner, *vars);
                return CatalogueForm{vars, std::move(form)};
              }});
  }
  // The same for a form made as F(owner, vars).
  template <std::derived_from<TEntryForm> F, class Vars>
  requires std::constructible_from<F, plat::Component*, Vars&>
  void Add(std::string cls) {
    Add<F, Vars>(std::move(cls), [](plat::Component* owner, Vars& vars) -> std::unique_ptr<TEntryForm> {
      return std::make_unique<F>(owner, vars);
    });
  }
  // A base class of forms that is never shown itself; its subclasses are
  // registered and built.
  template <std::derived_from<TEntryForm> F>
  void AddBase(std::string cls) {
    bases_.push_back(std::move(cls));
  }

  void Register(FormRegistration r) { forms_.push_back(std::move(r)); }
  const std::vector<FormRegistration>& Forms() const { return forms_; }
  // Whether a class is registered, as a form or as a base.
  [[nodiscard]] bool Knows(const std::string& cls) const;

 private:
  std::vector<FormRegistration> forms_;
  std::vector<std::string> bases_;
};

// The registrations, each naming the class once.
#define TRELMOSKAR_CATALOGUE_FORM(catalog, F) (catalog).Add<F>(#F)
// Without a maker the form is made as F(owner, vars).
#define TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, F, Vars, ...) \
  (catalog).Add<F, Vars>(#F __VA_OPT__(, ) __VA_ARGS__)
#define TRELMOSKAR_CATALOGUE_BASE(catalog, F) (catalog).AddBase<F>(#F)

// The forms of this folder; every folder with forms has its own, and the
// program's catalogue calls them all.
void RegisterEntryFormClasses(FormCatalog& catalog);

// The data tags (100 and up) that more than one component of the form carries.
std::vector<int> DuplicateDataTags(const TEntryForm& form);

// Builds a registered form offscreen, runs its BeforeShow and both
// transfers, and returns what is wrong with it: a class name other than
// the registered one, binding errors, doubled data tags, and bindings whose
// control the binding itself does not check (a radio group or combo box
// that is missing or of another kind). Empty when the form is sound.
std::vector<std::string> CheckCatalogueForm(const FormRegistration& registration);

}  // namespace forms
