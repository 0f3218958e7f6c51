#pragma once
// Text search in the open document: "Suchen" asks for the term and its
// options in the dialog "Text suchen" and searches, "Weitersuchen" searches
// again from the cursor. The settings live while the program runs.

#include <cstdint>
#include <optional>

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

inline constexpr int kMaxSearchTerm = 40;

struct SearchSettings {
  ShortStr term;  // code page 437
  bool caseSensitive = false;
  bool wholeWords = false;
  bool forward = true;
  bool fromStart = true;
  int lastHitLine = 0;  // 0: none; its highlight goes at the next search
  int lastHitColumn = 0;
};
SearchSettings& searchSettings();
void ResetSearchSettings();

class TFTextsuche : public forms::TEntryForm {
 public:
  explicit TFTextsuche(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

// The 0-based column where the term stands in the line by the settings'
// rules (the first occurrence only), or nothing.
std::optional<int> FindInLine(const ShortStr& line, const SearchSettings& s);

// Command 44: the dialog, then the search from its start line.
void SearchText();
// Command 45: the search from the line after (or before) the cursor line.
void SearchAgain();
// The search itself; true on a hit.
bool RunSearch(bool repeat);

}  // namespace documents
