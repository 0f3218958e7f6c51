// The service lists: by number, by search key, and the text search.

#include <cstdlib>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/browserform.h"
#include "masterdata/servicefile.h"
#include "masterdata/wordindex.h"
#include "masterdata/wordsearch.h"
#include "platform/io/paths.h"

namespace masterdata {

using foundation::ShortStr;

namespace {

// A plain list entry carries its own reference. Once the browser globals hold more than one array
// reference, the entry stands for a search hit and HitReference gives the record.
IsamRef EntryReference(const BrowserEntry& entry) {
  return browserGlobals().arrayRefs.size() > 1 ? HitReference(entry) : entry.ref;
}

}  // namespace

// Reads into the shared service state, so each line that is formatted replaces the current
// service's main record; the text and article tables stay as they were. A record that cannot be
// read shows its reference and the error number in place of the columns.
ShortStr FormatServiceTextHitLine(IsamRef ref) {
  browserGlobals().normalAttribute = IsMarked(1, ref) ? ListColours::marked : ListColours::normal;
  auto& record = serviceState().record;
  foundation::IsamGetRecord(ServiceFileBlock(), ref, record);
  if (!foundation::IsamOK()) {
    return foundation::IntToShortStr(ref) + " " + foundation::IntToShortStr(foundation::IsamError());
  }
  return foundation::PadRightBlanks(record.header.key.str(), 18) +
         foundation::FitToLength(CharsOf(record.shortText), 49) +
         foundation::RealToStr(record.price.value(), 10, 2);
}

// The first read goes into a local record just to learn the service number. FindServiceByNumber
// then loads the service into the shared state, without article details, and the whole text table
// is copied out. When the first read fails, the lines stay untouched.
void LoadServiceTextForEntry(std::vector<ShortStr>& lines, IsamRef, const BrowserEntry& entry) {
  ServiceRecord record;
  foundation::IsamGetRecord(ServiceFileBlock(), EntryReference(entry), record);
  if (!foundation::IsamOK()) return;
  FindServiceByNumber(record.header.key.str(), false);
  const auto& table = serviceState().textTable;
  lines.assign(table.begin(), table.end());
}

void ShowServiceList(plat::Component* owner, int kind, ShortStr& number) {
  number.clear();
  if (kind == 3) return SearchServiceText(owner, false, "", number);
  if (kind != 1 && kind != 2) return;
  auto& g = browserGlobals();
  g.longTextAvailable = true;
  g.longTextHook = LoadServiceTextForEntry;
  g.headerText = foundation::PadRightBlanks(
      kind == 2 ? "Suchbegriff      ! Bezeichnung" : "Leistung-Nummer  ! Bezeichnung", 58);
  g.helpContext = 9904;
  ShortStr key;
  // The index counts from 1, the page vector from 0.
  const BrowserLineCallback line = [kind](int index, const std::vector<BrowserEntry>& page) {
    return kind == 2 ? FormatServiceSearchKeyLine(page[index - 1].ref)
                     : FormatServiceNumberLine(page[index - 1].ref);
  };
  if (!RunMasterList(owner, line, kind == 2 ? 5 : 10, kind == 2 ? 20 : 24,
                     kind == 2 ? "Liste Leistungen nach Suchbegriff" : "Liste Leistungen", ServiceFileBlock(),
                     kind, key)) {
    return;
  }
  // In the list by number the chosen key is already the service number. By search key it is not,
  // so the chosen record is read and its header key taken.
  if (kind == 1) {
    number = key;
    return;
  }
  foundation::IsamGetRecord(ServiceFileBlock(), g.resultRef, serviceState().record);
  if (foundation::IsamOK()) number = serviceState().record.header.key.str();
}

// The number is cleared first, so a missing index, a cancelled question or no choice comes back as
// empty.
void SearchServiceText(plat::Component* owner, bool keepKind, const ShortStr& text, ShortStr& number) {
  number.clear();
  if (!plat::FileExists(WordIndexListName(WordIndexKind::Services))) {
    return foundation::ShowNoticeFor(dynamic_cast<plat::Control*>(owner),
                                     "Blitzindex Leistungen nicht vorhanden!");
  }
  ShortStr words = text;
  if (words.empty() && !AskSearchWords(owner, "Suche im Text der Leistungen", words)) return;
  if (!OpenWordIndex(WordIndexKind::Services)) return;
  if (!keepKind) wordIndexState().listNumber = 0;
  auto& g = browserGlobals();
  g.longTextAvailable = true;
  g.longTextHook = LoadServiceTextForEntry;
  ShortStr result;
  SearchWordIndex(
      owner, words,
      [](int index, const std::vector<BrowserEntry>& page) {
        return FormatServiceTextHitLine(HitReference(page[index - 1]));
      },
      1, result);
  CloseWordIndex();
  g.longTextAvailable = false;
  // The search hands back the chosen record's reference as text; an empty result or "0" counts as
  // nothing chosen.
  const IsamRef ref = result.empty() ? 0 : std::atoi(result.c_str());
  if (ref == 0) return;
  foundation::IsamGetRecord(ServiceFileBlock(), ref, serviceState().record);
  if (foundation::IsamOK()) number = serviceState().record.header.key.str();
}

}  // namespace masterdata
