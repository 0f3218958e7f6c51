#pragma once
// The computed lines that close a quote or invoice: the sum line, the sum in
// the second currency, the VAT line, the seven-line VAT composition of a
// gross amount and the sum payable with cash discount; and the document's
// gross or net amount.

#include <cstdint>
#include <string_view>

#include "documents/linestore.h"
#include "foundation/money.h"
#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace documents {

using foundation::Decimal;
using foundation::Extended;

// Lines that write their amount in columns 68-77: text from column 17, the
// currency text in columns 60-62.
void InsertSumLine(bool secondCurrency);
void InsertVatLine();
// Writes the composition over lines line..line+6; `recalculation` is set
// when the recomputation of all sums rebuilds an existing composition.
void InsertVatBreakdown(int line, bool recalculation);
void InsertCashDiscountSum();
Extended GetDocumentAmount(bool gross);

// The document's gross and net amount summed line by line as
// GetDocumentAmount gives them, for a caller that passes every line anyway.
class DocumentAmountSum {
 public:
  // Line `line`, of type `type`, with its stored text.
  void Add(int line, int type, std::string_view text) {
    if (type == kVatBreakdownLine) hasBreakdown_ = true;
    if (type == kVatLine || CountsInRunningTotal(type)) AddAmount(line, type != kVatLine, text);
  }
  Extended Amount(bool gross) const;

 private:
  // A sum of amounts as Decimal adds them: the plain amounts of at most two
  // decimals in whole hundredths, the rest as decimals; its scale the
  // largest of its terms', so the sum is the same decimal as their Decimal
  // sum.
  struct Sum {
    int64_t hundredths = 0;
    int decimals = 0;
    Decimal rest = 0;
    Decimal Total() const;
  };
  void AddAmount(int line, bool inNet, std::string_view text);

  Sum gross_, net_;
  bool hasBreakdown_ = false;
};

// The VAT on an amount at the current rate, exact to the cent.
Decimal VatOn(const Decimal& amount);
// The amount less the cash discount of the document header (exact to the cent).
Decimal LessCashDiscount(const Decimal& amount);

// What the surcharge and discount lines share with the sum lines.
const foundation::ShortStr& NationalCurrencyText();
// The amount line `line` stands for, the one reader of every line's amount:
// columns 68-77 as they show it (0 when they do not convert); where they
// show asterisks, a position's total from its quantity and price
// (PositionLineTotal) and a computed line's amount
// (ClosingAmountBeyondColumn), so that no sum loses it. The current line
// and the overflow flag stay as they are.
Decimal LineAmount(int line);
// The amounts of lines 1..line-1 that a sum adds (VAT lines with withVat).
Decimal SumAbove(int line, bool withVat);
// The text padded to 59, the currency text, five blanks and the amount.
foundation::ShortStr ClosingLineText(const foundation::ShortStr& text, const foundation::ShortStr& currency,
                                     const Decimal& amount);
foundation::ShortStr TotalLineText(const foundation::ShortStr& label, const foundation::ShortStr& currency,
                                   const Decimal& amount);
// Writes the text as the cursor line with its type, draws it and moves the
// cursor one line down.
void PlaceAtCursor(const foundation::ShortStr& text, int type);
// True when the cursor line is free; else document error 1.
[[nodiscard]] bool CursorLineFree();

}  // namespace documents
