#pragma once
// Jumbo positions: one position standing for a marked run of positions,
// its text their texts and its costing the sum of theirs; and the writers
// of position lists: a jumbo file, a parts-list file, the pick list's
// marked entries and the resolution of a bill of materials at the cursor.

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

inline constexpr int kJumboRecordSize = 24;
inline constexpr int kJumboNumberLength = 18;

struct JumboState {
  int start = 0;  // the marked run's first and last line, 0 when not set
  int end = 0;
  bool option = false;  // flipped by special function 26; nothing reads it yet
};
JumboState& jumboState();
void ResetJumboState();

// Mode 'v' mark the start (menu 1232), 'b' mark the end and compose (1233),
// 'e' a jumbo file (1231), 'd' a parts-list file, 'x' the pick list's marked
// entries, 's' resolve the bill of materials at the cursor.
void JumboPositions(char mode);

// The directory of the parts-list files: "ugs" at the root of the drive of
// path slot 0, or under the program directory when slot 0 names no drive.
ShortStr PartsListDirectory();

// Enters menus 1231-1233 and special functions 14, 25, 26 and 60.
void RegisterJumboOperations();

}  // namespace documents
