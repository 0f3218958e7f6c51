#pragma once
// The search dialog "Suchen" of the text editor and the text browser, and
// the search text kept between searches.

#include <string>

#include "forms/entryform.h"

namespace output {

struct FindOptions {
  std::string text;  // window code page
  bool backwards = false;
  bool matchCase = false;
};

struct FindState {
  std::string lastText;  // the last search text (code page 437), for the next search
};
FindState& findState();

class TFFind : public forms::TEntryForm {
 public:
  explicit TFFind(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

// Asks for the search; false when cancelled or the text is empty. The text
// is kept for the next search.
[[nodiscard]] bool AskFind(plat::Component* owner, FindOptions& options);
// The message for a text that was not found.
std::string NotFoundText(const std::string& text);

}  // namespace output
