/*
 * Finds, saves and deletes articles stored as chains: a main record, possibly an extension, then
 * text records, joined by header.link. The shared ArticleState holds the current article; the
 * look-ups by number fill it and the saves write from it, while ReadArticleByNumber fills records
 * of its caller. Key texts come from ArticleRecordKey, so saving, deleting and the index check
 * trim them alike. A save writes the main record before its extension, and texts need both on
 * file. Errors stay in the global ISAM status, which makes the key helpers skip their work until
 * Fail reports it.
 */
#include "masterdata/articlefile.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "masterdata/bomfile.h"
#include "masterdata/browserstate.h"
#include "masterdata/masterlock.h"
#include "masterdata/masterreorg.h"
#include "masterdata/masterseams.h"

namespace masterdata {

using foundation::Extended;
using foundation::IsamFileBlock;
using foundation::MasterFile;
using foundation::Real48;
using foundation::RealToStr;
using foundation::TrimBlanks;

namespace {

constexpr int kKeyNumber = 1, kKeySearch = 2, kKeyEan = 3, kKeyAlternative = 4, kKeyGoodsGroup = 5;

template <typename Record>
Record& As(void* bytes) {
  return *static_cast<Record*>(bytes);
}

bool Fail() {
  foundation::CheckIsamError();
  return false;
}

// The record kind that carries the key: main records keys 1, 2 and 5,
// extension records keys 3 and 4; none for key 6 and beyond.
uint16_t KeyedKindOf(int keyNr) {
  switch (keyNr) {
    case kKeyNumber:
    case kKeySearch:
    case kKeyGoodsGroup:
      return kArticleMain;
    case kKeyEan:
    case kKeyAlternative:
      return kArticleExtension;
    default:
      return 0;
  }
}

template <typename Record>
ShortStr KeyOf(const Record& r, int keyNr) {
  return ArticleRecordKey(reinterpret_cast<const uint8_t*>(&r), keyNr);
}
ShortStr SearchKeyOf(const ArticleRecord& r) {
  return KeyOf(r, kKeySearch);
}
ShortStr GoodsGroupOf(const ArticleRecord& r) {
  return KeyOf(r, kKeyGoodsGroup);
}
ShortStr EanOf(const ArticleExtensionRecord& r) {
  return KeyOf(r, kKeyEan);
}
ShortStr AlternativeOf(const ArticleExtensionRecord& r) {
  return KeyOf(r, kKeyAlternative);
}

// What the check after an unclean end compares an entry of the key with:
// key 6 comes from no record of the program; a record of another kind than
// the key's carries none of it.
foundation::IsamRecordKey CheckedKeyOf(const uint8_t* bytes, int keyNr) {
  const uint16_t kind = KeyedKindOf(keyNr);
  if (kind == 0) return foundation::IsamRecordKey::Unknown();
  if (reinterpret_cast<const MasterRecordHeader*>(bytes)->type != kind)
    return foundation::IsamRecordKey::NoKey();
  return ArticleRecordKey(bytes, keyNr);
}

// The status test lets several key calls follow one another and be checked once: after the first
// error the rest do nothing.
void AddKeyIfAny(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key) {
  if (!key.empty() && foundation::IsamOK()) foundation::IsamAddKey(fb, keyNr, ref, key);
}
void DeleteKeyIfAny(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key) {
  if (!key.empty() && foundation::IsamOK()) foundation::IsamDeleteKey(fb, keyNr, ref, key);
}
// Moves a key from the old text to the new one when it changed.
void MoveKey(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& before, const ShortStr& after) {
  if (before == after) return;
  // The old entry goes first, and if that fails the new one is not added. An empty old text leaves
  // just the add, an empty new text just the delete.
  DeleteKeyIfAny(fb, keyNr, ref, before);
  AddKeyIfAny(fb, keyNr, ref, after);
}

// Splits 2.75 into 2 and 75; ReadArticleAt puts the two together again. Rounding matters because a
// binary fraction may lie just below its decimal value and would lose a hundredth if cut off. A
// value of 2.999 becomes 2 and 100, which reads back as 3.00. The whole part must fit into 16 bits
// without a sign.
void StorePackingUnit(ArticleRecord& r, Extended unit) {
  const Extended whole = std::trunc(unit);
  r.packingWhole = static_cast<uint16_t>(whole);
  r.packingHundredths = static_cast<uint8_t>(std::nearbyint((unit - whole) * 100));
}

ShortStr PricesText(std::initializer_list<Real48> prices) {
  ShortStr text;
  for (const Real48& p : prices) text += RealToStr(p.value(), 10, 2);
  return text;
}

// Every Datanorm record of the article from `link` on, up to the first record
// that is not one (the tail, -1 when the chain ends).
struct DatanormChain {
  std::vector<IsamRef> records;
  IsamRef tail = kNoLink;
};
// False means either a read error or more steps than the bound allows, as with links that run in a
// circle; the caller tells them apart by the ISAM status. A link outside the file counts as the
// normal end.
bool WalkDatanormChain(IsamFileBlock* fb, IsamRef link, const ShortStr& number, DatanormChain& chain) {
  ChainBound bound(fb);
  while (bound.inFile(link)) {
    if (!bound.step()) return false;
    DatanormTextRecord record;
    foundation::IsamGetRecord(fb, link, record);
    if (!foundation::IsamOK()) return false;
    const bool ours = record.header.chain == 0 && TrimmedKey(record.header.key.view(), 18) == number;
    if (!ours || record.header.type != kArticleDatanormText) {
      // A foreign text of the same article becomes the tail, to be linked behind the new texts.
      // For another kind of record, or one of another article, the tail stays at kNoLink, so a
      // rewritten chain does not lead into it.
      if (ours && record.header.type == kArticleForeignText) chain.tail = link;
      return true;
    }
    chain.records.push_back(link);
    link = record.header.link;
  }
  return true;
}

void ClearExtension(ArticleExtensionRecord& extension) {
  // Even an empty extension gets its kind, because ArticleRecordKey returns no key for a record of
  // the wrong kind.
  extension = ArticleExtensionRecord{};
  extension.header.type = kArticleExtension;
}

// Whether the record linked from the main record is the article's own
// extension: live, of the kind, under the article's number.
bool OwnExtension(const ArticleRecord& main, const ArticleExtensionRecord& extension) {
  return extension.header.chain == 0 && extension.header.type == kArticleExtension &&
         TrimmedKey(extension.header.key.view(), 18) == TrimmedKey(main.header.key.view(), 18);
}
// Whether it is the article's first Datanorm text record, linked before the
// chain carried extensions: no extension, and no damage.
bool OwnText(const ArticleRecord& main, const MasterRecordHeader& linked) {
  return linked.chain == 0 && linked.type == kArticleDatanormText &&
         TrimmedKey(linked.key.view(), 18) == TrimmedKey(main.header.key.view(), 18);
}

// The user learns of a main record whose link names no record of its own
// (a damaged link word): the article shows without its extension, and no
// save follows the link.
void ShowBrokenLink(const ArticleRecord& main) {
  foundation::ShowNotice("Der Verweis des Artikels " + TrimmedKey(main.header.key.view(), 18) +
                         " auf seine Zusatzdaten ist defekt, sie werden nicht angezeigt. "
                         "Bitte die Materialdatei reorganisieren.");
}

// The extension the main record links to (cleared when there is none, or
// when the link names another record: then the user is told).
void LoadExtensionInto(const ArticleRecord& main, ArticleExtensionRecord& extension) {
  const IsamRef link = main.header.link;
  IsamFileBlock* fb = ArticleFileBlock();
  if (link == kNoLink) return ClearExtension(extension);
  // Tested before the read, so that a link beyond the file is told as a broken link and does not
  // become an ISAM error.
  if (!ChainBound(fb).inFile(link)) {
    ShowBrokenLink(main);
    return ClearExtension(extension);
  }
  foundation::IsamGetRecord(fb, link, extension);
  // A failed read clears the extension but leaves the status set, which is how the callers learn
  // of it.
  if (!foundation::IsamOK() || OwnExtension(main, extension)) {
    if (!foundation::IsamOK()) ClearExtension(extension);
    return;
  }
  // A text record linked straight from the main record is a valid chain without an extension and
  // brings no notice. The buffer holds the bytes of a different kind of record in both cases and
  // has to be cleared.
  if (!OwnText(main, extension.header)) ShowBrokenLink(main);
  ClearExtension(extension);
}
void LoadExtensionFrom(const ArticleRecord& main) {
  LoadExtensionInto(main, articleState().extension);
}

}  // namespace

// Turns "*4711" into "4711". One star is dropped and no more, so "**7" becomes "*7", and the rest
// is trimmed again because blanks may follow the star. A star alone gives an empty key, which the
// callers treat as no article.
ShortStr ArticleNumberKey(const ShortStr& number) {
  ShortStr key = TrimmedKey(number, 18);
  if (!key.empty() && key[0] == '*') key = TrimmedKey(key.substr(1), 17);
  return key;
}

// Looks at the kind in the header before it casts, since the same bytes can be a main or an
// extension record. A key that does not belong to the kind comes back empty, and the add and
// delete helpers pass over empty keys.
ShortStr ArticleRecordKey(const uint8_t* bytes, int keyNr) {
  const uint16_t kind = KeyedKindOf(keyNr);
  if (kind == 0 || reinterpret_cast<const MasterRecordHeader*>(bytes)->type != kind) return ShortStr();
  if (kind == kArticleExtension) {
    const auto& x = *reinterpret_cast<const ArticleExtensionRecord*>(bytes);
    return TrimmedKey(keyNr == kKeyEan ? x.ean.view() : x.alternativeNumber.view(), 18);
  }
  const auto& r = *reinterpret_cast<const ArticleRecord*>(bytes);
  if (keyNr == kKeySearch) return TrimmedKey(r.searchKey.view(), 15);
  if (keyNr == kKeyGoodsGroup) return TrimmedKey(CharsOf(r.goodsGroup), 8);
  return TrimmedKey(r.header.key.view(), 18);
}

void RegisterArticleLayout() {
  foundation::RegisterKnownLayout(
      ArticleSetName(), {kArticleRecordLength, foundation::MasterFileLayoutOf(MasterFile::Articles).keyCount,
                         CheckedKeyOf, false});
}

ArticleState& articleState() {
  static ArticleState state;
  return state;
}

void ResetArticleState() {
  articleState() = ArticleState{};
}

// Two options that must not be mixed up: this one decides whether finding and saving an article
// includes its extension record, while ArticleExtendedLayout decides whether keys 3, 4 and 5 are
// kept up to date.
bool ArticleExtensionsInUse() {
  return foundation::config().options.extendedArticleRecord;
}
bool ArticleExtendedLayout() {
  return foundation::config().options.extendedDatabase;
}
ShortStr ArticleSetName() {
  return foundation::MasterFileSetName(MasterFile::Articles);
}
IsamFileBlock* ArticleFileBlock() {
  return foundation::masterDataGlobals()[MasterFile::Articles].fileBlock;
}

void OpenArticleFile() {
  auto& state = articleState();
  if (foundation::masterDataGlobals().masterFilesOff || state.open) return;
  auto& fb = foundation::masterDataGlobals()[MasterFile::Articles].fileBlock;
  // The open flag only once the file is open: a failed open is tried again
  // by the next access instead of working on no file.
  RegisterArticleLayout();
  state.open = OpenMasterSet(fb, ArticlePlan(), ReorganiseArticleFile, true);
}

void ReleaseArticleFile() {
  IsamFileBlock* fb = ArticleFileBlock();
  if (foundation::masterDataGlobals().masterFilesOff || !fb) return;
  IsamWriteLock lock(fb);
}

// The empty article is not all zeros: its packing unit is 1 and its price date is today. A
// reference of 0 means that no record has been loaded.
void ClearArticleRecord() {
  auto& state = articleState();
  state.main = ArticleRecord{};
  state.main.header.type = kArticleMain;
  state.main.priceDate = foundation::GetToday();
  state.reference = 0;
  state.markup = Real48(0.0L);
  state.packingUnit = Real48(1.0L);
  if (ArticleExtensionsInUse()) ClearArticleExtension();
}

void ClearArticleExtension() {
  ClearExtension(articleState().extension);
}

// The result is state.found and the filled state, not a return value. Key 1 is tried first;
// without a hit, a number that starts with "s-" is looked up as a bill of materials, "s-100" as
// bill "100".
void FindArticleByNumber(const ShortStr& number) {
  if (foundation::masterDataGlobals().masterFilesOff) return;
  auto& state = articleState();
  const ShortStr key = ArticleNumberKey(number);
  IsamFileBlock* fb = ArticleFileBlock();
  IsamRef ref = 0;
  if (fb && !key.empty()) {
    IsamReadScope reading(fb);
    // An entry that names no record of its number (a damaged index) is
    // told, never shown as "not found"; the next open offers the repair.
    const auto toldWhenDamaged = [] {
      if (foundation::IsamError() == foundation::kIsamDamaged) foundation::CheckIsamError();
    };
    foundation::IsamFindKey(fb, kKeyNumber, ref, key);
    toldWhenDamaged();
    if (foundation::IsamOK()) {
      ReadArticleAt(ref);
      toldWhenDamaged();
      // A key that was found settles the search: if its record, or an extension in use, cannot be
      // read, found becomes false and no bill is tried.
      state.found = foundation::IsamOK();
      return;
    }
  }
  // The extension is cleared separately because ClearArticleRecord does so only when extensions
  // are in use.
  ClearArticleRecord();
  ClearArticleExtension();
  state.found = false;
  if (key.rfind("s-", 0) != 0 || !OpenBomFile()) return;
  Bom bom;
  bool found = false;
  try {
    found = FindBom(key.substr(2), bom);
  } catch (const foundation::EIsam&) {
    CloseBomFile();  // a damaged bill is told, its file closed as after any look-up
    throw;
  }
  if (found) {
    // The bill appears as an article made of its text and its amount. The reference stays 0, as no
    // article record stands behind it.
    state.main.text1 = bom.head.text.view();
    state.main.purchasePrice = bom.head.amount;
    state.found = true;
  }
  CloseBomFile();
}

void ReadArticleAt(IsamRef ref) {
  auto& state = articleState();
  // Clearing first means that a failed read leaves reference at 0, and that the markup is 0 when
  // the calculation below is skipped.
  ClearArticleRecord();
  foundation::IsamGetRecord(ArticleFileBlock(), ref, state.main);
  if (!foundation::IsamOK()) return;
  state.reference = ref;
  ArticleRecord& r = state.main;
  const Extended ek = r.purchasePrice.value();
  // A purchase price of 80 and a sales price of 100 give (100 - 80) / 80 * 100 = 25 percent. A
  // purchase price of 0 has no markup and would divide by zero.
  if (ek != 0) state.markup = Real48(foundation::RoundCents((r.salesPrice.value() - ek) / ek * 100));
  if (r.timeValue == 129) r.timeValue = 0;
  if (r.packingHundredths == ' ') r.packingHundredths = 0;
  state.packingUnit = Real48(r.packingWhole + r.packingHundredths * 0.01L);
  if (r.priceDate == foundation::kNoDate) r.priceDate = foundation::GetToday();
  if (ArticleExtensionsInUse()) LoadExtensionFrom(r);
}

// Leaves the current article alone, so it can be used while a mask is open. kNotKeyed covers an
// absent file, an empty key and a failed look-up; kUnreadable means that the number is on key 1
// but its data could not be read.
ArticleLookup ReadArticleByNumber(const ShortStr& number, ArticleRecords& out) {
  IsamFileBlock* fb = ArticleFileBlock();
  if (foundation::masterDataGlobals().masterFilesOff || !fb) return ArticleLookup::kNotKeyed;
  const ShortStr key = ArticleNumberKey(number);
  if (key.empty()) return ArticleLookup::kNotKeyed;
  IsamReadScope reading(fb);
  IsamRef ref = 0;
  foundation::IsamFindKey(fb, kKeyNumber, ref, key);
  if (!foundation::IsamOK()) return ArticleLookup::kNotKeyed;
  foundation::IsamGetRecord(fb, ref, out.main);
  if (!foundation::IsamOK()) return ArticleLookup::kUnreadable;
  out.reference = ref;
  if (out.main.timeValue == 129) out.main.timeValue = 0;
  LoadExtensionInto(out.main, out.extension);
  const bool extensionRead = foundation::IsamOK();
  // A failed extension read counts only when extensions are in use; otherwise the article is found
  // with the extension cleared.
  return extensionRead || !ArticleExtensionsInUse() ? ArticleLookup::kFound : ArticleLookup::kUnreadable;
}

// Reads the main record into a local one just to follow its link, so the current main record keeps
// its unsaved edits.
void LoadArticleExtension(IsamRef ref) {
  ArticleRecord main;
  foundation::IsamGetRecord(ArticleFileBlock(), ref, main);
  if (!foundation::IsamOK()) return ClearArticleExtension();
  LoadExtensionFrom(main);
}

// Writes the current state under the number given, whichever article it was loaded from: the
// look-up under the lock decides between changing a record and adding one.
bool SaveArticle(const ShortStr& number) {
  IsamFileBlock* fb = ArticleFileBlock();
  if (foundation::masterDataGlobals().masterFilesOff || !fb) return false;
  auto& state = articleState();
  ArticleRecord& r = state.main;
  // Stored under the number its look-up finds: a "*" typed in front marks
  // the position, not the article; a "*" alone names no article.
  const ShortStr key = ArticleNumberKey(number);
  if (key.empty()) return false;
  const foundation::DayNumber today = foundation::GetToday();
  IsamRef ref = 0;
  {
    IsamWriteLock lock(fb);
    r.header.chain = 0;
    r.header.key = key;
    r.header.type = kArticleMain;
    StorePackingUnit(r, state.packingUnit.value());
    // There are three outcomes: found, not found, and any other error. The last matches neither
    // branch and ends in Fail(), so a failed look-up does not create a second record for the same
    // number.
    foundation::IsamFindKey(fb, kKeyNumber, ref, key);
    if (foundation::IsamOK()) {
      ArticleRecord stored;
      foundation::IsamGetRecord(fb, ref, stored);
      if (!foundation::IsamOK()) return Fail();
      const uint16_t storedDate = stored.priceDate;  // packed: copied before the choice
      // The price date follows the purchase price alone; a save that changes just the sales price
      // keeps the stored date.
      r.priceDate = stored.purchasePrice == r.purchasePrice ? storedDate : today;
      // The link is taken from the file, not from the state, which may be older or come from
      // another article. A wrong link here would cut the article off from its extension and texts.
      r.header.link = stored.header.link;
      foundation::IsamPutRecord(fb, ref, r);
      // Key 1 needs no move because the record was just found under this very key.
      MoveKey(fb, kKeySearch, ref, SearchKeyOf(stored), SearchKeyOf(r));
      if (ArticleExtendedLayout()) MoveKey(fb, kKeyGoodsGroup, ref, GoodsGroupOf(stored), GoodsGroupOf(r));
    } else if (foundation::IsamError() == foundation::kIsamKeyNotFound) {
      // A new main record links nothing yet: a link kept from an article
      // another station deleted would name a freed or reused slot.
      r.header.link = kNoLink;
      r.priceDate = today;
      // The record goes in before its keys, since the entries need the reference that the add
      // returns.
      foundation::IsamAddRecord(fb, ref, r);
      if (!foundation::IsamOK()) return Fail();
      foundation::IsamAddKey(fb, kKeyNumber, ref, key);
      AddKeyIfAny(fb, kKeySearch, ref, SearchKeyOf(r));
      if (ArticleExtendedLayout()) AddKeyIfAny(fb, kKeyGoodsGroup, ref, GoodsGroupOf(r));
      if (!foundation::IsamOK()) {
        // Takes back a new article whose keys could not all be entered. The status is reset
        // between the steps because DeleteKeyIfAny does nothing while an error is pending, and one
        // failed step would block the next. The goods group key needs no undo: it is the last to
        // be added, so after an error it is not there.
        foundation::IsamStatusKeeper keep;
        DeleteKeyIfAny(fb, kKeyNumber, ref, key);
        foundation::isamStatus().reset();
        DeleteKeyIfAny(fb, kKeySearch, ref, SearchKeyOf(r));
        foundation::isamStatus().reset();
        foundation::IsamDeleteRecord(fb, ref);
      }
    }
    if (!foundation::IsamOK()) return Fail();
  }
  // Checked once more after the block, as giving up the lock can fail too. The extension save
  // takes a write lock of its own and therefore comes after this one has ended.
  if (!foundation::IsamOK()) return Fail();
  return !ArticleExtensionsInUse() || SaveArticleExtension(ref);
}

// The main record must already be on file under ref. The extension takes its number from that
// stored record, not from the one in the state.
bool SaveArticleExtension(IsamRef ref) {
  IsamFileBlock* fb = ArticleFileBlock();
  if (foundation::masterDataGlobals().masterFilesOff || !fb) return false;
  auto& extension = articleState().extension;
  const bool extended = ArticleExtendedLayout();
  {
    IsamWriteLock lock(fb);
    ArticleRecord main;
    foundation::IsamGetRecord(fb, ref, main);
    if (!foundation::IsamOK()) return Fail();
    extension.header.chain = 0;
    extension.header.key = main.header.key.view();
    extension.header.type = kArticleExtension;
    ArticleExtensionRecord stored;
    // Four cases follow. Without a link a new extension is added; the article's own extension is
    // overwritten; if the link names the article's first text, a new extension is put in front of
    // it; with any other link the save is refused.
    bool haveStored = false;
    if (main.header.link != kNoLink) {
      // A link that names no record of this article is damage: the save
      // neither writes into that record nor hands its link on.
      bool linked = false;
      if (ChainBound(fb).inFile(main.header.link)) {
        foundation::IsamGetRecord(fb, main.header.link, stored);
        if (!foundation::IsamOK()) return Fail();
        haveStored = OwnExtension(main, stored);
        linked = haveStored || OwnText(main, stored.header);
      }
      if (!linked) {
        ShowBrokenLink(main);
        return false;
      }
    }
    if (haveStored) {
      // The stored link leads on to the texts and must survive the overwrite, or they would drop
      // out of the chain.
      extension.header.link = stored.header.link;
      foundation::IsamPutRecord(fb, main.header.link, extension);
      if (extended) {
        MoveKey(fb, kKeyEan, main.header.link, EanOf(stored), EanOf(extension));
        MoveKey(fb, kKeyAlternative, main.header.link, AlternativeOf(stored), AlternativeOf(extension));
      }
    } else {
      // Puts the new record between the main record and whatever it linked to: main, text becomes
      // main, extension, text. The extension is written first, so the main record does not point
      // to something that is not there yet. If the main record then cannot be changed, the added
      // one is deleted again.
      extension.header.link = main.header.link;
      IsamRef added = 0;
      foundation::IsamAddRecord(fb, added, extension);
      if (!foundation::IsamOK()) return Fail();
      main.header.link = added;
      foundation::IsamPutRecord(fb, ref, main);
      if (!foundation::IsamOK()) {
        foundation::IsamStatusKeeper keep;
        foundation::IsamDeleteRecord(fb, added);
        return Fail();
      }
      // The keys wait until the record is linked, so the undo above has no keys to remove.
      if (extended) {
        AddKeyIfAny(fb, kKeyEan, added, EanOf(extension));
        AddKeyIfAny(fb, kKeyAlternative, added, AlternativeOf(extension));
      }
    }
    if (!foundation::IsamOK()) return Fail();
  }
  return foundation::IsamOK() || Fail();
}

// Replaces the article's Datanorm texts with the lines in the state. The article is saved first,
// so a new number gets its main record before texts are attached to it.
bool SaveArticleDatanormText(const ShortStr& number) {
  if (!SaveArticle(number)) return false;
  IsamFileBlock* fb = ArticleFileBlock();
  const ShortStr key = ArticleNumberKey(number);
  IsamRef ref = 0;
  foundation::IsamFindKey(fb, kKeyNumber, ref, key);
  if (!foundation::IsamOK()) return Fail();
  // The texts hang behind the extension, so one has to exist even when extensions are not in use.
  // Loading before saving writes the stored values back unchanged, and creates an empty extension
  // where there was none.
  LoadArticleExtension(ref);
  if (!SaveArticleExtension(ref)) return false;
  const auto& lines = articleState().textLines;
  // Empty lines at the end are dropped, those in between are kept. If all are empty, count is 0:
  // the old texts are deleted and no new ones written.
  int count = kArticleTextLineCount;
  while (count > 0 && lines[count - 1].empty()) --count;
  {
    IsamWriteLock lock(fb);
    ArticleRecord main;
    foundation::IsamGetRecord(fb, ref, main);
    ArticleExtensionRecord extension;
    if (foundation::IsamOK()) foundation::IsamGetRecord(fb, main.header.link, extension);
    if (!foundation::IsamOK()) return Fail();
    DatanormChain old;
    if (!WalkDatanormChain(fb, extension.header.link, key, old)) {
      // With a good status the walk failed because it ran out of steps, which no ISAM error would
      // tell the user; a read error is left to Fail().
      if (foundation::IsamOK()) foundation::ShowNotice("Die Textkette des Artikels " + key + " ist defekt.");
      return Fail();
    }
    // The new records go in first: when one cannot be written, the old text
    // stays complete.
    std::vector<IsamRef> added;
    // Starting from the old tail keeps the foreign texts linked behind the new Datanorm texts.
    IsamRef head = old.tail;
    // Each record holds two lines, and the last pair is written first so that every record can
    // link to its successor. For count 5, first runs through 4, 2 and 0. For count 0 it would
    // start at 0, because -1 / 2 is 0, so the test of count is what prevents an empty record.
    for (int first = (count - 1) / 2 * 2; first >= 0 && count > 0; first -= 2) {
      DatanormTextRecord record;
      record.header.key = key;
      record.header.type = kArticleDatanormText;
      // The link is copied out of head before IsamAddRecord replaces head with the new record's
      // reference.
      record.header.link = head;
      record.halves[0].line = std::string_view(lines[first]).substr(0, 40);
      if (first + 1 < kArticleTextLineCount)
        record.halves[1].line = std::string_view(lines[first + 1]).substr(0, 40);
      foundation::IsamAddRecord(fb, head, record);
      if (!foundation::IsamOK()) break;
      added.push_back(head);
    }
    // Rewriting the extension switches from the old texts to the new. Up to this point the file
    // still leads to the old records, so these are deleted only afterwards.
    if (foundation::IsamOK()) {
      extension.header.link = head;
      foundation::IsamPutRecord(fb, main.header.link, extension);
    }
    if (!foundation::IsamOK()) {
      RemoveAddedRecords(fb, added);
      return Fail();
    }
    for (IsamRef r : old.records) foundation::IsamDeleteRecord(fb, r);
    if (!foundation::IsamOK() || !lock.release()) return Fail();
  }
  // Brings the state in line with the file, including the links just written. textKey is set after
  // this, because the reload would replace it.
  FindArticleByNumber(key);
  articleState().main.textKey = count >= 1 ? 'D' : ' ';
  return true;
}

bool DeleteArticleChain(IsamRef ref) {
  IsamFileBlock* fb = ArticleFileBlock();
  if (foundation::masterDataGlobals().masterFilesOff || !fb) return false;
  const bool extended = ArticleExtendedLayout();
  IsamWriteLock lock(fb);
  ArticleRecord main;
  foundation::IsamGetRecord(fb, ref, main);
  if (!foundation::IsamOK()) return Fail();
  // The reference may be out of date; if it no longer names a live main record, nothing is deleted
  // and the result is false without an ISAM error.
  if (main.header.chain != 0 || main.header.type != kArticleMain) return false;
  const ShortStr number = TrimmedKey(main.header.key.view(), 18);
  // The local copy in main outlives the record and still supplies the key texts and the link to
  // the rest of the chain.
  foundation::IsamDeleteRecord(fb, ref);
  DeleteKeyIfAny(fb, kKeyNumber, ref, number);
  DeleteKeyIfAny(fb, kKeySearch, ref, SearchKeyOf(main));
  if (extended) DeleteKeyIfAny(fb, kKeyGoodsGroup, ref, GoodsGroupOf(main));
  if (!foundation::IsamOK()) return Fail();
  ChainBound bound(fb);
  IsamRef link = main.header.link;
  for (int handled = 0; bound.inFile(link) && bound.step(); ++handled) {
    // Read as plain bytes, because the header has to show the kind before the record can be
    // treated as an extension.
    uint8_t bytes[kArticleRecordLength];
    foundation::IsamGetRecord(fb, link, bytes, sizeof bytes);
    if (!foundation::IsamOK()) return Fail();
    const auto& header = As<MasterRecordHeader>(bytes);
    // Only records of this article: a slot reused by another one ends it.
    if (header.chain != 0 || header.type == kArticleMain || header.link == link ||
        TrimmedKey(header.key.view(), 18) != number) {
      break;
    }
    if (header.type == kArticleExtension && extended) {
      const auto& extension = As<ArticleExtensionRecord>(bytes);
      DeleteKeyIfAny(fb, kKeyEan, link, EanOf(extension));
      DeleteKeyIfAny(fb, kKeyAlternative, link, AlternativeOf(extension));
    }
    foundation::IsamDeleteRecord(fb, link);
    if (!foundation::IsamOK()) return Fail();
    // The first two records behind the main one may be of different kinds. From the third on
    // (handled 2), a record that is not a Datanorm text is still deleted, but the walk ends with
    // it.
    if (handled >= 2 && header.type != kArticleDatanormText) break;
    link = header.link;
  }
  return lock.release() || Fail();
}

// The blank after the unit is trimmed away when there is no unit, so "St", "Kabel", "3x1" give "St
// Kabel 3x1", and without a unit "Kabel 3x1".
ShortStr ArticleShortLabel() {
  const ArticleRecord& r = articleState().main;
  return foundation::TrimLeading(TrimBlanks(CharsOf(r.unit)) + " ") + TrimBlanks(r.text1.str()) + " " +
         TrimBlanks(r.text2.str());
}

// Reads into local records, so scrolling a list does not change the current article. Errors become
// the text of the line, which lets the other lines still be shown.
ShortStr FormatArticleListLine(int kind, IsamRef ref) {
  IsamFileBlock* fb = ArticleFileBlock();
  ArticleRecord r;
  ArticleExtensionRecord extension;
  foundation::IsamGetRecord(fb, ref, r);
  // A reference that names no live article (a word index older than the
  // file) shows like a failed read.
  if (foundation::IsamOK() && (r.header.chain != 0 || r.header.type != kArticleMain)) {
    return "Isamfehler " + foundation::IntToShortStr(foundation::kIsamBadReference);
  }
  // Kinds 4 and 5 alone show a field of the extension; the other lists do without the second read.
  if (foundation::IsamOK() && (kind == 4 || kind == 5))
    foundation::IsamGetRecord(fb, r.header.link, extension);
  if (!foundation::IsamOK()) return "Isamfehler " + foundation::IntToShortStr(foundation::IsamError());
  if (!browserGlobals().displayToggle) return (r.text1.str() + r.text2.str()).substr(0, 80);
  ShortStr head;
  switch (kind) {
    case 2:
      head = foundation::PadRightBlanks(r.searchKey.str(), 16);
      break;
    case 4:
      head = foundation::PadRightBlanks(extension.ean.str(), 16);
      break;
    case 5:
      head = foundation::PadRightBlanks(extension.alternativeNumber.str(), 16);
      break;
    case 6:
      head = foundation::PadRightBlanks(CharsOf(r.goodsGroup), 5);
      break;
    default:
      head = foundation::PadRightBlanks(r.header.key.str(), 18);
      break;
  }
  // The first column depends on the kind; the text takes 39 characters and each price is formatted
  // to a width of 10.
  return head + foundation::FitToLength(r.text1.str(), 39) + PricesText({r.purchasePrice, r.salesPrice});
}

// Puts four lines of stock and prices in front of the article's texts. Each call moves the texts
// down again, so it belongs once after the lines are filled.
void ShowArticleStockLines() {
  if (!foundation::config().options.stockWithPriceGroups) return;
  auto& lines = articleState().textLines;
  // Runs from the bottom up so that a line is moved before it is overwritten; from the top, the
  // first four lines would be repeated all the way down. The last four lines drop out.
  for (int i = kArticleTextLineCount - 1; i >= 4; --i) lines[i] = lines[i - 4];
  const auto& x = articleState().extension;
  lines[0] = "Bestand: " + RealToStr(x.stock.value(), 10, 2);
  lines[1] = "PG 1-3 : " + PricesText({x.fixedPrices[0], x.fixedPrices[1], x.fixedPrices[2]});
  // There are five fixed prices for six places, so the list price takes the sixth.
  lines[2] = "PG 4-6 : " + PricesText({x.fixedPrices[3], x.fixedPrices[4], x.listPrice});
  lines[3].clear();
}

}  // namespace masterdata
