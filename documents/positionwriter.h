#pragma once
// Writing positions from the master data into the open document: a service
// (long text, short text, tender text, a reference to an earlier position,
// a free position) or an article, with its lines, number, unit price, total
// and position record; and the helpers that the transfer files, jumbo
// positions and bills of materials share with it.

#include <cstdint>

#include "foundation/real48.h"
#include "foundation/shortstring.h"
#include "foundation/shortstrtype.h"

namespace documents {

using foundation::Extended;
using foundation::ShortStr;

// The position a transfer file hands to the writer.
struct TransferPositionData {
  int kind = 0;  // 1 service, 2 article
  foundation::ShortString<18> number;
  foundation::Real48 price;
  char orderMark = ' ';  // 'b': an order line, material EK and VK are the price
  foundation::ShortString<18> positionNumber;
};

struct PositionWriterState {
  ShortStr PositionNumberWanted;      // the service or article number being written
  bool NumberPreset = false;          // the number comes from TransferPosition
  bool PositionNumberPreset = false;  // with NumberPreset: the position number too
  bool ServicePreset = false;         // the service buffer is filled already
  bool TransferPricePreset = false;   // time and unit price from the transfer line
  Extended TransferTime = 0;
  ShortStr TransferPriceText;
  TransferPositionData TransferPosition;
  // While set (a transfer writing many positions), the writer leaves the
  // end of each master-file access to whoever set it.
  bool MasterAccessHeld = false;
};
PositionWriterState& positionWriter();
void ResetPositionWriter();

// Menus 61 ('s'), 63 ('k'), 64 ('a'), 65 ('m'), 71 and 74 (alternatives);
// 'e' is written as 's'. False when the number is empty or the master
// record is missing; true otherwise, also when the number entry was
// cancelled.
[[nodiscard]] bool WritePosition(char kind, bool alternative);

// Makes room for n lines from the cursor line: free lines there count, the
// rest is inserted (one more as a gap) as far as the free lines at the end
// of the document allow. The number of lines there is room for (n or fewer).
int MakeRoomForLines(int n);

// The position-number width of the layout: 6 or 12.
int PositionNumberWidth();

// The reference line to the index-th position: "siehe Position  " + its
// number, or "wie vor beschrieben".
ShortStr BuildReferenceLine(int index);

// The number of the nearest normal position above `line`, "A" + number, or
// "ALTER." / "Alternativ"; its quantity goes into the alternative.
void MarkAlternative(int line, ShortStr& number);

}  // namespace documents
