#pragma once
// Conversion of a document file written in the other currency while it is
// read or combined: every amount of the file goes from euro to the national
// currency or back; the sums are recomputed afterwards.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/costinggroups.h"
#include "documents/linestore.h"
#include "foundation/money.h"

namespace documents {

struct DocumentFileHeader;

enum ConversionStateValue { kNoConversion = 0, kEuroToNational = 1, kNationalToEuro = 2 };

// The state a file's header asks for in the current currency mode (a file
// without the currency mark counts as national currency).
int ConversionStateFor(const DocumentFileHeader& header);
// Shows which way a file is converted (nothing for state 0).
void ShowConversionNotice(int state);
// The state of a file being read or combined, after the notices about a VAT
// rate other than the current one and about the conversion.
int TakeFileCurrency(const DocumentFileHeader& header);

// Each returns false when a converted amount did not fit its six-byte real
// (the amount is then left as it was).
[[nodiscard]] bool ConvertPositionMoney(PositionRecord& record, int state);
[[nodiscard]] bool ConvertArticleRecordMoney(MaterialNode& node, int state);
[[nodiscard]] bool ConvertCostingGroupMoney(CostingGroupEntry& entry, int state);
// Converts the amounts of one line text of the given type, each exactly
// (foundation's conversion, to the cent). False when the amount a surcharge
// or discount line keeps (one that no rule recomputes: an amount typed in, a
// down payment) does not fit its column once converted: its asterisks could
// not tell its value, so the line is left as it was and the caller refuses
// the read. A position line whose converted unit price does not fit its
// column shows asterisks and gives the exact price in `priceBeyondColumn`; a
// line whose unit price shows asterisks before is left as it is: its price
// is its record's parts before they are converted (PriceConvertedPositions).
[[nodiscard]] bool ConvertLineMoney(ShortStr& line, int lineType, int state, bool extendedLayout,
                                    bool unitPriceOnly,
                                    std::optional<foundation::Decimal>* priceBeyondColumn = nullptr);
// Whether a surcharge or discount line keeps its amount (columns 9-14 blank)
// rather than computing it as a percentage.
[[nodiscard]] bool KeepsItsAmount(std::string_view line);
// Whether columns 68-77 are blank (a note such as the VAT a booking holds).
[[nodiscard]] bool AmountColumnBlank(std::string_view line);
// Sets the converted unit price of position line `line` exactly; where it
// does not fit its column (asterisks: the price is then the sum of the
// record's sales parts), the record's largest sales part takes the cents
// the parts' own conversion left over, so that the parts add up to it. The
// line total follows by the rule of every line.
void SetConvertedUnitPrice(int line, const foundation::Decimal& price);
// After the records of a converted file are stored: every position line of
// firstLine..lastLine whose unit price shows asterisks gets its converted
// unit price: the one `pricesBeyondColumn` gives for its line (a price that
// fitted before), or the conversion of its record's parts as they were
// before (`partsBefore`, by position from firstPosition on).
void PriceConvertedPositions(int firstLine, int lastLine, int firstPosition,
                             const std::vector<std::pair<int, foundation::Decimal>>& pricesBeyondColumn,
                             const std::vector<foundation::Decimal>& partsBefore, int state);

}  // namespace documents
