#pragma once
// The commands on written positions: deleting a position, turning it into
// an alternative and back, renumbering, the notice for positions inside a
// surcharge's range, and the conversions between long and short text.

#include "foundation/shortstrtype.h"

namespace documents {

// Menus 62 (false) and 72 (true).
void DeletePosition(bool alternative);
// Menu 73.
void AlternativeToPosition();
// Menu 67.
void TogglePositionAlternative();
// Numbers every position line from the top, down to the first title head
// or title sum below the cursor.
void RenumberPositions();
// The notice "Funktion im Bereich eines Ab-/Zuschlags - bitte pruefen!"
// when the normal position on `line` lies in a range surcharge's range.
void CheckSurchargeRange(int line);
// Menu 1298 and menu 1297 / special function 12, each after its question.
void ConvertLongToShortText();
void ConvertShortToLongText();

// The head line (26 or 29) of the extended-layout position on `line`; 0
// when there is none above it.
int PositionHeadOf(int line);
// The line that carries the position number of the position on `line`:
// its head in the extended layout, the line itself otherwise.
int NumberLineOf(int line);
// Asks the position number in "Manuelle Nummerierung"; commas become
// points, blanks are trimmed; empty on cancel.
foundation::ShortStr AskManualPositionNumber();

// Enters the commands of the position menus, the conversions and the
// transfer files into the command table.
void RegisterPositionCommands();

}  // namespace documents
