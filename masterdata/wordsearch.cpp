/*
 * Lets the user find master records by pieces of text and hands back the one chosen.
 * AskSearchWords runs the dialog and keeps the words in OEM code for the next call.
 * SearchWordIndex looks them up, copies the hits into the browser's shared reference array and
 * shows that array as a list. The browser works with positions in the array, and HitReference and
 * the end of SearchWordIndex turn a position back into a record reference.
 */
#include "masterdata/wordsearch.h"

#include "forms/widvalues.h"
#include "foundation/helpers.h"
#include "masterdata/browserform.h"
#include "masterdata/wordindex.h"

namespace masterdata {

using foundation::ShortStr;

const forms::FormDecl& TBLITZSUCH::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d{
      "TBLITZSUCH",
      "Suche in Stammdaten nach Textteilen",
      0,
      0,
      plat::FormBorder::Dialog,
      {Label("Es wird in den Stammdaten nach dem Suchbegriff an beliebigen Stellen gesucht."),
       Label("Je mehr eingegeben wird, umso genauer funktioniert die Suche. Gro\xDF/Kleinschrift,"),
       Label("Umlaute, etc. werden automatisch erkannt. Es werden maximal die ersten 2500"),
       Label("Datens\xE4tze angezeigt, die den gew\xFCnschten Suchbegriff enthalten. Da die Suche "),
       Label("nach \xC4hnlichkeit erfolgt, k\xF6nnen auch weitere \xE4hnliche Daten angezeigt werden."),
       Field(100, "Suchbegriff: ", forms::pftString, {.maxLength = 40}), Button(1, "&OK", true, "Button1"),
       Button(2, "&Abbruch", false, "Button2")}};
  return d;
}

ShortStr& KeptSearchWords() {
  static ShortStr words;
  return words;
}

bool AskSearchWords(plat::Component* owner, const ShortStr& caption, ShortStr& words) {
  auto form = std::make_unique<TBLITZSUCH>(owner);
  if (!caption.empty()) form->setText(foundation::ConvertOemToAnsi(caption));
  std::string text = foundation::ConvertOemToAnsi(KeptSearchWords());
  if (!forms::InputStringDialog(std::move(form), text, 40)) {
    // Cancelling also drops the kept words, so the next dialog starts empty.
    KeptSearchWords().clear();
    return false;
  }
  words = foundation::ConvertAnsiToOem(text).substr(0, 80);
  KeptSearchWords() = words;
  return true;
}

// Positions count from 1; 0 or a position past the end gives 0 instead of reading outside the
// array.
IsamRef HitReference(const BrowserEntry& entry) {
  const auto& refs = browserGlobals().arrayRefs;
  return entry.ref >= 1 && entry.ref < static_cast<IsamRef>(refs.size()) ? refs[entry.ref] : 0;
}

void SearchWordIndex(plat::Component* owner, const ShortStr& text, BrowserLineCallback callback, int markList,
                     ShortStr& result) {
  auto& g = browserGlobals();
  ClearMarkList(markList);
  const auto& found = FindWordIndexHits(text);
  // Without a search having run, the function returns silently; the notice below is for a search
  // that found nothing.
  if (!found.searched) return;
  if (found.hits.empty()) {
    foundation::ShowNoticeFor(dynamic_cast<plat::Control*>(owner),
                              "Keine \x81"
                              "bereinstimmenden Datens\x84tze!");
    return;
  }
  // Slot 0 is a filler so that list positions start at 1. With three hits the array holds four
  // entries and positions 1 to 3 are valid.
  g.arrayRefs.assign(1, 0);
  g.arrayRefs.insert(g.arrayRefs.end(), found.hits.begin(), found.hits.end());
  const int listNumber = wordIndexState().listNumber;
  if (listNumber == 2) {
    g.headerText = "Artikel-Nr.       ! Bezeichnung                              ! EK     ! VK";
  }
  int32_t ordinal = 0;
  ShowBrowserArray(owner, std::move(callback), static_cast<int32_t>(found.hits.size()), 0, 2, 80, 24,
                   ListColours{}, "Gefundene Datens\x84tze", ordinal, listNumber);
  // The ordinal starts at 0 and stays outside this range when nothing is chosen, which leaves
  // result untouched.
  if (ordinal > 0 && ordinal < static_cast<int32_t>(g.arrayRefs.size())) {
    result = foundation::IntToShortStr(g.arrayRefs[ordinal]);
  }
  g.arrayRefs.clear();
}

}  // namespace masterdata
