#pragma once
// The large document the document benchmarks work on: positions from
// `firstLine` on, each with a text line, then running text up to
// `lastTextLine`.

#include <string>

#include "documents/linecolumns.h"
#include "documents/linestore.h"

namespace bench {

inline void FillLargeDocument(int lines, int positions, int firstLine, int lastTextLine,
                              const foundation::ShortStr& text) {
  using namespace documents;
  AllocateLineStore(lines, positions + 2);
  int line = firstLine;
  for (int k = 1; k <= positions; ++k, line += 2) {
    SetLineType(line, kShortPosition);
    SetPositionNumber(line, std::to_string(k));
    SetLineText(line, "Leistung");
    SetLineQuantity(line, 2, 3);
    SetLineUnitPrice(line, 12.5L);
    RecalcPositionTotal(line);
    lineStore().positions[k].number = std::to_string(k);
    StoreLineText(line + 1, text);
    SetLineType(line + 1, kTextLine);
  }
  for (; line <= lastTextLine; ++line) {
    StoreLineText(line, text);
    SetLineType(line, kTextLine);
  }
}

}  // namespace bench
