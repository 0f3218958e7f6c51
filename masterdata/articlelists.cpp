// The article lists: by number, search key, EAN, alternative number and
// goods group, and the text search through the word index.

#include <cstdlib>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/browserform.h"
#include "masterdata/longtextfile.h"
#include "masterdata/servicefile.h"
#include "masterdata/wordindex.h"
#include "masterdata/wordsearch.h"
#include "platform/io/paths.h"

namespace masterdata {

using foundation::ShortStr;

namespace {

constexpr char kMissingIndex[] = "Blitzindex Artikel nicht vorhanden!";

// One row per list kind: the index key the list walks and the texts above it. Row kind - 1 belongs
// to a kind, so kind 5 finds row 4, which walks key 4, the alternative number.
struct ArticleListKind {
  int keyNumber;
  const char* caption;
  const char* header;
};
// The order of the rows is the numbering of the kinds, so a row may not be moved or dropped. The
// third row only holds the place of the text search: PickArticleFromList turns kind 3 away before
// it reads this table.
const ArticleListKind kKinds[] = {
    {1, "Liste Artikel nach Artikel-Nummer",
     "Artikel-Nummer    ! Bezeichnung                            ! EK       ! VK"},
    {2, "Liste Artikel nach Suchbegriff",
     "Suchbegriff     ! Bezeichnung                              ! EK       ! VK"},
    {1, "Liste Artikel nach Artikel-Nummer",
     "Artikel-Nummer    ! Bezeichnung                            ! EK       ! VK"},
    {3, "Liste Artikel nach EAN-Nummer",
     "EAN-Nummer! Bezeichnung                                    ! EK       ! VK"},
    {4, "Liste Artikel nach Alternativ-Artikelnummer",
     "Alternativ-Nr! Bezeichnung                                 ! EK       ! VK"},
    {5, "Liste Artikel nach Waren-Gruppe",
     "Waren-Gr.! Bezeichnung                                     ! EK       ! VK"},
};

bool IndexPresent() {
  return plat::FileExists(WordIndexListName(WordIndexKind::Articles));
}

// Text-search hits, and lists running over more than one reference array, get the record reference
// from HitReference; a plain list takes it from the entry itself.
IsamRef EntryReference(int kind, const BrowserEntry& entry) {
  return kind == 3 || browserGlobals().arrayRefs.size() > 1 ? HitReference(entry) : entry.ref;
}

}  // namespace

// The returned callback counts lines from 1, hence page[index - 1]. It captures both arguments by
// value, so it may outlive this call.
BrowserLineCallback ArticleListCallback(int kind, bool colourMarks) {
  return [kind, colourMarks](int index, const std::vector<BrowserEntry>& page) {
    const IsamRef ref = EntryReference(kind, page[index - 1]);
    // The line colour goes through a browser global, not the return value, so it must be set
    // before the line is returned, and set back to normal for an unmarked one.
    if (colourMarks || kind == 3) {
      browserGlobals().normalAttribute = IsMarked(2, ref) ? ListColours::marked : ListColours::normal;
    }
    // Kind 3 has no line format of its own here; its hits are shown as lines of the number list.
    return FormatArticleListLine(kind == 3 ? 1 : kind, ref);
  };
}

// Works through the current article: the record is read into articleState, its text built, the
// stock lines added, and only then are the lines copied out. The steps depend on this order, and
// whatever article was current before is replaced.
void ShowArticleHitDetails(std::vector<ShortStr>& lines, IsamRef, const BrowserEntry& entry) {
  const IsamRef ref = browserGlobals().arrayRefs.size() > 1 ? HitReference(entry) : entry.ref;
  ReadArticleAt(ref);
  BuildArticleText();
  ShowArticleStockLines();
  const auto& text = articleState().textLines;
  lines.assign(text.begin(), text.end());
}

// An empty number tells the caller that nothing was chosen, the kind was out of range or the
// record could not be read.
void PickArticleFromList(plat::Component* owner, int kind, ShortStr& number) {
  number.clear();
  if (kind < 1 || kind > 6) return;
  auto& g = browserGlobals();
  if (kind == 3) return PickArticleByText(owner, false, number);
  g.longTextAvailable = true;
  g.longTextHook = ShowArticleHitDetails;
  g.headerText = kKinds[kind - 1].header;
  g.helpContext = 9905;
  ShortStr key;
  if (!RunMasterList(owner, ArticleListCallback(kind, false), 5, 20, kKinds[kind - 1].caption,
                     ArticleFileBlock(), kKinds[kind - 1].keyNumber, key)) {
    return;
  }
  // In the number list the chosen key is already the article number. The other lists return a
  // search key, EAN, alternative number or goods group, so the record behind the choice is read
  // for its number.
  if (kind == 1) {
    number = key;
    return;
  }
  foundation::IsamGetRecord(ArticleFileBlock(), g.resultRef, articleState().main);
  if (foundation::IsamOK()) number = articleState().main.header.key.str();
}

// Asks for words and searches again until something is marked, the question is abandoned or the
// browser ends with one of the codes tested below. The choice comes back as the first marked key
// in editNumber, not as a return value.
void ShowArticleTextSearch(plat::Component* owner, int mode, BrowserLineCallback callback) {
  auto& g = browserGlobals();
  if (!IndexPresent()) {
    foundation::ShowNotice(kMissingIndex);
    g.resultCode = 10;
    return;
  }
  ClearMarkList(2);
  (void)OpenWordIndex(static_cast<WordIndexKind>(mode == 2 ? 2 : 1));  // it tells its own failure
  // Set before the loop so that giving up the first word question already leaves a defined code
  // for the caller.
  g.resultCode = 10;
  for (;;) {
    ShortStr words;
    if (!AskSearchWords(owner, "", words)) break;
    articleState().editNumber.clear();
    ShortStr result;
    SearchWordIndex(owner, words, mode == 1 ? ArticleListCallback(3, true) : callback, mode == 1 ? 2 : 1,
                    result);
    // Mode 1 collects its marks in list 2, mode 2 in list 1, matching the list number handed to
    // SearchWordIndex.
    const auto& marks = g.markLists[mode == 1 ? 2 : 1];
    if (marks.count > 0) {
      articleState().editNumber = marks.slots[0].key;
      KeptSearchWords().clear();
      break;
    }
    if (g.resultCode == 22 || g.resultCode == 23 || g.resultCode == 10) break;
  }
  CloseWordIndex();
}

// Repeats until a hit proves usable or the word question is abandoned. The index is opened and
// closed within each round, so it is not held open while the user types new words.
void PickArticleByText(plat::Component* owner, bool allowMarking, ShortStr& number) {
  number.clear();
  if (!IndexPresent()) return foundation::ShowNotice(kMissingIndex);
  auto& g = browserGlobals();
  for (;;) {
    ShortStr words;
    if (!AskSearchWords(owner, "Suche im Text der Artikel", words)) return;
    if (!OpenWordIndex(WordIndexKind::Articles)) return foundation::ShowNotice(kMissingIndex);
    if (!allowMarking) wordIndexState().listNumber = 0;
    g.longTextAvailable = true;
    g.headerText = "Artikel-Nummer    ! Bezeichnung                           ! EK       ! VK";
    g.longTextHook = ShowArticleHitDetails;
    ShortStr result;
    SearchWordIndex(owner, words, ArticleListCallback(3, true), 2, result);
    g.longTextAvailable = false;
    CloseWordIndex();
    // The search returns the record reference as text, so "57" becomes record 57; an empty or
    // non-numeric result gives 0 and leads back to the word question.
    const IsamRef ref = result.empty() ? 0 : std::atoi(result.c_str());
    if (ref != 0) {
      ArticleRecord record;
      foundation::IsamGetRecord(ArticleFileBlock(), ref, record);
      // The index can name a record that is no longer a main article record. It is read into a
      // local copy and checked first, so a rejected hit leaves the current article untouched.
      if (!foundation::IsamOK() || record.header.chain != 0 || record.header.type != kArticleMain) continue;
      articleState().main = record;
      number = record.header.key.str();
      KeptSearchWords().clear();
      return;
    }
  }
}

}  // namespace masterdata
