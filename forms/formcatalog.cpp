/*
 * Registers the form classes and checks a registration by exercising its form without showing it.
 * CheckCatalogueForm builds the form, runs its pre-show hook and both transfers, then inspects
 * tags and bindings, gathering readable problems in a list; an empty list means nothing was found.
 * Binding errors arrive through the process-wide handler, which is swapped for the duration of the
 * check.
 */
#include "forms/formcatalog.h"

#include <algorithm>
#include <exception>
#include <map>

#include "forms/anzeige.h"
#include "forms/lineentry.h"
#include "forms/netz.h"

namespace forms {

bool FormCatalog::Knows(const std::string& cls) const {
  return std::ranges::any_of(forms_, [&](const FormRegistration& r) { return r.cls == cls; }) ||
         std::ranges::find(bases_, cls) != bases_.end();
}

void RegisterEntryFormClasses(FormCatalog& catalog) {
  TRELMOSKAR_CATALOGUE_FORM(catalog, TNETZ);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TAnzeige);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TEingabe);
}

// Counts components by tag from 100 up, so tags 100, 100, 101, 5, 5 give just {100}. The map keeps
// the result ascending, with one entry per doubled tag.
std::vector<int> DuplicateDataTags(const TEntryForm& form) {
  std::map<int, int> counts;
  for (const plat::Component* c : form.components())
    if (c->tag() >= 100) ++counts[c->tag()];
  std::vector<int> doubled;
  for (auto [tag, n] : counts)
    if (n > 1) doubled.push_back(tag);
  return doubled;
}

namespace {

// The radio group and combo box bindings go unchecked when they are made
// (the program only shows "no combo"); the catalogue checks them.
bool ControlFitsBinding(const FieldBinding& b, const plat::Component* c) {
  // A null control fails both casts, so a missing control is reported like one of the wrong type;
  // other kinds pass even when null.
  switch (b.kind) {
    case BindingKind::RadioGroup:
      return dynamic_cast<const plat::RadioGroup*>(c) != nullptr;
    case BindingKind::ComboBox:
      return dynamic_cast<const entryform::TComboBox*>(c) != nullptr;
    default:
      return true;
  }
}

}  // namespace

std::vector<std::string> CheckCatalogueForm(const FormRegistration& registration) {
  // Declared before the scope so that it outlives the handler, which holds a reference to it.
  std::vector<std::string> problems;
  // Binding errors are collected instead of ending the program, and the
  // caller's handler comes back whatever happens.
  struct HandlerScope {
    BindingErrorHandler previous;
    ~HandlerScope() { SetBindingErrorHandler(std::move(previous)); }
  } scope{SetBindingErrorHandler([&](const std::string& m) { problems.push_back(m); })};
  try {
    CatalogueForm built = registration.create(nullptr);
    if (!built.form) return {"not built"};
    TEntryForm& form = *built.form;
    if (form.className() != registration.cls) problems.push_back("class name " + form.className());
    form.BeforeShow();
    form.TransferFields(forms::kFieldsToControls);
    form.TransferFields(forms::kControlsToFields);
    for (int tag : DuplicateDataTags(form)) problems.push_back("doubled tag " + std::to_string(tag));
    for (const FieldBinding& b : form.Bindings())
      if (!ControlFitsBinding(b, form.FindTag(b.tag)))
        problems.push_back("binding without its control " + std::to_string(b.tag));
  } catch (const std::exception& e) {
    // Problems gathered before the exception stay in the list.
    problems.push_back(std::string("raised ") + e.what());
  }
  return problems;
}

}  // namespace forms
