#include "masterdata/wordindex.h"

#include <algorithm>
#include <cstring>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/masterlock.h"
#include "masterdata/servicefile.h"
#include "platform/io/paths.h"
#include "platform/io/safefile.h"

namespace masterdata {

using foundation::IsamFileBlock;
using foundation::ShortStr;

namespace {

constexpr char kIndexInUse[] =
    "Der Blitzindex ist an einer anderen Station ge\x94"
    "ffnet und bleibt unver\x84ndert. Bitte erneut versuchen, wenn ihn alle anderen Stationen "
    "geschlossen haben.";

ShortStr MasterPath() {
  return foundation::config().pathTable[foundation::kMasterDataDirectory];
}

IsamFileBlock* MasterBlockOf(WordIndexKind kind) {
  switch (kind) {
    case WordIndexKind::Articles:
      return ArticleFileBlock();
    case WordIndexKind::Services:
      return ServiceFileBlock();
    case WordIndexKind::Addresses:
      return AddressFileBlock();
  }
  return nullptr;
}

// Reads a piece's run block by block; a run is clamped to the file, a short
// read ends it, and references outside the master file are skipped.
class RunReader {
 public:
  RunReader(WordIndexState& state, const WordIndexPiece& piece, std::vector<int32_t>& block)
      : state_(state), block_(block) {
    block_.clear();
    const int64_t start = std::max<int64_t>(0, piece.start);
    next_ = start;
    remaining_ = std::clamp<int64_t>(piece.count, 0, std::max<int64_t>(0, state.referenceCount - start));
    if (piece.start < 0) remaining_ = 0;
  }
  bool next(IsamRef& ref) {
    for (;;) {
      if (pos_ >= block_.size() && !fill()) return false;
      ref = block_[pos_++];
      if (Valid(ref)) return true;
    }
  }
  // The next reference at or above `target` (at least 1): a block that ends
  // below it is passed over whole, the place inside a block found by
  // bisection. False at the end of the run.
  bool seek(IsamRef target, IsamRef& ref) {
    for (;;) {
      if (pos_ >= block_.size() && !fill()) return false;
      if (block_.back() < target) {
        pos_ = block_.size();
        continue;
      }
      pos_ = static_cast<std::size_t>(
          std::lower_bound(block_.begin() + static_cast<std::ptrdiff_t>(pos_), block_.end(), target) -
          block_.begin());
      if (pos_ >= block_.size()) continue;  // a run out of order
      ref = block_[pos_++];
      if (Valid(ref)) return true;
    }
  }

 private:
  bool fill() {
    if (remaining_ <= 0) return false;
    const auto n = static_cast<std::size_t>(std::min<int64_t>(remaining_, kWordIndexBlock));
    block_.resize(n);
    const int64_t got = state_.references.readUpTo(next_ * 4, block_.data(), n * 4);
    const auto whole = got > 0 ? static_cast<std::size_t>(got / 4) : 0;
    block_.resize(whole);
    pos_ = 0;
    remaining_ = whole < n ? 0 : remaining_ - static_cast<int64_t>(n);
    next_ += static_cast<int64_t>(n);
    return whole > 0;
  }

  bool Valid(IsamRef ref) const { return ref >= 1 && (state_.masterSlots == 0 || ref <= state_.masterSlots); }

