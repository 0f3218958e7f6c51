#pragma once
// Readers of the open document's header fields. Each reads the field from
// the line its header-field slot names and leaves CurrentLine holding the
// cursor line again.

#include <string>

#include "foundation/daynumber.h"
#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

ShortStr GetDocumentNumber();             // as many characters as the number length (8 or 10)
foundation::DayNumber GetDocumentDate();  // 0xFFFF when the field holds no date
ShortStr GetProjectNumber();              // empty without the field
ShortStr GetDocumentSubject();            // 70 characters; empty without the field
ShortStr GetDocumentTwoCharField();       // empty without the field
ShortStr GetDocumentTitle();              // 12 characters; empty without the field

}  // namespace documents
