/*
 * Asks for one line of text by adapting a copy of the dialog's declaration and handing a form
 * built from it to InputStringDialog.
 */
#include "forms/lineentry.h"

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/shortstr.h"
#include "platform/application.h"

namespace forms {

const FormDecl& TEingabe::Declaration() {
  static const FormDecl d{"TEingabe",
                          "Eingabe",
                          0,
                          0,
                          plat::FormBorder::Dialog,
                          {decl::Field(100, "Eingabe", pftString, {.maxLength = 18}),
                           decl::Button(1, "&OK", true), decl::Button(2, "&Abbruch")}};
  return d;
}

TEingabe::TEingabe(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

TEingabe::TEingabe(plat::Component* owner, const FormDecl& decl) : TEntryForm(owner, decl) {}

bool InputLine(const foundation::ShortStr& caption, int maxLength, foundation::ShortStr& text) {
  // A limit of 0 becomes 1 and one of 300 becomes 255.
  const uint16_t length = static_cast<uint16_t>(std::clamp(maxLength, 1, 255));
  // A copy, because Declaration() returns one shared static object that later questions start
  // from.
  FormDecl question = TEingabe::Declaration();
  question.caption = foundation::OemToAnsiStr(caption);
  // Relies on the text field being the first control in the declaration.
  question.controls.front().field.maxLength = length;
  auto form = std::make_unique<TEingabe>(plat::Application::instance().mainForm(), question);
  // Bound strings hold the file code page; the field shows them converted.
  std::string entered = text.substr(0, length);
  // The dialog edits a separate string, so cancelling leaves the caller's text as it was.
  if (!InputStringDialog(std::move(form), entered, length)) return false;
  text = entered;
  return true;
}

}  // namespace forms
