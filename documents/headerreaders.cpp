/*
 * Reads header fields of the open document by their slot in headerFields(), which gives line and
 * column. The readers share ReadField, which borrows CurrentLine for the field's line and then
 * reloads the cursor line, so an edit not yet written with WriteLine has to be stored first.
 */
#include "documents/headerreaders.h"

#include <algorithm>

#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "foundation/shortstr.h"

namespace documents {

namespace {

// The characters of a header field, read through CurrentLine; empty when
// the mask has no such field.
ShortStr ReadField(int slot, int width) {
  const documents::FieldPlace place = documents::headerFields()[slot];
  if (place.line == 0 || place.column < 1) return {};
  documents::ReadLine(place.line);
  // Both columns are inclusive: column 50 with width 10 reads 50 to 59, cut off at the line width.
  const ShortStr text = documents::ColumnText(documents::lineStore().CurrentLine, place.column,
                                              std::min(place.column + width - 1, documents::kLineWidth));
  documents::ReadLine(documents::editor().CursorLine);
  return text;
}

}  // namespace

ShortStr GetDocumentNumber() {
  return ReadField(documents::kDocumentNumberField, documents::settings().numberLength).substr(0, 18);
}

foundation::DayNumber GetDocumentDate() {
  const ShortStr text = foundation::TrimBlanks(ReadField(documents::kDateField, 10));
  if (text.empty()) return foundation::kNoDate;
  // Eight characters, as in 01.02.99, are read with a two-digit year; other lengths use the
  // four-digit mask.
  return foundation::MaskStrToDate(text.size() == 8 ? "dd.mm.yy" : "dd.mm.yyyy", text);
}

ShortStr GetProjectNumber() {
  return foundation::TrimBlanks(ReadField(documents::kCommissionField, 10)).substr(0, 18);
}

ShortStr GetDocumentSubject() {
  return ReadField(documents::kSubjectField, 70);
}

ShortStr GetDocumentTwoCharField() {
  return ReadField(documents::kClerkField, 2);
}

ShortStr GetDocumentTitle() {
  return ReadField(documents::kTitleField, 12);
}

}  // namespace documents
