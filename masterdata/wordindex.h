#pragma once
// The word index ("Blitzindex"): for articles, services and addresses a
// prebuilt pair of an index set that maps a folded piece of text to a run of
// record references, and the file of those references. A search folds the
// text, cuts it into pieces, and intersects the pieces' runs. The index is
// built outside the program; the reader trusts none of it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/shortstrtype.h"
#include "masterdata/masterrecord.h"
#include "platform/io/file.h"

namespace masterdata {

inline constexpr int kWordIndexBlock = 15000;  // references a work buffer holds
inline constexpr int kWordIndexMaxPieces = 15;

enum class WordIndexKind : int { Articles = 1, Services = 2, Addresses = 3 };

#pragma pack(push, 1)
// The record of a piece as the index builder writes it.
struct WordIndexRecord {
  int32_t chain = 0;
  uint8_t unused4 = 0;
  int32_t start = 0;  // first reference of the run, counted from 0
  int32_t count = 0;
  ShortString<18> piece;
};
#pragma pack(pop)
static_assert(offsetof(WordIndexRecord, start) == 5);
static_assert(offsetof(WordIndexRecord, count) == 9);

struct WordIndexPiece {
  ShortStr text;
  int32_t count = 0;
  int32_t start = 0;
};

// The file names of a kind's pair, and the browser list number it searches
// with (0: no marking).
ShortStr WordIndexSetName(WordIndexKind kind);
ShortStr WordIndexListName(WordIndexKind kind);
int WordIndexListNumber(WordIndexKind kind);

// Upper case with the umlauts, umlauts and sharp s spelt out, everything
// but digits and letters a blank.
ShortStr normaliseSearchWord(const ShortStr& text);
// The pieces of a folded text: two to four letters the word itself, longer
// words their first and last four; at most 15, the surplus dropped.
std::vector<ShortStr> SearchPieces(const ShortStr& folded);

struct WordIndexResult {
  std::vector<IsamRef> hits;
  bool searched = false;  // false: no piece to search
  bool tooMany = false;   // more than 15000 common hits: the first 15000 stand
};

struct WordIndexState {
  foundation::IsamFileBlock* index = nullptr;
  plat::File references;
  int64_t referenceCount = 0;  // whole references in the file
  int32_t masterSlots = 0;     // references above this are skipped; 0: not checked
  int listNumber = 0;
  bool open = false;
  // Kept from search to search, so that a search finds its memory in place
  // instead of asking the heap for it (and giving it back) each time: the
  // last result and the blocks the runs are read into.
  WordIndexResult result;
  std::vector<int32_t> firstBlock, runBlock;
};
WordIndexState& wordIndexState();

// Opens the kind's pair under the index's read lock; false (nothing open)
// when either file cannot be opened. A set without pieces beside a list
// with references (or the reverse) is refused with the damaged-index error.
[[nodiscard]] bool OpenWordIndex(WordIndexKind kind);
void CloseWordIndex();

// Looks the pieces up and intersects their whole runs, rarest first; shows
// "Schnittmenge zu groß!" when more than 15000 records hold every piece and
// keeps the first 15000. A single piece gives its first 15000, no notice.
// The result stays valid until the next search.
const WordIndexResult& FindWordIndexHits(const ShortStr& text);

// Writes an index pair from (piece, reference) pairs: pieces folded by
// the caller, runs sorted and without repeats. For the demo, tests and
// benchmarks; the real pairs come from outside the program.
class WordIndexBuilder {
 public:
  void add(const ShortStr& piece, IsamRef ref) { pairs_.emplace_back(piece.substr(0, 18), ref); }
  // Adds the pieces of every word of a text.
  void addText(const ShortStr& text, IsamRef ref);
  // Replaces the kind's pair. False when a file cannot be written (engine
  // status or I/O error), and when another station has the index open: that
  // pair stays as it is and the user is told to build again later.
  [[nodiscard]] bool write(WordIndexKind kind);

 private:
  std::vector<std::pair<ShortStr, IsamRef>> pairs_;
};

}  // namespace masterdata
