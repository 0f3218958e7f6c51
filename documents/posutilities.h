#pragma once
// The position utilities among the special functions and commands: start
// values and renumbering, fixed prices, price group, zeroed times, customer
// prices, the print mark, the column layout, signs, comparison prices from
// "torvelin.tmp", square metres into pieces, the time factor and the
// printed lists of the marked block and of the service numbers.

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

inline const char kComparisonPriceFile[] = "torvelin.tmp";

void EditStartValues();          // special function 3
void ToggleFixedPrice();         // 4
void EditPriceGroup();           // 5
void ZeroPositionTimes();        // 6
void TakeOverCustomerPrices();   // 8 (no question under AutomaticMode)
void BookPositionsToCustomer();  // 9 (no question under AutomaticMode)
void EditPrintMark();            // 11
void SwitchColumnLayout();       // 13
void FlipPieceRateOption();      // 15
void NegateQuantities();         // 35
void ImportComparisonPrices();   // 38
void PrintMarkedBlock();         // 98
void PrintServiceNumberList();   // command 1299
void EditTimeFactor();           // command 1294
void ConvertAreaToPieces();      // Ctrl+U on a position line

// Flips an option position of the flag line ('0' and '1'; a short line is
// lengthened with '0').
void FlipOptionPosition(int position);

}  // namespace documents
