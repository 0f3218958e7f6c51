#pragma once
// Titles, Los groups and bracket pairs: their head and sum lines inserted at
// the cursor, the title composition, the renumbering of titles, Los groups
// and positions, and the outline of the document's groups from which the
// costing overview of one group opens.

#include <cstdint>
#include <vector>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace documents {

using foundation::Extended;
using foundation::ShortStr;

// The start values of the renumbering ("Vorgabe Startwerte") and the switch
// for numbering alternatives; they live while the program runs.
struct NumberingSettings {
  uint16_t startPage = 0;  // kept for the dialog; no printout reads it
  uint16_t startLos = 0;
  uint16_t startTitle = 0;
  uint16_t startPosition = 0;
  uint16_t positionStep = 1;
  bool numberAlternatives = false;
};
NumberingSettings& numberingSettings();
void ResetNumberingSettings();

// Heads (51, 55): under AutomaticMode the head carries `automaticText`
// instead of its number.
void InsertTitleHead(const ShortStr& automaticText = {});
void InsertLotHead(const ShortStr& automaticText = {});
// Sums (52, 56, 57).
void InsertTitleSum();
void InsertLotSum();
void InsertAlternativeTitleSum();
// Special functions 58 and 59.
void InsertOpeningBracket();
void InsertClosingBracket();
// 53, 54, 58.
void InsertTitleComposition();
void RenumberDocument();
void ShowOutline();

// One group of the outline, in the order of its head.
struct OutlineGroup {
  int sequence = 0;
  ShortStr text;  // columns 17-59 of the head
  int headLine = 0;
  int closingLine = 0;
  int firstPosition = 0;
  int lastPosition = 0;
  Extended sum = 0;
  bool closed = false;
};
std::vector<OutlineGroup> CollectOutline();
// A line of the outline's pick list: the head text and Str(sum:10:2).
ShortStr OutlineListLine(const OutlineGroup& group);

}  // namespace documents
