// The repair of a damaged article file: every main record of the backup is
// written anew at the end of its chain's records, so each article keeps its
// records in order under fresh references. A chain record whose number lost
// one byte stays with its article; a live record no chain reaches is counted
// as left out, and the backup holding it is kept.

#include <cstring>
#include <vector>

#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "masterdata/articlefile.h"
#include "masterdata/masterreorg.h"
#include "masterdata/masterseams.h"

namespace masterdata {

using foundation::IsamFileBlock;
using foundation::MasterFile;

namespace {

using RecordBytes = std::array<uint8_t, kArticleRecordLength>;

MasterRecordHeader& HeaderOf(RecordBytes& bytes) {
  return *reinterpret_cast<MasterRecordHeader*>(bytes.data());
}

template <std::size_t N>
void EmptyWhenTooLong(ShortString<N>& text) {
  if (text.length > N) text = std::string_view("");
}

// Whether a key differs from the article's number in one byte only (its
// length byte, or one character of the number): damage, not another
// article's number.
bool OneByteDamaged(const ShortString<18>& key, const ShortString<18>& number) {
  int differing = key.length != number.length ? 1 : 0;
  for (std::size_t i = 0; i < number.size(); ++i) differing += key.chars[i] != number.chars[i] ? 1 : 0;
  return differing == 1;
}

// How a chain is collected: strictly (a linked record whose number differs
// ends it), or taking such a record too when no strict chain claims it: its
// number is damaged, and it is restored under its article's number.
struct ChainWalk {
  const std::vector<bool>* claimed = nullptr;  // per slot; none for the strict walk
  std::vector<IsamRef> slots;                  // the slots taken, the main record first
  int32_t repaired = 0;                        // records taken despite their number
};

// The chain of the main record at slot i: its records as far as they are
// this article's, at most the chain limit.
bool CollectChain(ReorganisationSource& source, int32_t i, const RecordBytes& main,
                  std::vector<RecordBytes>& chain, ChainWalk& walk) {
  chain.assign(1, main);
  walk.slots.assign(1, i);
  walk.repaired = 0;
  const auto& mainKey = reinterpret_cast<const MasterRecordHeader*>(main.data())->key;
  const ShortStr number = TrimmedKey(mainKey.view(), 18);
  IsamRef current = i;
  IsamRef link = HeaderOf(chain.back()).link;
  while (chain.size() < static_cast<std::size_t>(kArticleChainLimit)) {
    if (link <= 0 || link > source.count() || link == current) break;
    RecordBytes next;
    if (!source.read(link, next.data())) return false;
    MasterRecordHeader& header = HeaderOf(next);
    const std::size_t position = chain.size() + 1;
    if (header.chain != 0 || header.type == kArticleMain ||
        (position >= 3 && header.type < kArticleDatanormText)) {
      break;
    }
    if (TrimmedKey(header.key.view(), 18) != number) {
      if (!walk.claimed || (*walk.claimed)[static_cast<std::size_t>(link)] ||
          !OneByteDamaged(header.key, mainKey)) {
        break;
      }
      header.key = mainKey;
      ++walk.repaired;
    }
    chain.push_back(next);
    walk.slots.push_back(link);
    current = link;
    link = header.link;
  }
  return true;
}

// Whether slot i holds a main record (its bytes into `main`); false with the
// engine status set when the read fails.
bool ReadMain(ReorganisationSource& source, int32_t i, RecordBytes& main, bool& isMain) {
  if (!source.read(i, main.data())) return false;
  isMain = HeaderOf(main).chain == 0 && HeaderOf(main).type == kArticleMain;
  return true;
}

// The slots the strict walk gives to some article: a record linked from an
// article but claimed by none has lost its number, not its article.
bool ClaimStrictChains(ReorganisationSource& source, std::vector<bool>& claimed) {
  claimed.assign(static_cast<std::size_t>(source.count()) + 1, false);
  std::vector<RecordBytes> chain;
  ChainWalk walk;
  for (int32_t i = 1; i <= source.count(); ++i) {
    RecordBytes main;
    bool isMain = false;
    if (!ReadMain(source, i, main, isMain)) return false;
    if (!isMain) continue;
    if (!CollectChain(source, i, main, chain, walk)) return false;
    for (IsamRef slot : walk.slots) claimed[static_cast<std::size_t>(slot)] = true;
  }
  return true;
}

bool WriteChain(IsamFileBlock* fb, std::vector<RecordBytes>& chain, bool extended) {
  IsamRef next = kNoLink;
  std::vector<std::pair<IsamRef, const uint8_t*>> extensions;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    HeaderOf(*it).chain = 0;
    HeaderOf(*it).link = next;
    foundation::IsamAddRecord(fb, next, it->data(), it->size());
    if (!foundation::IsamOK()) return false;
    if (HeaderOf(*it).type == kArticleExtension) extensions.emplace_back(next, it->data());
  }
  const uint8_t* main = chain.front().data();
  const ShortStr number = ArticleRecordKey(main, 1);
  if (number.empty()) return true;
  foundation::IsamAddKey(fb, 1, next, number);
  if (!foundation::IsamOK()) {
    // A second article of the same number keeps its records, but only the
    // first one is found.
    if (foundation::IsamError() != foundation::kIsamKeyExists) return false;
    foundation::isamStatus().reset();
    return true;
  }
  const auto add = [fb](int keyNr, IsamRef ref, const ShortStr& key) {
    if (!key.empty() && foundation::IsamOK()) foundation::IsamAddKey(fb, keyNr, ref, key);
  };
  add(2, next, ArticleRecordKey(main, 2));
  if (extended) {
    for (const auto& [ref, x] : extensions) {
      add(3, ref, ArticleRecordKey(x, 3));
      add(4, ref, ArticleRecordKey(x, 4));
    }
    add(5, next, ArticleRecordKey(main, 5));
  }
  return foundation::IsamOK();
}

bool CopyArticles(ReorganisationSource& source, IsamFileBlock* fb) {
  const bool extended = ArticleExtendedLayout();
  std::vector<bool> claimed;
  if (!ClaimStrictChains(source, claimed)) return false;
  std::vector<bool> placed(claimed.size(), false);
  std::vector<RecordBytes> chain;
  chain.reserve(kArticleChainLimit);
  ChainWalk walk;
  walk.claimed = &claimed;
  for (int32_t i = 1; i <= source.count(); ++i) {
    StepProgressInfo(i);
    RecordBytes main;
    bool isMain = false;
    if (!ReadMain(source, i, main, isMain)) return false;
    if (!isMain) continue;
    auto& record = *reinterpret_cast<ArticleRecord*>(main.data());
    EmptyWhenTooLong(record.text1);
    EmptyWhenTooLong(record.text2);
    if (!CollectChain(source, i, main, chain, walk)) return false;
    for (IsamRef slot : walk.slots) placed[static_cast<std::size_t>(slot)] = true;
    source.noteRepaired(walk.repaired);
    if (!WriteChain(fb, chain, extended)) return false;
  }
  // A live record no chain reached is not carried over: the user learns how
  // many, and the backup that holds them is kept.
  for (int32_t i = 1; i <= source.count(); ++i) {
    if (placed[static_cast<std::size_t>(i)]) continue;
    RecordBytes record;
    if (!source.read(i, record.data())) return false;
    if (HeaderOf(record).chain == 0) source.noteLeftOut(1);
  }
  return true;
}

}  // namespace

ReorganisationPlan ArticlePlan() {
  ReorganisationPlan plan;
  plan.setName = ArticleSetName();
  plan.fileCaption = "Material";
  plan.recordLength = kArticleRecordLength;
  plan.keyCount = foundation::MasterCreateKeyCount(MasterFile::Articles);
  plan.keys = foundation::MasterFileLayoutOf(MasterFile::Articles).keys;
  plan.announceEnd = true;
  return plan;
}

bool ReorganiseArticleFile() {
  return RunReorganisation(ArticlePlan(), CopyArticles);
}

}  // namespace masterdata
