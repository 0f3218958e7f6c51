/*
 * Stores each service as a chain of fixed-length records: a main record with the first text and
 * article lines, then continuation records linked behind it. Loading spreads a chain over the
 * record, text table and article table of serviceState(), and saving builds a new chain from them
 * before the old one goes. Only main records have keys, the number as key 1 and the search key as
 * key 2; continuations are reached through links and recognised by the number they repeat. Chains
 * are written and deleted under the file's write lock. Article texts and prices are not stored but
 * looked up in the article file.
 */
#include "masterdata/servicefile.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/browserstate.h"
#include "masterdata/masterlock.h"
#include "masterdata/masterreorg.h"

namespace masterdata {

using foundation::Extended;
using foundation::IsamFileBlock;
using foundation::MasterFile;
using foundation::Real48;
using foundation::ShortStr;

namespace {

// An unused line of the text table is a full line of blanks, not an empty string.
const ShortStr kBlankLine(kServiceLineWidth, ' ');

// Reports the pending file error and gives the false that the caller returns, so it must run
// before anything resets the status.
bool Fail() {
  foundation::CheckIsamError();
  return false;
}

ShortStr LineText(const char (&chars)[kServiceLineWidth]) {
  return CharsOf(chars);
}

// Control characters count as blanks at the ends of a key.
bool IsKeyBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// The text is cut to the width first and trimmed afterwards, so leading blanks use up width.
// Blanks inside stay: "  A 1 " becomes "A 1". Stored and searched keys both pass through here,
// otherwise they would not compare equal; an empty result means there is no key.
ShortStr ServiceKey(std::string_view text, std::size_t width) {
  std::string key(text.substr(0, width));
  while (!key.empty() && IsKeyBlank(key.back())) key.pop_back();
  std::size_t first = 0;
  while (first < key.size() && IsKeyBlank(key[first])) ++first;
  return key.substr(first);
}

ShortStr NumberOf(const MasterRecordHeader& header) {
  return ServiceKey(header.key.view(), 18);
}

// Percentage of the sale over the cost, rounded to two places: cost 80 and sale 100 give 25. A
// cost of zero gives 0, as no percentage can be formed.
Extended Markup(const Real48& cost, const Real48& sale) {
  const Extended c = cost.value();
  return c == 0 ? 0 : foundation::RoundCents((sale.value() - c) / c * 100);
}

// Only number and quantity go to the file; FillServiceArticleEntry finds text and price again
// after loading.
void StoreArticleLine(ServiceArticleLine& line, const ServiceArticleEntry& entry) {
  line.number = entry.number;
  line.quantity = entry.quantity;
}

// Whether the line's number has more than blanks and control characters
// (its ServiceKey is not empty), asked of every slot a chain carries.
bool HasArticleNumber(const ServiceArticleLine& line) {
  const std::string_view number = line.number.view();
  return !std::all_of(number.begin(), number.end(), IsKeyBlank);
}

// Puts the line into the first entry without a number, so gaps between stored lines close up in
// the table. Once the table is full, further lines are dropped.
void AppendArticle(const ServiceArticleLine& line) {
  auto& state = serviceState();
  if (!HasArticleNumber(line)) return;
  for (auto& entry : state.articleTable) {
    if (!entry.number.empty()) continue;
    entry.number = line.number.str();
    entry.quantity = line.quantity;
    return;
  }
}

// The user learns of a chain that runs into a deleted slot, another
// service's record or out of the file: the service shows what came before.
void ShowBrokenChain(const MasterRecordHeader& main) {
  foundation::ShowNotice("Die Leistung " + NumberOf(main) +
                         " ist defekt und kann evtl. nicht komplett gelesen werden!");
}

// Walks the records of the chain after the main record while they belong
// to it, handing each text and article record on in chain order.
template <class OnText, class OnArticles>
void WalkServiceChain(IsamFileBlock* fb, const MasterRecordHeader& main, OnText onText,
                      OnArticles onArticles) {
  ChainBound bound(fb);
  uint8_t bytes[kServiceRecordLength];
  const ShortStr number = NumberOf(main);
  IsamRef link = main.link;
  while (bound.inFile(link) && bound.step()) {
    foundation::IsamGetRecord(fb, link, bytes, sizeof bytes);
    if (!foundation::IsamOK()) break;
    const auto& header = *reinterpret_cast<const MasterRecordHeader*>(bytes);
    // A record in use has 0 in its chain field, as the save writes it. The number is compared too,
    // because a slot may meanwhile belong to another service.
    if (header.chain != 0 || NumberOf(header) != number) {
      ShowBrokenChain(main);
      // Marks the chain as ended, so that the check after the loop does not give the notice a
      // second time.
      link = kNoLink;
      break;
    }
    if (header.type == kServiceText) {
      onText(*reinterpret_cast<const ServiceTextRecord*>(bytes));
    } else if (header.type == kServiceArticles) {
      onArticles(*reinterpret_cast<const ServiceArticleRecord*>(bytes));
    } else {
      // A type no save writes: what follows cannot be read.
      ShowBrokenChain(main);
      link = kNoLink;
      break;
    }
    link = header.link;
  }
  // A chain ends properly with kNoLink or 0; any other link outside the file is a break. The
  // status is reset afterwards, so a failed read of a continuation ends the walk without failing
  // the caller's look-up.
  if (link != kNoLink && link != 0 && !bound.inFile(link)) ShowBrokenChain(main);
  foundation::isamStatus().reset();
}

// Count of lines up to the last one with text, 0 when all are blank. Blank lines in between count,
// so paragraphs keep their spacing.
int LastTextLine() {
  const auto& table = serviceState().textTable;
  int n = kServiceTextLines;
  while (n > 0 && foundation::TrimBlanks(table[n - 1]).empty()) --n;
  return n;
}

// Never below 5, because the first five entries have their place in the main record and need no
// continuation.
int LastArticleEntry() {
  const auto& table = serviceState().articleTable;
  int k = kServiceArticleLines;
  while (k > 5 && ServiceKey(table[k - 1].number, 18).empty()) --k;
  return k;
}

// The records of a chain after its main record that belong to it.
std::vector<IsamRef> ContinuationRecords(IsamFileBlock* fb, IsamRef link, const ShortStr& number) {
  std::vector<IsamRef> refs;
  ChainBound bound(fb);
  while (bound.inFile(link) && bound.step()) {
    MasterRecordHeader header;
    uint8_t bytes[kServiceRecordLength];
    foundation::IsamGetRecord(fb, link, bytes, sizeof bytes);
    if (!foundation::IsamOK()) break;
    std::memcpy(&header, bytes, sizeof header);
    if (header.chain != 0 || (header.type != kServiceText && header.type != kServiceArticles) ||
        NumberOf(header) != number) {
      break;
    }
    refs.push_back(link);
    link = header.link;
  }
  foundation::isamStatus().reset();
  return refs;
}

// Adds the continuation records of the current tables, last group first so
// that the chain runs forwards; the head of the chain, or -1.
bool AddContinuations(IsamFileBlock* fb, const ShortStr& number, int mainLines, std::vector<IsamRef>& added,
                      IsamRef& head) {
  const auto& state = serviceState();
  head = kNoLink;
  // The record takes the previous head as its link before the add overwrites head with the new
  // record's own reference. Each success is noted in added, so the caller can remove a half-built
  // chain.
  const auto add = [&](auto& record) {
    record.header.key = number;
    record.header.link = head;
    foundation::IsamAddRecord(fb, head, record);
    if (!foundation::IsamOK()) return false;
    added.push_back(head);
    return true;
  };
  const int n = LastTextLine();
  for (int first = mainLines + (n - mainLines - 1) / kServiceLinesPerTextRecord * kServiceLinesPerTextRecord;
       n > mainLines && first >= mainLines; first -= kServiceLinesPerTextRecord) {
    ServiceTextRecord record{};
    record.header.type = kServiceText;
    for (int j = 0; j < kServiceLinesPerTextRecord; ++j) {
      const int line = first + j;
      // Lines after the last used one are written blank, which also keeps the index inside the
      // table when the last group reaches past its end.
      SetChars(record.lines[j], line < n ? std::string_view(state.textTable[line]) : std::string_view());
    }
    if (!add(record)) return false;
  }
  const int k = LastArticleEntry();
  // Same grouping behind the five entries of the main record: 6 entries give one record from index
  // 5. These records are added after the text, so they stand before it in the chain; loading takes
  // either order.
  for (int first = 5 + (k - 6) / kServiceLinesPerArticleRecord * kServiceLinesPerArticleRecord;
       k > 5 && first >= 5; first -= kServiceLinesPerArticleRecord) {
    ServiceArticleRecord record{};
    record.header.type = kServiceArticles;
    // Slots past the end of the table keep their zero bytes, which HasArticleNumber counts as
    // blank.
    for (int j = 0; j < kServiceLinesPerArticleRecord && first + j < kServiceArticleLines; ++j) {
      StoreArticleLine(record.lines[j], state.articleTable[first + j]);
    }
    if (!add(record)) return false;
  }
  return true;
}

// Opening, layout registration and reorganisation all take their settings from this plan, so
// record length and key count cannot differ between them.
ReorganisationPlan ServicePlan() {
  ReorganisationPlan plan;
  plan.setName = ServiceSetName();
  plan.fileCaption = "Leistung";
  plan.recordLength = kServiceRecordLength;
  plan.keyCount = 2;
  plan.keys = foundation::MasterFileLayoutOf(MasterFile::Services).keys;
  plan.announceEnd = true;
  return plan;
}

}  // namespace

ServiceState& serviceState() {
  static ServiceState state;
  return state;
}

// The open flag is part of the state and is replaced with the rest.
void ResetServiceState() {
  serviceState() = ServiceState{};
}

ShortStr ServiceSetName() {
  return foundation::MasterFileSetName(MasterFile::Services);
}

IsamFileBlock* ServiceFileBlock() {
  return foundation::masterDataGlobals()[MasterFile::Services].fileBlock;
}

// With layout '1' the fifth text field of the main record belongs to the short text, as
// ServiceTextOnlyLine shows, so only four lines are left for the long text.
int ServiceMainLines(const ServiceRecord& record) {
  return record.layoutFlag == '1' ? 4 : 5;
}

// Continuation records repeat the number in their header but give an empty key here, so they do
// not enter the index. Both main record types are accepted.
ShortStr ServiceRecordKey(const uint8_t* bytes, int keyNr) {
  const auto& r = *reinterpret_cast<const ServiceRecord*>(bytes);
  if (r.header.type != kServiceMain && r.header.type != kServiceMainOld) return ShortStr();
  if (keyNr == 1) return ServiceKey(r.header.key.view(), 18);
  if (keyNr == 2) return ServiceKey(r.searchKey.view(), 15);
  return ShortStr();
}

void RegisterServiceLayout() {
  foundation::RegisterKnownLayout(ServiceSetName(),
                                  {kServiceRecordLength, ServicePlan().keyCount, ServiceRecordKey, false});
}

void OpenServiceFile() {
  auto& state = serviceState();
  if (foundation::masterDataGlobals().masterFilesOff || state.open) return;
  RegisterServiceLayout();
  state.open = OpenMasterSet(foundation::masterDataGlobals()[MasterFile::Services].fileBlock, ServicePlan(),
                             ReorganiseServiceFile, true);
}

// Takes the write lock and ends it at once. The open flag stays set, so a later OpenServiceFile
// returns without opening again.
void ReleaseServiceFile() {
  if (foundation::masterDataGlobals().masterFilesOff || !ServiceFileBlock()) return;
  IsamWriteLock lock(ServiceFileBlock());
}

void ClearServiceRecord() {
  auto& state = serviceState();
  ServiceRecord& r = state.record;
  std::memset(static_cast<void*>(&r), 0, sizeof r);  // the stored record's bytes, all zero
  r.header.link = kNoLink;
  r.header.type = kServiceMain;
  for (auto& line : r.text) SetChars(line, "");
  SetChars(r.shortText, "");
  SetChars(r.reserved370, "");
  SetChars(r.reserved375, "");
  r.layoutFlag = ' ';
  r.phraseFlag = ' ';
  for (auto& entry : state.articleTable) entry = ServiceArticleEntry{};
  for (auto& line : state.textTable) line = kBlankLine;
  // Must come last: with time and costs now zero, the rates fall back to the configured ones and
  // the markups become 0.
  ComputeServiceDerivedValues();
}

// Loads the service of this number into serviceState() and tells the result in state.found. An
// empty number or one not found leaves a cleared record, but with the master files off the state
// stays untouched.
void FindServiceByNumber(const ShortStr& number, bool withArticleDetails) {
  const ShortStr key = ServiceKey(number, 18);
  if (foundation::masterDataGlobals().masterFilesOff) return;
  auto& state = serviceState();
  IsamRef ref = 0;
  state.found = false;
  IsamFileBlock* fb = ServiceFileBlock();
  if (!fb || key.empty()) return ClearServiceRecord();
  // The chain is read under the read lock, so that a station replacing the
  // service meanwhile cannot leave half of its records behind. A lock the
  // caller holds (a command's look-ups under one lock) stays held.
  const bool held = foundation::isam::HoldsLock(fb);
  if (!held) foundation::IsamReadLockFile(fb);
  foundation::IsamFindKey(fb, 1, ref, key);
  state.found = foundation::IsamOK();
  // The article details are left out here and filled in at the end, after the unlock, so that a
  // lock taken here is not held during the look-ups in the article file.
  if (state.found) LoadServiceChain(ref, false);
  // A key entry that names no record of its number (a damaged index) is
  // told, never shown as an empty service; the next open offers the repair.
  const bool damaged = foundation::IsamError() == foundation::kIsamDamaged;
  if (!state.found || damaged) {
    state.found = false;
    ClearServiceRecord();
  }
  if (!held) foundation::IsamUnlockFile(fb);
  // Reported only after the unlock, so that a message does not keep other stations waiting on a
  // lock taken here.
  if (damaged) foundation::CheckIsamError();
  if (state.found && withArticleDetails) FillServiceArticleDetails();
}

// Expects the reference of a main record and takes no lock itself. If that record cannot be read,
// the state is left cleared and the error status stays for the caller to test.
void LoadServiceChain(IsamRef ref, bool withArticleDetails) {
  auto& state = serviceState();
  IsamFileBlock* fb = ServiceFileBlock();
  ClearServiceRecord();
  foundation::IsamGetRecord(fb, ref, state.record);
  if (!foundation::IsamOK()) return;
  ServiceRecord& r = state.record;
  ComputeServiceDerivedValues();
  const int mainLines = ServiceMainLines(r);
  for (int i = 0; i < mainLines; ++i) state.textTable[i] = LineText(r.text[i]);
  for (const auto& line : r.articles) AppendArticle(line);
  // An old-layout record has its fifth text line in this field, and that line is now in the text
  // table. The next save will use layout '1' and leave the field as it stands, so without clearing
  // it the line would turn up as part of the short text.
  if (foundation::config().options.extendedDatabase && mainLines == 5) SetChars(r.text[4], "");
  int loaded = mainLines;
  WalkServiceChain(
      fb, r.header,
      [&](const ServiceTextRecord& text) {
        // The last record may reach past the table: its lines up to the
        // last one are taken, so a saved text keeps all its lines.
        for (int j = 0; j < kServiceLinesPerTextRecord && loaded < kServiceTextLines; ++j) {
          state.textTable[loaded++] = LineText(text.lines[j]);
        }
      },
      [](const ServiceArticleRecord& articles) {
        for (const auto& line : articles.lines) AppendArticle(line);
      });
  if (withArticleDetails) FillServiceArticleDetails();
}

// Reads a service into out and leaves serviceState() alone, so a look-up does not disturb the
// service being edited. Article lines are appended to out.articleLines, so the caller should pass
// it empty.
bool ReadServiceByNumber(const ShortStr& number, ServiceRecords& out) {
  const ShortStr key = ServiceKey(number, 18);
  IsamFileBlock* fb = ServiceFileBlock();
  if (foundation::masterDataGlobals().masterFilesOff || !fb || key.empty()) return false;
  const bool held = foundation::isam::HoldsLock(fb);
  if (!held) foundation::IsamReadLockFile(fb);
  IsamRef ref = 0;
  foundation::IsamFindKey(fb, 1, ref, key);
  bool found = foundation::IsamOK();
  if (found) foundation::IsamGetRecord(fb, ref, out.record);
  found = found && foundation::IsamOK();
  if (found) {
    const auto take = [&out](const ServiceArticleLine& line) {
      // The same limit as the article table, so both ways of reading give the same lines.
      if (HasArticleNumber(line) && out.articleLines.size() < static_cast<size_t>(kServiceArticleLines))
        out.articleLines.push_back(line);
    };
    for (const auto& line : out.record.articles) take(line);
    WalkServiceChain(
        fb, out.record.header, [](const ServiceTextRecord&) {},
        [&](const ServiceArticleRecord& articles) {
          for (const auto& line : articles.lines) take(line);
        });
  }
  if (!held) foundation::IsamUnlockFile(fb);
  if (!found && foundation::IsamError() == foundation::kIsamDamaged) foundation::CheckIsamError();
  return found;
}

// Replaces articleState() with the looked-up article. An entry without a number is left as it is;
// an unknown article gets price 0.
void FillServiceArticleEntry(ServiceArticleEntry& entry) {
  const ShortStr number = ServiceKey(entry.number, 18);
  if (number.empty()) return;
  FindArticleByNumber(number);
  const auto& article = articleState();
  entry.text = ArticleShortLabel().substr(0, 80);
  if (!article.found) {
    entry.price = Real48(0.0L);
  } else {
    // Labour lines show the sales price, all others the purchase price, which the costing takes as
    // cost.
    entry.price = number.rfind("l-", 0) == 0 ? article.main.salesPrice : article.main.purchasePrice;
  }
}

void FillServiceArticleDetails() {
  OpenArticleFile();
  for (auto& entry : serviceState().articleTable) FillServiceArticleEntry(entry);
  ReleaseArticleFile();
}

// Works the shown values back from the stored ones. Rates are per hour: a labour cost of 45 for 90
// minutes gives 45 / 90 * 60 = 30. A time of zero allows no division, so the configured rates
// apply. The sale rate must be set before the factor, which is derived from it: 75 an hour is a
// piece-rate factor of 25.
void ComputeServiceDerivedValues() {
  auto& state = serviceState();
  const ServiceRecord& r = state.record;
  const auto& options = foundation::config().options;
  const auto& rates = foundation::config().labourRates;
  ServiceDerivedValues& d = state.derived;
  const Extended t = r.time.value();
  d.labourCostRate = t != 0 ? r.labourCost.value() / t * 60 : rates.rate1.value();
  d.labourSaleRate = t != 0 ? r.labourSale.value() / t * 60 : rates.rate2.value();
  d.labourFactor = options.pieceRateLabour ? (d.labourSaleRate / 60 - 1) * 100 : d.labourSaleRate;
  d.timeShown = options.timesInHours ? t / 60 : t;
  d.materialMarkup = Markup(r.materialCost, r.materialSale);
  d.equipmentMarkup = Markup(r.equipmentCost, r.equipmentSale);
  d.subcontractMarkup = Markup(r.subcontractCost, r.subcontractSale);
}

bool WriteServiceRecord(const ShortStr& numberText) {
  IsamFileBlock* fb = ServiceFileBlock();
  if (foundation::masterDataGlobals().masterFilesOff || !fb) return false;
  auto& state = serviceState();
  // Works on a copy, so a failed save leaves the record in serviceState() as it was; it is taken
  // over only at the end.
  ServiceRecord r = state.record;
  const ShortStr number = ServiceKey(numberText, 18);
  // Must be set before ServiceMainLines is asked, since the flag decides how many text lines stay
  // in the main record.
  r.layoutFlag = foundation::config().options.extendedDatabase ? '1' : ' ';
  const int mainLines = ServiceMainLines(r);
  IsamWriteLock lock(fb);
  IsamRef oldRef = 0;
  ServiceRecord old{};
  foundation::IsamFindKey(fb, 1, oldRef, number);
  if (foundation::IsamOK()) {
    foundation::IsamGetRecord(fb, oldRef, old);
    // A number that is not in the index is no failure but a new service; oldRef 0 then skips every
    // step on an old record.
    if (!foundation::IsamOK()) return Fail();
  } else if (foundation::IsamError() == foundation::kIsamKeyNotFound) {
    oldRef = 0;
    foundation::isamStatus().reset();
  } else {
    return Fail();
  }
  // The new chain goes in first; the old one is removed only once the new
  // one is complete and found under the number.
  std::vector<IsamRef> added;
  IsamRef head = kNoLink;
  // The continuations come before the main record because its link needs their head.
  if (!AddContinuations(fb, number, mainLines, added, head)) {
    RemoveAddedRecords(fb, added);
    return Fail();
  }
  r.header.chain = 0;
  r.header.key = number;
  r.header.link = head;
  r.header.type = kServiceMain;
  for (int i = 0; i < mainLines; ++i) SetChars(r.text[i], state.textTable[i]);
  for (int i = 0; i < 5; ++i) StoreArticleLine(r.articles[i], state.articleTable[i]);
  IsamRef ref = 0;
  foundation::IsamAddRecord(fb, ref, r);
  if (!foundation::IsamOK()) {
    RemoveAddedRecords(fb, added);
    return Fail();
  }
  added.push_back(ref);
  const ShortStr oldSearch = ServiceKey(old.searchKey.view(), 15),
                 newSearch = ServiceKey(r.searchKey.view(), 15);
  // The old entry has to go first, since key 1 holds a number only once. Each later step runs only
  // while the status is still good.
  if (oldRef) foundation::IsamDeleteKey(fb, 1, oldRef, number);
  if (foundation::IsamOK()) foundation::IsamAddKey(fb, 1, ref, number);
  if (foundation::IsamOK() && !newSearch.empty()) foundation::IsamAddKey(fb, 2, ref, newSearch);
  if (!foundation::IsamOK()) {
    {
      // Undoes the change of key 1 and points the number back at the old record. The search key
      // needs no undoing, as adding it was the last step that could fail. The status is reset
      // between the steps so that one failing does not block the next.
      foundation::IsamStatusKeeper keep;
      foundation::isamStatus().reset();
      foundation::IsamDeleteKey(fb, 1, ref, number);
      foundation::isamStatus().reset();
      if (oldRef) foundation::IsamAddKey(fb, 1, oldRef, number);
    }
    RemoveAddedRecords(fb, added);
    return Fail();
  }
  if (oldRef) {
    if (!oldSearch.empty()) foundation::IsamDeleteKey(fb, 2, oldRef, oldSearch);
    for (IsamRef continuation : ContinuationRecords(fb, old.header.link, number)) {
      if (foundation::IsamOK()) foundation::IsamDeleteRecord(fb, continuation);
    }
    if (foundation::IsamOK()) foundation::IsamDeleteRecord(fb, oldRef);
    if (!foundation::IsamOK()) return Fail();
  }
  // The service reaches the disk as the lock ends; one that cannot be
  // written is rolled back whole, and the old one stays.
  if (!lock.release()) return Fail();
  state.record = r;
  return true;
}

// Accepts only the reference of a main record in use; for any other record it returns false
// without a message and changes nothing.
bool DeleteServiceChain(IsamRef ref) {
  IsamFileBlock* fb = ServiceFileBlock();
  if (foundation::masterDataGlobals().masterFilesOff || !fb) return false;
  IsamWriteLock lock(fb);
  ServiceRecord main;
  foundation::IsamGetRecord(fb, ref, main);
  if (!foundation::IsamOK()) return Fail();
  if (main.header.chain != 0 || (main.header.type != kServiceMain && main.header.type != kServiceMainOld)) {
    return false;
  }
  const ShortStr number = NumberOf(main.header);
  const ShortStr search = ServiceKey(main.searchKey.view(), 15);
  // Collected before the first deletion, because the way to the later records leads through the
  // links of the earlier ones.
  const auto continuations = ContinuationRecords(fb, main.header.link, number);
  foundation::IsamDeleteRecord(fb, ref);
  if (foundation::IsamOK() && !number.empty()) foundation::IsamDeleteKey(fb, 1, ref, number);
  if (foundation::IsamOK() && !search.empty()) foundation::IsamDeleteKey(fb, 2, ref, search);
  for (IsamRef continuation : continuations) {
    if (foundation::IsamOK()) foundation::IsamDeleteRecord(fb, continuation);
  }
  // The lock is released here only if every step succeeded, and a failed release counts as a
  // failed deletion.
  return (foundation::IsamOK() && lock.release()) || Fail();
}

// With layout '1' the fifth text field continues the short text: both are joined by one blank and
// fitted to 80 characters. Otherwise that field is ordinary text and only the short text is shown,
// fitted to 43.
ShortStr ServiceTextOnlyLine(const ServiceRecord& r) {
  const ShortStr shortText = CharsOf(r.shortText);
  if (r.layoutFlag == '1') {
    return foundation::FitToLength(foundation::TrimBlanks(shortText) + " " + LineText(r.text[4]), 80);
  }
  return foundation::FitToLength(shortText, 43);
}

ShortStr FormatServiceNumberLine(IsamRef ref) {
  ServiceRecord r;
  foundation::IsamGetRecord(ServiceFileBlock(), ref, r);
  // A read error becomes the text of the line, so the browser still gets a line for this
  // reference.
  if (!foundation::IsamOK()) return "Isamfehler " + foundation::IntToShortStr(foundation::IsamError());
  if (browserGlobals().displayToggle)
    return foundation::PadRightBlanks(r.header.key.str(), 17) + CharsOf(r.shortText);
  return ServiceTextOnlyLine(r);
}

ShortStr FormatServiceSearchKeyLine(IsamRef ref) {
  ServiceRecord r;
  foundation::IsamGetRecord(ServiceFileBlock(), ref, r);
  if (!foundation::IsamOK()) return "Isamfehler " + foundation::IntToShortStr(foundation::IsamError());
  return foundation::PadRightBlanks(r.searchKey.str(), 17) + CharsOf(r.shortText);
}

bool ReorganiseServiceFile() {
  return RunReorganisation(ServicePlan(), [](ReorganisationSource& source, IsamFileBlock* fb) {
    return CopyRecordsInPlace(source, fb, kServiceRecordLength, [fb](uint8_t* bytes, IsamRef ref) {
      const ShortStr number = ServiceRecordKey(bytes, 1);
      // Continuations and main records without a number get no key; returning true lets the run go
      // on.
      if (number.empty()) return true;
      foundation::IsamAddKey(fb, 1, ref, number);
      if (!foundation::IsamOK()) {
        // Of several main records with the same number, the first one met keeps it. The later ones
        // get neither key, and any other error ends the run.
        if (foundation::IsamError() != foundation::kIsamKeyExists) return false;
        foundation::isamStatus().reset();
        return true;
      }
      return AddRepairKey(fb, 2, ref, ServiceRecordKey(bytes, 2));
    });
  });
}

}  // namespace masterdata