  WordIndexState& state_;
  std::vector<int32_t>& block_;
  std::size_t pos_ = 0;
  int64_t next_ = 0, remaining_ = 0;
};

// Removes the pair of an index about to be built, the list first, under
// the set's exclusive claim, so that no station opens the set meanwhile;
// false when either stays. While another station has the set open nothing
// is removed, and the user is told to build again once it is closed.
bool RemoveIndexPair(const ShortStr& setName, const ShortStr& listName) {
  foundation::IsamExclusiveClaim claim;
  if (!claim.acquire(setName)) {
    if (foundation::IsamError() == foundation::kIsamLockedByOther) foundation::ShowNotice(kIndexInUse);
    return false;
  }
  if (plat::FileExists(listName) && !plat::RemoveFile(listName)) return false;
  foundation::IsamDeleteFileSet(setName);
  if (foundation::IsamOK()) return true;
  // What a build that died while removing it left: the data file is gone.
  if (plat::FileExists(foundation::IsamSetFileNames(setName).data)) return false;
  foundation::isamStatus().reset();
  return true;
}

// A list with references beside a set without a piece, or the other way
// round: what a build that died on the way could leave before builds put
// the list in place last. Every search in it would find nothing.
bool IndexFitsList(IsamFileBlock* index, int64_t references) {
  const bool pieces = foundation::isam::UsedKeys(index, 1) > 0;
  foundation::isamStatus().reset();
  return pieces == (references > 0);
}

WordIndexPiece LookUpPiece(WordIndexState& state, const ShortStr& text) {
  WordIndexPiece piece{text};
  IsamRef ref = 0;
  ShortStr key = text;
  // A damaged index (an entry naming another piece's record) leaves the
  // status failed: the search tells it instead of finding nothing.
  const auto failed = [] {
    if (foundation::IsamError() != foundation::kIsamDamaged) foundation::isamStatus().reset();
  };
  foundation::IsamSearchKey(state.index, 1, ref, key);
  if (!foundation::IsamOK() || key.compare(0, text.size(), text) != 0) {
    failed();
    return piece;
  }
  std::vector<uint8_t> record(static_cast<std::size_t>(foundation::isam::RecordLength(state.index)));
  if (record.size() < 13) return piece;
  foundation::IsamGetRecord(state.index, ref, record.data(), record.size());
  if (!foundation::IsamOK()) {
    failed();
    return piece;
  }
  std::memcpy(&piece.start, record.data() + 5, 4);
  std::memcpy(&piece.count, record.data() + 9, 4);
  piece.count = std::max(0, piece.count);  // a negative count reads as none
  return piece;
}

}  // namespace

ShortStr WordIndexSetName(WordIndexKind kind) {
  static const char* const kNames[] = {"teile", "teileL", "teileA"};
  return MasterPath() + kNames[static_cast<int>(kind) - 1];
}

ShortStr WordIndexListName(WordIndexKind kind) {
  static const char* const kNames[] = {"listnr.dat", "listnrL.dat", "listnrA.dat"};
  return MasterPath() + kNames[static_cast<int>(kind) - 1];
}

int WordIndexListNumber(WordIndexKind kind) {
  static const int kNumbers[] = {2, 1, 0};
  return kNumbers[static_cast<int>(kind) - 1];
}

ShortStr normaliseSearchWord(const ShortStr& text) {
  const ShortStr upper = foundation::UpperStr(foundation::TrimBlanks(text));
  ShortStr out;
  for (char c : upper) {
    if (out.size() >= 254) break;
    switch (static_cast<uint8_t>(c)) {
      case 0x8E:
        out += "AE";
        break;
      case 0x99:
        out += "OE";
        break;
      case 0x9A:
        out += "UE";
        break;
      case 0xE1:
        out += "SS";
        break;
      default:
        out += (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ? c : ' ';
    }
  }
  return out;
}

std::vector<ShortStr> SearchPieces(const ShortStr& folded) {
  std::vector<ShortStr> pieces;
  const auto add = [&pieces](ShortStr piece) {
    if (pieces.size() < kWordIndexMaxPieces) pieces.push_back(std::move(piece));
  };
  std::size_t at = 0;
  while (at < folded.size()) {
    const std::size_t start = folded.find_first_not_of(' ', at);
    if (start == ShortStr::npos) break;
    const std::size_t end = std::min(folded.find(' ', start), folded.size());
    const ShortStr word = folded.substr(start, end - start);
    if (word.size() >= 2 && word.size() <= 4) add(word);
    if (word.size() > 4) {
      add(word.substr(0, 4));
      add(word.substr(word.size() - 4));
    }
    at = end;
  }
  return pieces;
}

WordIndexState& wordIndexState() {
  static WordIndexState state;
  return state;
}

namespace {

// The check of a set after an unclean end holds each piece's key against
// its record.
void RegisterWordIndexLayout(WordIndexKind kind) {
  const auto keyOf = [](const uint8_t* bytes, int) {
    WordIndexRecord record;
    std::memcpy(&record, bytes, sizeof record);
    return foundation::IsamRecordKey(record.piece.str());
  };
  foundation::RegisterKnownLayout(WordIndexSetName(kind), {sizeof(WordIndexRecord), 1, keyOf});
}

}  // namespace

bool OpenWordIndex(WordIndexKind kind) {
  auto& s = wordIndexState();
  CloseWordIndex();
  RegisterWordIndexLayout(kind);
  foundation::IsamOpenFile(s.index, WordIndexSetName(kind));
  if (!foundation::IsamOK()) {
    s.index = nullptr;
    // Nothing in the program builds the index again: a damaged one is told
    // at every open, as a list that does not fit it is, never taken for an
    // index without the words. A build takes the list away first and puts
    // it back last: without it the set is one a build has under way or left
    // unfinished, and there is no index.
    if (plat::FileExists(WordIndexListName(kind))) foundation::CheckIsamError();
    return false;
  }
  foundation::IsamReadLockFile(s.index);
  if (!s.references.open(WordIndexListName(kind), plat::OpenMode::Read)) {
    foundation::IsamUnlockFile(s.index);
    foundation::IsamCloseFile(s.index);
    return false;
  }
  s.referenceCount = std::max<int64_t>(0, s.references.size()) / 4;
  if (!IndexFitsList(s.index, s.referenceCount)) {
    s.references.release();
    foundation::IsamUnlockFile(s.index);
    foundation::IsamCloseFile(s.index);
    s.index = nullptr;
    foundation::isamStatus().fail(foundation::kIsamDamaged);
    foundation::CheckIsamError();
    return false;
  }
  IsamFileBlock* master = MasterBlockOf(kind);
  s.masterSlots = master ? foundation::isam::FileLength(master) - 1 : 0;
  s.listNumber = WordIndexListNumber(kind);
  s.open = true;
  return true;
}

void CloseWordIndex() {
  auto& s = wordIndexState();
  s.references.release();  // only read
  if (s.index) {
    foundation::IsamUnlockFile(s.index);
    foundation::IsamCloseFile(s.index);
  }
  s.index = nullptr;
  s.open = false;
}

const WordIndexResult& FindWordIndexHits(const ShortStr& text) {
  auto& s = wordIndexState();
  WordIndexResult& result = s.result;
  result.hits.clear();
  result.searched = result.tooMany = false;
  const auto texts = SearchPieces(normaliseSearchWord(text));
  if (texts.empty() || !s.open) return result;
  result.searched = true;
  std::vector<WordIndexPiece> pieces;
  for (const auto& piece : texts) {
    pieces.push_back(LookUpPiece(s, piece));
    if (!foundation::IsamOK()) {
      // The look-up marked the index damaged; the search ends with it told.
      const foundation::IsamStatus damaged = foundation::isamStatus();
      CloseWordIndex();
      foundation::isamStatus() = damaged;
      foundation::CheckIsamError();
      return result;
    }
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const WordIndexPiece& a, const WordIndexPiece& b) { return a.count < b.count; });
  if (pieces.front().count == 0) return result;
  RunReader first(s, pieces.front(), s.firstBlock);
  // A single piece lists the start of its run; several pieces are
  // intersected over their whole runs, so every listed record holds every
  // piece and a cut list says so.
  const std::size_t firstLimit = pieces.size() == 1 ? kWordIndexBlock : SIZE_MAX;
  result.hits.reserve(std::min<std::size_t>(firstLimit, static_cast<std::size_t>(pieces.front().count)));
  for (IsamRef ref = 0; result.hits.size() < firstLimit && first.next(ref);) result.hits.push_back(ref);
  for (std::size_t p = 1; p < pieces.size() && !result.hits.empty(); ++p) {
    // Both lists are sorted: each side leaps to the other's next value.
    RunReader run(s, pieces[p], s.runBlock);
    auto& hits = result.hits;
    std::size_t kept = 0;
    std::size_t i = 0;
    IsamRef ref = 0;
    bool have = run.seek(std::max(hits[0], 1), ref);
    while (have && i < hits.size()) {
      if (hits[i] == ref) {
        hits[kept++] = ref;
        if (++i < hits.size()) have = run.seek(std::max(hits[i], 1), ref);
      } else if (hits[i] < ref) {
        i = static_cast<std::size_t>(
            std::lower_bound(hits.begin() + static_cast<std::ptrdiff_t>(i), hits.end(), ref) - hits.begin());
      } else {
        have = run.seek(hits[i], ref);
      }
    }
    hits.resize(kept);
  }
  if (result.hits.size() > static_cast<std::size_t>(kWordIndexBlock)) {
    result.hits.resize(kWordIndexBlock);
    result.tooMany = true;
    foundation::ShowNotice("Schnittmenge zu gro\xE1!");
  }
  return result;
}

void WordIndexBuilder::addText(const ShortStr& text, IsamRef ref) {
  for (const auto& piece : SearchPieces(normaliseSearchWord(text))) add(piece, ref);
}

bool WordIndexBuilder::write(WordIndexKind kind) {
  std::sort(pairs_.begin(), pairs_.end());
  pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
  std::vector<int32_t> refs;
  refs.reserve(pairs_.size());
  for (const auto& pair : pairs_) refs.push_back(pair.second);
  // The old pair goes first, the list before the set; the new set is filled
  // and closed before its list is put in place whole. A builder that dies on
  // the way leaves the old pair or no list, which no search opens; no set
  // ever stands beside a list written for another.
  const ShortStr setName = WordIndexSetName(kind), listName = WordIndexListName(kind);
  if (!RemoveIndexPair(setName, listName)) return false;
  RegisterWordIndexLayout(kind);
  foundation::IsamKeyTable keys{};
  keys[0] = {18, 0};
  IsamFileBlock* fb = nullptr;
  foundation::IsamCreateAndOpen(fb, setName, sizeof(WordIndexRecord), 1, keys);
  if (!foundation::IsamOK()) return false;
  {
    IsamWriteLock lock(fb);
    for (std::size_t i = 0; i < pairs_.size() && foundation::IsamOK();) {
      std::size_t j = i;
      while (j < pairs_.size() && pairs_[j].first == pairs_[i].first) ++j;
      WordIndexRecord record;
      record.start = static_cast<int32_t>(i);
      record.count = static_cast<int32_t>(j - i);
      record.piece = pairs_[i].first;
      IsamRef ref = 0;
      foundation::IsamAddRecord(fb, ref, record);
      if (foundation::IsamOK()) foundation::IsamAddKey(fb, 1, ref, pairs_[i].first);
      i = j;
    }
  }
  bool ok = foundation::IsamOK();
  {
    foundation::IsamStatusKeeper keep;
    foundation::IsamCloseFile(fb);
  }
  ok = ok && foundation::IsamOK();
  if (!ok) return false;
  plat::AtomicFileWriter list(listName);
  return list.Open() && list.Append(refs.data(), refs.size() * 4) && list.Commit();
}

}  // namespace masterdata
