#pragma once
// What the small costing forms share: the currency word of their labels,
// radio buttons gathered into groups, and the decimal comma of a value
// typed as text.

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"
#include "platform/application.h"

namespace costing {

// A dialog's declaration, laid out automatically.
forms::FormDecl DialogDecl(const char* cls, const char* caption, std::vector<forms::CtlDecl> controls);

// The mask of the amounts of the price dialogs.
inline constexpr const char* kAmountMask = "#########.##";

// A real field with its picture mask and the unit label right of it.
forms::CtlDecl RealFieldDecl(int tag, const char* label, const char* mask, const char* unit = "",
                             bool disabled = false);

// Runs a form of class F made on the main window with these arguments,
// centred on it; true for OK.
template <class F, class... Args>
[[nodiscard]] bool RunOnMain(Args&... args) {
  auto form = std::make_unique<F>(plat::Application::instance().mainForm(), args...);
  form->CenterOnOwner();
  return forms::ExecuteForm(std::move(form));
}

// Runs a form of class F over a copy of the parameters, which replaces them
// on OK only: a cancelled dialog changes nothing.
template <class F, class Params>
[[nodiscard]] bool AskOnMain(Params& params) {
  Params edited = params;
  if (!RunOnMain<F>(edited)) return false;
  params = edited;
  return true;
}

// The one-field input dialog of class F: the text of Tag 100, trimmed.
template <class F>
[[nodiscard]] bool AskTextOnMain(foundation::ShortStr& text, uint16_t length) {
  std::string value;
  if (!forms::InputStringDialogMain<F>(value, length)) return false;
  text = value;
  return true;
}

// Replaces the currency word "DM" in every label of the form that carries
// it by the current currency text, `times` times over (a label naming the
// currency twice needs two).
void ReplaceCurrencyInLabels(forms::TEntryForm& form, int times = 1);

// Puts the radio buttons of these tags into one group box, so that checking
// one clears only the others of its group.
void GroupRadioButtons(forms::TEntryForm& form, std::initializer_list<int> tags);

// True for an entry field whose text the user changed since entering it
// (or that took an amount in the other currency): the costing forms
// recompute only after such a field.
[[nodiscard]] bool IsModifiedField(plat::Control& control);

// The key filter of a value typed as text into field 100: a comma becomes
// the decimal point before the field sees it. True when it changed the key.
bool CommaAsPointInField100(forms::TEntryForm& form, plat::CharEvent& e);

}  // namespace costing
