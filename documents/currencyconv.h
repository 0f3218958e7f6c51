#pragma once
// Conversion of a document file written in the other currency while it is
// read or combined: every amount of the file goes from euro to the national
// currency or back; the sums are recomputed afterwards.

#include <string>

#include "documents/costinggroups.h"
#include "documents/linestore.h"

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
bool ConvertPositionMoney(PositionRecord& record, int state);
bool ConvertArticleRecordMoney(MaterialNode& node, int state);
bool ConvertCostingGroupMoney(CostingGroupEntry& entry, int state);
// Converts the amounts of one line text of the given type.
// A position line whose unit price shows asterisks is left as it is: its
// price is the sum of its record's parts, converted with the record.
void ConvertLineMoney(ShortStr& line, int lineType, int state, bool extendedLayout, bool unitPriceOnly);
// After the records of a converted file are stored: the position lines of
// firstLine..lastLine whose unit price shows asterisks get the exact sum of
// their converted record's parts as unit price, once rounded, and the total
// from it by the rule of every line.
void PricePositionsBeyondColumnFromParts(int firstLine, int lastLine);

}  // namespace documents
