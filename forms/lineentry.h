#pragma once
// The one-line entry the program asks with where no dialog of its own is
// laid out: a caption, one text field of a given length, "&OK" and
// "&Abbruch".

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"

namespace forms {

class TEingabe : public TEntryForm {
 public:
  static const FormDecl& Declaration();
  explicit TEingabe(plat::Component* owner);
  // With the caption and field length of one question.
  TEingabe(plat::Component* owner, const FormDecl& decl);
};

// Asks for a text of at most maxLength characters (code page 437 in and
// out, shown in the window code page); false on cancel, text unchanged.
[[nodiscard]] bool InputLine(const foundation::ShortStr& caption, int maxLength, foundation::ShortStr& text);

}  // namespace forms
