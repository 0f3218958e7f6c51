#pragma once
// The document mask: a document file whose lines carry marker bytes for the
// named header fields and the jump marks. Reading it fills the header-field
// and tab-stop tables; a new document starts as a copy of it.

#include <string>

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

// Replaces the marker bytes of mask line `line` (blanks or the inserted
// text) and fills the two tables; bytes inside a graphic sequence are text.
void ReadMaskLine(int line, ShortStr& text);

// Reads the mask into the prepared empty document: presets the subject
// field at line 12, column 21, reads the mask, checks the five required
// fields (else "Fehler in Maske: " and the program ends), makes the head
// lines text lines and gives a mask with at most one jump mark the three
// default marks. False when the mask could not be read.
[[nodiscard]] bool LoadDocumentMask();

// The word of the first required header field the mask lacks, empty when
// all are there.
ShortStr MissingMaskField();

}  // namespace documents
