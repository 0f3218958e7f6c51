/*
 * Duplicates or renumbers the linked records of one article. Both operations start with a
 * ChainAccess, which normalises the two numbers, takes the write lock and then finds the main
 * record, so the later steps run under that one lock. The copy reads the chain into memory, adds
 * the records back to front and enters the keys last; the rename moves key 1 first and then
 * rewrites the records in place. Success also requires that the lock is released without an error.
 */
#include "masterdata/articlecopy.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "masterdata/articlefile.h"
#include "masterdata/masterkeyscheme.h"
#include "masterdata/masterlock.h"

namespace masterdata {

using foundation::IsamFileBlock;

namespace {

constexpr int kKeyNumber = 1, kKeySearch = 2, kKeyEan = 3, kKeyAlternative = 4, kKeyGoodsGroup = 5;

using RawRecord = std::array<uint8_t, kArticleRecordLength>;

MasterRecordHeader& HeaderOf(RawRecord& r) {
  return *reinterpret_cast<MasterRecordHeader*>(r.data());
}

bool Fail() {
  foundation::CheckIsamError();
  return false;
}

// Does nothing for an empty key or while an ISAM error is pending, so a run of calls needs a
// single status check at its end.
void AddKeyIfAny(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key) {
  if (!key.empty() && foundation::IsamOK()) foundation::IsamAddKey(fb, keyNr, ref, key);
}

// The chain of an article's number (as its look-up finds it) under the
// file's write lock, and the new number it gets; fb is null while the
// master files are off.
struct ChainAccess {
  ChainAccess(const ShortStr& from, const ShortStr& to)
      : fb(ArticleFileBlock()), source(ArticleNumberKey(from)), target(TrimmedKey(to, 18)) {
    if (foundation::masterDataGlobals().masterFilesOff) fb = nullptr;
    if (!fb) return;
    // The lock comes before the look-up, so the reference found belongs to the state of the file
    // that is then worked on. A failed look-up sets ref to 0, which both callers turn into Fail().
    lock.emplace(fb);
    foundation::IsamFindKey(fb, kKeyNumber, ref, source);
    if (!foundation::IsamOK()) ref = 0;
  }
  IsamFileBlock* fb;
  ShortStr source, target;
  std::optional<IsamWriteLock> lock;
  IsamRef ref = 0;
};

}  // namespace

bool FindArticleNumber(const ShortStr& number, IsamRef& ref) {
  return FindNumberOnKey1(ArticleFileBlock(), number, ref);
}

bool CopyArticleChain(const ShortStr& from, const ShortStr& to) {
  ChainAccess access(from, to);
  if (!access.fb) return false;
  if (access.ref == 0) return Fail();
  IsamFileBlock* fb = access.fb;
  const ShortStr &source = access.source, &target = access.target;
  const IsamRef ref = access.ref;
  std::vector<RawRecord> chain;
  ChainBound bound(fb);
  for (IsamRef link = ref; chain.size() < kArticleChainLimit && bound.inFile(link) && bound.step();) {
    RawRecord r;
    foundation::IsamGetRecord(fb, link, r.data(), r.size());
    if (!foundation::IsamOK()) return Fail();
    const MasterRecordHeader& h = HeaderOf(r);
    const bool first = chain.empty();
    // The first record has to be a main record and the later ones must not be; the comparison with
    // `first` rejects both a wrong start and a second main record. Such a record ends the walk
    // without an error, and what was read before it is copied.
    if (h.chain != 0 || (first != (h.type == kArticleMain)) || TrimmedKey(h.key.view(), 18) != source) break;
    chain.push_back(r);
    link = h.link;
  }
  if (chain.empty()) return false;
  // From the last record to the first, each linked to its successor's copy.
  std::vector<IsamRef> added;
  IsamRef next = kNoLink, extensionRef = 0;
  ArticleRecord main;
  ArticleExtensionRecord extension;
  // For a chain A, B, C this adds C with no link, then B linked to the new C, then A linked to the
  // new B. IsamAddRecord puts the new reference into next, so no copy has to be written twice.
  for (std::size_t i = chain.size(); i-- > 0;) {
    RawRecord r = chain[i];
    MasterRecordHeader& h = HeaderOf(r);
    h.key = target;
    h.link = next;
    const bool isExtension = i == 1 && h.type == kArticleExtension;
    if (isExtension) {
      std::memcpy(&extension, r.data(), r.size());
      extension.stock = extension.issues = extension.receipts = foundation::Real48(0.0L);
      std::memcpy(r.data(), &extension, r.size());
    }
    if (i == 0) std::memcpy(&main, r.data(), r.size());
    foundation::IsamAddRecord(fb, next, r.data(), r.size());
    if (!foundation::IsamOK()) {
      // No key points to the copies yet, so removing the records is the whole undo.
      RemoveAddedRecords(fb, added);
      return Fail();
    }
    added.push_back(next);
    if (isExtension) extensionRef = next;
  }
  const IsamRef mainRef = next;
  foundation::IsamAddKey(fb, kKeyNumber, mainRef, target);
  const auto keyOf = [](const auto& record, int keyNr) {
    return ArticleRecordKey(reinterpret_cast<const uint8_t*>(&record), keyNr);
  };
  AddKeyIfAny(fb, kKeySearch, mainRef, keyOf(main, kKeySearch));
  if (ArticleExtendedLayout()) {
    if (extensionRef != 0) {
      AddKeyIfAny(fb, kKeyEan, extensionRef, keyOf(extension, kKeyEan));
      AddKeyIfAny(fb, kKeyAlternative, extensionRef, keyOf(extension, kKeyAlternative));
    }
    AddKeyIfAny(fb, kKeyGoodsGroup, mainRef, keyOf(main, kKeyGoodsGroup));
  }
  if (!foundation::IsamOK()) return Fail();
  // Released by hand rather than left to the destructor, so that a failed release can still turn
  // the result into false.
  return access.lock->release() || Fail();
}

bool RenameArticleChain(const ShortStr& from, const ShortStr& to) {
  ChainAccess access(from, to);
  if (!access.fb) return false;
  if (access.ref == 0) return Fail();
  IsamFileBlock* fb = access.fb;
  const ShortStr &source = access.source, &target = access.target;
  const IsamRef ref = access.ref;
  // The main record keeps its place in the file, so only its entry on key 1 changes. The other
  // keys are built from fields that a rename does not touch.
  foundation::IsamDeleteKey(fb, kKeyNumber, ref, source);
  if (foundation::IsamOK()) foundation::IsamAddKey(fb, kKeyNumber, ref, target);
  if (!foundation::IsamOK()) return Fail();
  // The main record, the extension and the Datanorm texts; beyond the first
  // six records only text records belong to the article.
  ChainBound bound(fb);
  int count = 0;
  for (IsamRef link = ref; bound.inFile(link) && bound.step(); ++count) {
    RawRecord r;
    foundation::IsamGetRecord(fb, link, r.data(), r.size());
    if (!foundation::IsamOK()) return Fail();
    MasterRecordHeader& h = HeaderOf(r);
    // Compared with the old number before the new one is written over it; a link that leads into
    // another article's record ends the walk and leaves that record as it is.
    if (h.chain != 0 || TrimmedKey(h.key.view(), 18) != source) break;
    if (count > 0 && h.type == kArticleMain) break;
    if (count >= 6 && h.type != kArticleDatanormText) break;
    h.key = target;
    foundation::IsamPutRecord(fb, link, r.data(), r.size());
    if (!foundation::IsamOK()) return Fail();
    link = h.link;
  }
  return access.lock->release() || Fail();
}

}  // namespace masterdata
