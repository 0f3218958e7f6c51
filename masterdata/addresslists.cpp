// The address lists: by key name, customer number and postcode, and the
// text search.

#include <cstdlib>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/addressfile.h"
#include "masterdata/browserform.h"
#include "masterdata/wordindex.h"
#include "masterdata/wordsearch.h"
#include "platform/io/paths.h"

namespace masterdata {

using foundation::ShortStr;

namespace {

// Finds an address through one of three key lists or the word index and hands back its key name.
// Rows are shown by record reference, and the chosen record is read for its key name, except in
// the key-name list, which delivers it directly. The lists answer the caller through a parameter,
// the text search through the shared address state.
struct AddressListMode {
  const char* caption;
  const char* header;
};
const AddressListMode kModes[] = {
    {"Liste Adressen", "Schl\x81ssel           ! Name + Titel"},
    {"Liste Adressen nach Kunden-Nr.", "Kunden-Nr! Name + Titel"},
    {"Liste Adressen nach PLZ", "PLZ   ! Ort                              ! Name + Titel"},
};

}  // namespace

ShortStr AddressTextSearchLine(IsamRef ref) {
  AddressRecord r;
  foundation::IsamGetRecord(AddressFileBlock(), ref, r);
  if (!foundation::IsamOK()) return "Isamfehler: " + foundation::IntToShortStr(foundation::IsamError());
  // An 18-character key plus two blanks fills the 20 places; a shorter key is not padded out, so
  // after "Abc" the name starts at the sixth character.
  return ((r.header.key.str() + "  ").substr(0, 20) + r.lines[1].str()).substr(0, 60);
}

void PickAddressKey(plat::Component* owner, int mode, ShortStr& key) {
  key.clear();
  if (mode < 1 || mode > 3) return;
  auto& g = browserGlobals();
  g.headerText = kModes[mode - 1].header;
  g.helpContext = 9903;
  ShortStr chosen;
  ShowBrowserList(
      owner,
      [mode](int index, const std::vector<BrowserEntry>& page) {
        return FormatAddressListLine(mode, page[index - 1].ref);
      },
      1, 10, 80, 24, ListColours{}, kModes[mode - 1].caption, chosen, AddressFileBlock(), 0, false, mode);
  if (g.resultCode != 9) return;
  if (mode == 1) {
    key = chosen;
    return;
  }
  // The customer number and postcode lists choose by another key, so the key name must come from
  // the record; if that read fails, key stays empty.
  AddressRecord r;
  foundation::IsamReadLockFile(AddressFileBlock());
  foundation::IsamGetRecord(AddressFileBlock(), g.resultRef, r);
  const bool read = foundation::IsamOK();
  foundation::IsamUnlockFile(AddressFileBlock());
  if (read) key = r.header.key.str();
}

void SearchAddressText(plat::Component* owner) {
  if (!plat::FileExists(WordIndexListName(WordIndexKind::Addresses))) {
    return foundation::ShowNoticeFor(dynamic_cast<plat::Control*>(owner), "Blitzindex nicht vorhanden!");
  }
  ShortStr words;
  if (!AskSearchWords(owner, "Suche im Text der Adressen", words)) return;
  if (!OpenWordIndex(WordIndexKind::Addresses)) return;
  ShortStr result;
  SearchWordIndex(
      owner, words,
      [](int index, const std::vector<BrowserEntry>& page) {
        return AddressTextSearchLine(HitReference(page[index - 1]));
      },
      0, result);
  CloseWordIndex();
  // The result is the record reference as text; an empty or non-numeric one becomes 0, which
  // leaves the search key as it was.
  const IsamRef ref = result.empty() ? 0 : std::atoi(result.c_str());
  if (ref == 0) return;
  AddressRecord r;
  foundation::IsamGetRecord(AddressFileBlock(), ref, r);
  if (foundation::IsamOK()) addressState().searchKey = r.header.key.str();
}

}  // namespace masterdata
