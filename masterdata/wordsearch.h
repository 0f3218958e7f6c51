#pragma once
// The word-index search as the user runs it: the dialog TBLITZSUCH that asks
// for the words, and the list of the records that contain every piece.

#include <memory>

#include "forms/entryform.h"
#include "masterdata/browserstate.h"

namespace masterdata {

class TBLITZSUCH : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TBLITZSUCH(plat::Component* owner) : TEntryForm(owner, Declaration()) {}
};

// The words of the last search, offered again (80 characters).
ShortStr& KeptSearchWords();
// Asks for the search words with the caption; false when cancelled (the
// kept words are then forgotten).
[[nodiscard]] bool AskSearchWords(plat::Component* owner, const ShortStr& caption, ShortStr& words);

// Searches the open word index and lists the hits in array mode; the chosen
// record reference as decimal text goes to result, which stays as it was
// when nothing is chosen.
void SearchWordIndex(plat::Component* owner, const ShortStr& text, BrowserLineCallback callback, int markList,
                     ShortStr& result);
// The record reference behind an entry of the hit list.
IsamRef HitReference(const BrowserEntry& entry);

}  // namespace masterdata
