/*
 * Small helpers for finished entry forms: they put the current currency into labels, attach the
 * foreign currency entry to mouse clicks and tell whether a field was edited. The form's controls
 * must exist before the first two are called.
 */
#include "costing/costingformtools.h"

#include "costing/costingservices.h"
#include "foundation/helpers.h"
#include "foundation/startconfig.h"
#include "platform/controls.h"

namespace costing {

void ReplaceCurrencyInLabels(forms::TEntryForm& form) {
  const ShortStr currency = foundation::config().currency.current3;
  for (plat::Component* c : form.components()) {
    auto* label = dynamic_cast<plat::Label*>(c);
    if (!label) continue;
    const ShortStr text = label->text();
    const ShortStr replaced = foundation::ReplaceCurrencyWord(text, currency);
    if (replaced != text) label->setText(replaced);
  }
}

void InstallEuroMouseDown(forms::TEntryForm& form, std::initializer_list<int> tags) {
  for (int tag : tags) {
    forms::TWidPictureField* field = form.FieldByTag(tag);
    // A tag without a field on this form is skipped.
    if (!field) continue;
    field->OnMouseDown = [&form](forms::TWidBaseEntryField& sender, plat::MouseEvent& e) {
      // Looked up at each click, so the entry may be installed after the form. If it is unset or
      // returns false, the field is not posted.
      const auto& entry = costingServices().dialogs.foreignCurrencyEntry;
      if (!entry || !entry(form, sender, e.button)) return;
      form.PostEdit(sender);
      // Taken into account: leaving the field later is no second edit.
      sender.SetFieldModified(false);
    };
  }
}

// A control that is not an entry field counts as unmodified.
bool FieldModified(const plat::Control& control) {
  const auto* field = dynamic_cast<const forms::TWidBaseEntryField*>(&control);
  return field && field->GetFieldModified();
}

}  // namespace costing
