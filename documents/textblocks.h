#pragma once
// Stock phrases (".flo") and plain text files (".txt") of the master-data
// directory inserted at the cursor as text lines. A payment-terms phrase
// ("$" name) also fills in its two payment dates and the document's three
// payment-term words, and a phrase may mark where the cash-discount sum goes.

#include <optional>

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

inline constexpr int kMaxPhraseLines = 750;
inline constexpr int kPhraseLineWidth = 80;
inline constexpr int kMaxTextFileColumns = 255;

// Blank, '$', '~', digits and ASCII letters only.
[[nodiscard]] bool IsTextBlockName(const ShortStr& name);

// Menu 66. Without a name the file chooser asks for the phrase; the
// transfer import passes the name of its "#pf" line. True when the phrase
// was inserted.
[[nodiscard]] bool ImportTextBlock(const std::optional<ShortStr>& presetName = std::nullopt);

// The editor's text-file import (special function 20).
void ImportTextFile();

// Enters menu 66 and special function 20 in the command table.
void RegisterTextBlockOperations();

}  // namespace documents
