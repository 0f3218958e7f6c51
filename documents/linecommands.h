#pragma once
// The line menu's commands on the cursor line: delete a line, insert one,
// clear to the end of the text, insert a number of lines; and the dialog
// that asks for that number.

#include <memory>

#include "forms/entryform.h"

namespace documents {

// The dialog of "insert a number of lines": Feld100, at most 2 characters.
class TFZeilen : public forms::TEntryForm {
 public:
  explicit TFZeilen(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

void DeleteCursorLine();  // 131
void InsertCursorLine();  // 132
void ClearToTextEnd();    // 133
void InsertLineCount();   // 134

}  // namespace documents
