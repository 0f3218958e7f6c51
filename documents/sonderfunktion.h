#pragma once
// The numbered special functions: the second command set beside the menu
// numbers, reached by Ctrl+E, the symbol bar and the dialog "Sonderfunktion";
// the editor's own functions among them; the new-document command and the
// callback through which the character screen's picture function writes a
// picture into the document.

#include <memory>
#include <vector>

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

// Runs special function `number`; 0 asks for the number first. Numbers above
// 99 and numbers no function has do nothing.
void RunSpecialFunction(int number);
// The numbers that name a special function, and the caption of those the
// dialog's menu offers ("" for the others).
[[nodiscard]] bool IsSpecialFunctionNumber(int number);
const char* SpecialFunctionCaption(int number);

// The dialog asking for the number: Feld100 (at most 3 characters) and a
// button opening the menu of the functions.
class TFSonderfunktion : public forms::TEntryForm {
 public:
  explicit TFSonderfunktion(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  void F2Action() override;  // the button "Menü"
};

// Command 127: an empty document when the end dialog agrees.
void NewDocument();

// One row k (from 1) of a picture of n rows, as the picture function of the
// character screen delivers it.
void PictureLineCallback(int k, const ShortStr& row, int n);

}  // namespace documents
