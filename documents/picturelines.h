#pragma once
// Menu 16 "Grafik": a picture chosen from the picture directory is placed
// at the cursor as lines of picture cells, one document line per row of
// screen cells, from the cursor column on.

#include "foundation/shortstrtype.h"

namespace documents {

// The character screen's picture function calls it for row k (1..n) of the
// chosen picture with the row's characters. Row 1 makes room for the n rows
// (free lines below the cursor count); when the document has no room, error
// 50 and no row is written.
void PlacePictureLine(int k, const foundation::ShortStr& row, int n);

// The command: the picture chooser with 78 minus the cursor column as the
// widest picture.
void InsertDocumentPicture();

}  // namespace documents
