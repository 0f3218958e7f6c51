// The repair of a damaged article file: every main record of the backup is
// written anew at the end of its chain's records, so each article keeps its
// records in order under fresh references.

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

// The chain of the main record at slot i: its records as far as they are
// this article's, at most the chain limit.
bool CollectChain(ReorganisationSource& source, int32_t i, const RecordBytes& main,
                  std::vector<RecordBytes>& chain) {
  chain.assign(1, main);
  const ShortStr number =
      TrimmedKey(reinterpret_cast<const MasterRecordHeader*>(main.data())->key.view(), 18);
  IsamRef current = i;
  IsamRef link = HeaderOf(chain.back()).link;
  while (chain.size() < static_cast<std::size_t>(kArticleChainLimit)) {
    if (link <= 0 || link > source.count() || link == current) break;
    RecordBytes next;
    if (!source.read(link, next.data())) return false;
    const MasterRecordHeader& header = HeaderOf(next);
    const std::size_t position = chain.size() + 1;
    if (header.chain != 0 || header.type == kArticleMain ||
        (position >= 3 && header.type < kArticleDatanormText) ||
        TrimmedKey(header.key.view(), 18) != number) {
      break;
    }
    chain.push_back(next);
    current = link;
    link = header.link;
  }
  return true;
}

bool WriteChain(IsamFileBlock* fb, std::vector<RecordBytes>& chain, bool extended) {
  IsamRef next = kNoLink;
  std::vector<std::pair<IsamRef, const ArticleExtensionRecord*>> extensions;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    HeaderOf(*it).chain = 0;
    HeaderOf(*it).link = next;
    foundation::IsamAddRecord(fb, next, it->data(), it->size());
    if (!foundation::IsamOK()) return false;
    if (HeaderOf(*it).type == kArticleExtension) {
      extensions.emplace_back(next, reinterpret_cast<const ArticleExtensionRecord*>(it->data()));
    }
  }
  const auto& main = *reinterpret_cast<const ArticleRecord*>(chain.front().data());
  const ShortStr number = TrimmedKey(main.header.key.view(), 18);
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
  add(2, next, TrimmedKey(main.searchKey.view(), 15));
  if (extended) {
    for (const auto& [ref, x] : extensions) {
      add(3, ref, TrimmedKey(x->ean.view(), 18));
      add(4, ref, TrimmedKey(x->alternativeNumber.view(), 18));
    }
    add(5, next, TrimmedKey(CharsOf(main.goodsGroup), 8));
  }
  return foundation::IsamOK();
}

bool CopyArticles(ReorganisationSource& source, IsamFileBlock* fb) {
  const bool extended = ArticleExtendedLayout();
  std::vector<RecordBytes> chain;
  chain.reserve(kArticleChainLimit);
  for (int32_t i = 1; i <= source.count(); ++i) {
    StepProgressInfo(i);
    RecordBytes main;
    if (!source.read(i, main.data())) return false;
    if (HeaderOf(main).chain != 0 || HeaderOf(main).type != kArticleMain) continue;
    auto& record = *reinterpret_cast<ArticleRecord*>(main.data());
    EmptyWhenTooLong(record.text1);
    EmptyWhenTooLong(record.text2);
    if (!CollectChain(source, i, main, chain) || !WriteChain(fb, chain, extended)) return false;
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
