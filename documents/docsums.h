#pragma once
// Recomputation of every computed amount of the open document from the lines
// above it: discount and surcharge lines, title and Los sums, alternative
// title sums, bracket sums, sums, VAT, foreign-currency and cash-discount
// sums, the title composition, percent positions and prices before discount.

#include <cstdint>
#include <optional>
#include <vector>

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

// The figures of one pass over the document from line 1 down, from which
// every computed line takes its amount: the running total (the lines of
// types 7-10), where the open title and Los began, the alternative
// positions of the open title, the open brackets and the title sums for the
// title composition. The recomputation writes what it computes; a reader
// of a line beyond its column takes it.
class SumsWalk {
 public:
  // The amount line `line` computes from the lines passed above it: a
  // title, Los, alternative-title or bracket sum, a title composition line,
  // the sum, the VAT, the sum in the other currency, the cash-discount sum or
  // a percent surcharge; nothing for a line no rule computes (an amount typed
  // in, a booking, a position).
  std::optional<foundation::Decimal> Computed(int line) const;
  // Takes line `line` into the figures; `amount` is what it stands for
  // where it adds to a sum (positions, surcharges, the VAT).
  void Pass(int line, const foundation::Decimal& amount);
  int TitleCount() const { return titleCount_; }
  int CompositionCount() const { return compositionCount_; }

 private:
  foundation::Decimal runningTotal_ = 0, titleStart_ = 0, losStart_ = 0, alternativeSum_ = 0;
  foundation::Decimal bracketTotal_ = 0;       // the lines of types 8-10 from line 1 on
  std::vector<foundation::Decimal> openedAt_;  // bracketTotal_ at each bracket still open
  std::vector<foundation::Decimal> titleSums_;
  int titleCount_ = 0, compositionCount_ = 0;
};

// What a computed line stands for when its column shows asterisks: the
// amount it computes from the lines above, each of them at its value; 0
// when it computes none.
foundation::Decimal ClosingAmountBeyondColumn(int line);

// Recomputes the whole document; false when an amount did not fit its column
// (after the notice "Achtung: Ueberlauf - zu grosse EP/GP-Werte!").
[[nodiscard]] bool RecalculateAllSums();
// The same without the notice, for the passes of a command whose last
// recomputation judges what it leaves.
[[nodiscard]] bool RecalculateAllSumsOnTheWay();
// How many recomputations ran since the program started: a command that
// changes amounts and ran none is followed by one.
uint64_t RecalculationCount();
void RecalcPercentPosition(int line);
// The sum of the lines of types 8-10 between a closing bracket at `line` and
// its opening bracket, nested brackets included; up to line 1 without one.
Extended BracketSum(int line);
void RederiveGrossPrices();

}  // namespace documents
