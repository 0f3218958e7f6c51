#pragma once
// Recomputation of every computed amount of the open document from the lines
// above it: discount and surcharge lines, title and Los sums, alternative
// title sums, bracket sums, sums, VAT, foreign-currency and cash-discount
// sums, the title composition, percent positions and prices before discount.

#include <cstdint>
#include <optional>

#include "foundation/money.h"
#include "foundation/real48.h"

namespace documents {

using foundation::Extended;

inline constexpr int kMaxTitleSums = 1000;

// The line WriteSumAmount writes to.
int32_t& SumLineNumber();
// Replaces columns 68-77 of line SumLineNumber by the amount (asterisks and
// AmountOverflow when it does not fit), keeping the other columns.
void WriteSumAmount(const foundation::Decimal& x);

// The amount closing line `line` computes from the running total above it
// (the amounts of the lines of types 7-10 above): the sum, the VAT, the sum
// in the other currency, the cash-discount sum or a percent surcharge;
// nothing for a line no rule computes (an amount typed in, a booking).
std::optional<foundation::Decimal> ComputedClosingAmount(int line, const foundation::Decimal& runningTotal);
// What a closing line stands for when its column shows asterisks: the
// amount it computes from the lines above, each of them at its value; 0
// when it computes none.
foundation::Decimal ClosingAmountBeyondColumn(int line);

// Recomputes the whole document; false when an amount did not fit its column
// (after the notice "Achtung: Ueberlauf - zu grosse EP/GP-Werte!").
bool RecalculateAllSums();
// The same without the notice, for the passes of a command whose last
// recomputation judges what it leaves.
bool RecalculateAllSumsOnTheWay();
void RecalcPercentPosition(int line);
// The sum of the lines of types 8-10 between a closing bracket at `line` and
// its opening bracket, nested brackets included; up to line 1 without one.
Extended BracketSum(int line);
void RederiveGrossPrices();

}  // namespace documents
