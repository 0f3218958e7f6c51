#include "masterdata/storefile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "masterdata/changenote.h"
#include "masterdata/masterlock.h"
#include "masterdata/masterreorg.h"
#include "masterdata/masterseams.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"

namespace masterdata {

using foundation::IsamFileBlock;
using foundation::ShortStr;
using foundation::TrimBlanks;

namespace {

constexpr int kTermRecord = 44;
constexpr int kParameterRecord = 1064;

struct StoreFiles {
  IsamFileBlock* entries = nullptr;  // "vos"
  IsamFileBlock* index = nullptr;    // "VOS2"
};
StoreFiles& storeFiles() {
  static StoreFiles files;
  return files;
}

foundation::IsamKeyTable EntryKeys() {
  foundation::IsamKeyTable keys{};
  keys[0] = {18, 1};
  keys[1] = {2, 1};
  keys[2] = {5, 1};
  return keys;
}
foundation::IsamKeyTable IndexKeys() {
  foundation::IsamKeyTable keys{};
  keys[0] = {2, 1};
  keys[1] = {10, 1};
  for (int k = 2; k < 7; ++k) keys[k] = {2, 1};
  keys[7] = {8, 1};
  return keys;
}

bool Fail() {
  foundation::CheckIsamError();
  return false;
}

struct StoreKey {
  bool second;  // a key of "VOS2"
  int keyNr;
  ShortStr text;
};

// The keys of an entry in both sets; empty keys are left out.
std::vector<StoreKey> BuildStoreKeys(const InfoStoreRecord& r) {
  std::vector<StoreKey> keys = {
      {false, 1, r.customerKey.str()},
      {false, 2, foundation::WordToChars(r.date)},
      {false, 3, r.designation.str().substr(0, 5)},
      {true, 1, r.resubmission ? foundation::WordToChars(r.resubmissionDate) : ShortStr()},
      {true, 2, TrimBlanks(CharsOf(r.type))},
      {true, 3, foundation::UpperStr(TrimBlanks(r.clerk.str()))},
  };
  for (int c = 0; c < 4; ++c)
    keys.push_back({true, 4 + c, foundation::UpperStr(TrimBlanks(CharsOf(r.criteria[c])))});
  keys.push_back({true, 8, r.number.str().substr(0, 8)});
  std::erase_if(keys, [](const StoreKey& k) { return k.text.empty(); });
  return keys;
}

IsamFileBlock* FileOf(const StoreKey& key) {
  return key.second ? storeFiles().index : storeFiles().entries;
}

void DeleteKeys(IsamRef ref, const std::vector<StoreKey>& keys) {
  for (const auto& key : keys) {
    foundation::IsamDeleteKey(FileOf(key), key.keyNr, ref, key.text);
    foundation::isamStatus().reset();
  }
}

void DeleteStoreKeys(IsamRef ref, const InfoStoreRecord& r) {
  DeleteKeys(ref, BuildStoreKeys(r));
}

// Adds the keys; on a failure the ones added are taken out.
bool AddKeys(IsamRef ref, const std::vector<StoreKey>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    foundation::IsamAddKey(FileOf(keys[i]), keys[i].keyNr, ref, keys[i].text);
    if (foundation::IsamOK()) continue;
    foundation::IsamStatusKeeper keep;
    for (std::size_t j = 0; j < i; ++j) {
      foundation::isamStatus().reset();
      foundation::IsamDeleteKey(FileOf(keys[j]), keys[j].keyNr, ref, keys[j].text);
    }
    return false;
  }
  return true;
}

bool AddStoreKeys(IsamRef ref, const InfoStoreRecord& r) {
  return AddKeys(ref, BuildStoreKeys(r));
}

std::vector<StoreKey> SecondSetKeys(const InfoStoreRecord& r) {
  auto keys = BuildStoreKeys(r);
  std::erase_if(keys, [](const StoreKey& k) { return !k.second; });
  return keys;
}

// A change of both sets is published set by set, the second-key set first:
// a station that dies between the two leaves that set naming entries as
// they were not (a slot the store gave back, which the next entry filed
// takes). So before either set is published, the entries the change touched
// go into a note beside the store: each slot with its entry before and
// after. The next change of the sets (or the next open) that finds a note
// puts the second-key set right for every slot it names after the store,
// which its own journal keeps whole: the keys of both entries out, those of
// the entry now live in the slot in. The note goes once both sets are on
// disk.
struct NotedEntry {
  IsamRef ref = 0;
  std::optional<InfoStoreRecord> before, after;
};

constexpr std::string_view kNoteMark = "VOSNOTE1";
static_assert(sizeof(IsamRef) == 4);
constexpr std::size_t kNotedEntryBytes = 4 + 1 + 2 * sizeof(InfoStoreRecord);

std::string NotePath() {
  return foundation::IsamForceExtension(StoreSetName(), "VJN");
}

std::string EncodeNote(const std::vector<NotedEntry>& entries) {
  std::string bytes;
  const auto append = [&bytes](const void* p, std::size_t n) {
    bytes.append(static_cast<const char*>(p), n);
  };
  const auto count = static_cast<uint32_t>(entries.size());
  append(&count, sizeof count);
  for (const NotedEntry& e : entries) {
    const uint8_t present = (e.before ? 1 : 0) | (e.after ? 2 : 0);
    append(&e.ref, sizeof e.ref);
    append(&present, 1);
    for (const auto& r : {e.before, e.after}) {
      const InfoStoreRecord record = r.value_or(InfoStoreRecord{});
      append(&record, sizeof record);
    }
  }
  return bytes;
}

// False when the note's body names no whole list of slots.
bool DecodeNote(const std::string& bytes, std::vector<NotedEntry>& entries) {
  uint32_t count = 0;
  if (bytes.size() < sizeof count) return false;
  std::memcpy(&count, bytes.data(), sizeof count);
  const std::size_t rest = bytes.size() - sizeof count;
  if (rest / kNotedEntryBytes != count || rest % kNotedEntryBytes != 0) return false;
  for (const char* at = bytes.data() + sizeof count; count-- > 0; at += kNotedEntryBytes) {
    NotedEntry e;
    std::memcpy(&e.ref, at, 4);
    InfoStoreRecord before, after;
    std::memcpy(&before, at + 5, sizeof before);
    std::memcpy(&after, at + 5 + sizeof before, sizeof after);
    if (at[4] & 1) e.before = before;
    if (at[4] & 2) e.after = after;
    entries.push_back(e);
  }
  return true;
}

// The second-key set as the store has the noted slots now.
void PutSecondSetRight(const std::vector<NotedEntry>& entries) {
  foundation::IsamStatusKeeper keep;
  for (const NotedEntry& e : entries) {
    for (const auto& r : {e.before, e.after}) {
      if (r) DeleteKeys(e.ref, SecondSetKeys(*r));
    }
    foundation::isamStatus().reset();
    InfoStoreRecord now;
    if (ReadStoreEntry(e.ref, now)) AddKeys(e.ref, SecondSetKeys(now));
    foundation::isamStatus().reset();
  }
}

// One change of both sets under both write locks, "vos" first. A note that
// a dead station left is acted on first and taken over; the slots the change
// touches are noted, and the note is written before either set is
// published.
class StoreChange {
 public:
  StoreChange() {
    if (!foundation::IsamOK()) return;
    std::string body;
    const ChangeNoteRead note = ReadChangeNote(NotePath(), kNoteMark, body);
    // A note cut short was being written when its station died, before
    // either set was published: both have been rolled back since.
    left_ = note != ChangeNoteRead::Missing;
    if (note == ChangeNoteRead::Whole && DecodeNote(body, noted_)) PutSecondSetRight(noted_);
  }
  void note(IsamRef ref, const InfoStoreRecord* before, const InfoStoreRecord* after) {
    NotedEntry e;
    e.ref = ref;
    if (before) e.before = *before;
    if (after) e.after = *after;
    noted_.push_back(e);
  }
  // Publishes both sets while the note tells what they hold (unless it
  // cannot be written: then the change is published as it stands). The
  // status stays as the change left it, or tells why a change that went
  // well could not be written.
  ~StoreChange() { publish(); }
  // The same at once, for a change that went well: whether both sets took
  // it (the status says why not).
  [[nodiscard]] bool release() {
    publish();
    const bool index = index_.release();
    const bool entries = entries_.release();
    return index && entries && foundation::IsamOK();
  }
  StoreChange(const StoreChange&) = delete;
  StoreChange& operator=(const StoreChange&) = delete;

 private:
  void publish() {
    if (std::exchange(published_, true) || (noted_.empty() && !left_)) return;
    foundation::IsamStatusKeeper keep;
    const bool changeFailed = !foundation::IsamOK();
    foundation::isamStatus().reset();
    if (!noted_.empty() && !WriteChangeNote(NotePath(), kNoteMark, EncodeNote(noted_))) return;
    foundation::IsamFlushFile(storeFiles().index);
    if (foundation::IsamOK()) foundation::IsamFlushFile(storeFiles().entries);
    if (foundation::IsamOK()) {
      (void)plat::RemoveFile(NotePath());  // left, it is as a kill would leave it
    } else if (!changeFailed) {
      keep.release();
    }
  }

  bool published_ = false;
  IsamWriteLock entries_{storeFiles().entries};
  IsamWriteLock index_{storeFiles().index};
  std::vector<NotedEntry> noted_;
  bool left_ = false;  // a note was there
};

ReorganisationPlan StorePlan() {
  ReorganisationPlan plan;
  plan.setName = StoreSetName();
  plan.fileCaption = "VOS";
  plan.recordLength = kStoreRecordLength;
  plan.keyCount = 3;
  plan.keys = EntryKeys();
  plan.notice = "Achtung! Reorganisation darf nicht unterbrochen werden!";
  return plan;
}

bool MasterFilesOff() {
  return foundation::masterDataGlobals().masterFilesOff;
}

// Reads up to `length` bytes of a settings file; false when it is missing.
bool ReadSettingsFile(const ShortStr& path, std::size_t length, std::vector<uint8_t>& bytes) {
  auto file = plat::ReadWholeFile(path, static_cast<int64_t>(length) * 4);
  if (file.status == plat::WholeFile::Status::CannotOpen) return false;
  bytes = std::move(file.bytes);
  return true;
}

void CreateSettingsFile(const ShortStr& path, const std::vector<uint8_t>& bytes) {
  plat::File file;
  if (!file.create(path) || !file.writeAt(0, bytes.data(), bytes.size()) || !file.close()) {
    foundation::ShowIoError(file.dosError(), path);
  }
}

}  // namespace

StoreState& storeState() {
  static StoreState state;
  return state;
}

void ResetStoreState() {
  storeState() = StoreState{};
}

ShortStr StoreSetName() {
  return foundation::config().pathTable[foundation::kAddressDirectory] + "vos";
}

ShortStr StoreIndexSetName() {
  return foundation::config().pathTable[foundation::kAddressDirectory] + "VOS2";
}

namespace {

ShortStr KeyOfSet(const uint8_t* bytes, int keyNr, bool second) {
  for (const StoreKey& key : BuildStoreKeys(*reinterpret_cast<const InfoStoreRecord*>(bytes))) {
    if (key.second == second && key.keyNr == keyNr) return key.text;
  }
  return ShortStr();
}

}  // namespace

ShortStr StoreRecordKey(const uint8_t* bytes, int keyNr) {
  return KeyOfSet(bytes, keyNr, false);
}

ShortStr StoreIndexRecordKey(const uint8_t* bytes, int keyNr) {
  return KeyOfSet(bytes, keyNr, true);
}

void RegisterStoreLayout() {
  foundation::RegisterKnownLayout(StoreSetName(),
                                  {kStoreRecordLength, StorePlan().keyCount, StoreRecordKey, false});
  // The second-key set holds no records: its keys name those of the store,
  // as the note of a change left half published may not yet have put right.
  foundation::RegisterKnownLayout(
      StoreIndexSetName(), {kStoreRecordLength, 8, StoreIndexRecordKey, false, StoreSetName(), NotePath()});
}

bool OpenStoreFiles() {
  if (MasterFilesOff()) return false;
  RegisterStoreLayout();
  auto& files = storeFiles();
  if (!OpenMasterSet(files.entries, StorePlan(), ReorganizeStoreFiles)) return false;
  const foundation::IsamLayout indexLayout{kStoreRecordLength, IndexKeys()};
  foundation::IsamOpenFile(files.index, StoreIndexSetName(), &indexLayout);
  if (foundation::IsamError() == foundation::kIsamFileNotFound) {
    foundation::IsamCreateAndOpen(files.index, StoreIndexSetName(), kStoreRecordLength, 8, IndexKeys());
  } else if (foundation::IsamError() == foundation::kIsamDamaged) {
    foundation::IsamCloseFile(files.entries);
    if (ReorganizeStoreFiles()) return OpenStoreFiles();
    foundation::isamStatus().fail(foundation::kIsamDamaged);
  }
  if (foundation::IsamOK()) {
    // A change a station left half published is put right before anything
    // reads the sets.
    if (plat::FileExists(NotePath())) {
      const StoreChange settle;
    }
    return true;
  }
  files.index = nullptr;
  {
    foundation::IsamStatusKeeper keep;
    if (files.entries) foundation::IsamCloseFile(files.entries);
  }
  return Fail();
}

void CloseStoreFiles() {
  auto& files = storeFiles();
  if (files.entries) foundation::IsamCloseFile(files.entries);
  if (files.index) foundation::IsamCloseFile(files.index);
}

void UpgradeStoreRecord(InfoStoreRecord& r) {
  if (r.version != 1) return;
  r.resubmission = 0;
  r.resubmissionDate = r.date;
  r.fileName = "        ";
  SetChars(r.type, "");
  r.clerk = "";
  for (auto& c : r.criteria) SetChars(c, "");
  r.version = 2;
}

bool SameStoreEntry(const InfoStoreRecord& a, const InfoStoreRecord& b) {
  if (storeState().identifyByNumber && !TrimBlanks(a.number.str()).empty()) {
    return TrimBlanks(a.number.str()) == TrimBlanks(b.number.str()) &&
           TrimBlanks(a.designation.str()) == TrimBlanks(b.designation.str());
  }
  return a.customerKey == b.customerKey && a.commission == b.commission && a.date == b.date &&
         a.designation == b.designation && a.number == b.number && a.amount == b.amount &&
         a.subject == b.subject && a.fileName == b.fileName && a.clerk == b.clerk &&
         a.resubmissionDate == b.resubmissionDate && std::memcmp(a.type, b.type, sizeof a.type) == 0 &&
         std::memcmp(a.criteria, b.criteria, sizeof a.criteria) == 0;
}

bool SaveInfoStoreEntry(InfoStoreRecord record) {
  if (MasterFilesOff()) return false;
  record.fileName = TrimBlanks(record.fileName.str());
  if (record.customerKey.empty()) return false;
  if (!OpenStoreFiles()) return false;
  bool ok = false;
  {
    StoreChange change;
    auto* fb = storeFiles().entries;
    // The same entry of that date, if one is filed.
    std::optional<std::pair<IsamRef, InfoStoreRecord>> same;
    const ShortStr dateKey = foundation::WordToChars(record.date);
    IsamRef ref = 0;
    ShortStr key = dateKey;
    foundation::IsamSearchKey(fb, 2, ref, key);
    while (foundation::IsamOK() && key == dateKey) {
      InfoStoreRecord stored;
      foundation::IsamGetRecord(fb, ref, stored);
      if (foundation::IsamOK() && stored.chain == 0 && SameStoreEntry(record, stored)) {
        same.emplace(ref, stored);
        break;
      }
      foundation::IsamNextKey(fb, 2, ref, key);
    }
    foundation::isamStatus().reset();
    // The new entry goes in first; the old one is removed once it is.
    record.chain = 0;
    IsamRef added = 0;
    foundation::IsamAddRecord(fb, added, record);
    if (foundation::IsamOK()) change.note(added, nullptr, &record);
    if (foundation::IsamOK() && !AddStoreKeys(added, record)) RemoveAddedRecords(fb, {added});
    ok = foundation::IsamOK();
    if (ok && same) {
      change.note(same->first, &same->second, nullptr);
      DeleteStoreKeys(same->first, same->second);
      foundation::IsamDeleteRecord(fb, same->first);
      ok = foundation::IsamOK();
    }
  }
  ok = ok && foundation::IsamOK();
  {
    foundation::IsamStatusKeeper keep;
    CloseStoreFiles();
  }
  return ok || Fail();
}

bool ReadStoreEntry(IsamRef ref, InfoStoreRecord& record) {
  if (!storeFiles().entries) return false;
  foundation::IsamGetRecord(storeFiles().entries, ref, record);
  return foundation::IsamOK() && record.chain == 0;
}

bool DeleteStoreEntry(IsamRef ref) {
  auto* fb = storeFiles().entries;
  if (!fb || MasterFilesOff()) return false;
  StoreChange change;
  InfoStoreRecord r;
  foundation::IsamGetRecord(fb, ref, r);
  if (!foundation::IsamOK() || r.chain != 0) return Fail();
  change.note(ref, &r, nullptr);
  DeleteStoreKeys(ref, r);
  foundation::IsamDeleteRecord(fb, ref);
  return (foundation::IsamOK() && change.release()) || Fail();
}

bool RewriteStoreEntry(IsamRef ref, const InfoStoreRecord& changed) {
  auto* fb = storeFiles().entries;
  if (!fb || MasterFilesOff()) return false;
  StoreChange change;
  InfoStoreRecord old;
  foundation::IsamGetRecord(fb, ref, old);
  if (!foundation::IsamOK() || old.chain != 0) return Fail();
  change.note(ref, &old, &changed);
  foundation::IsamPutRecord(fb, ref, changed);
  if (!foundation::IsamOK()) return Fail();
  DeleteStoreKeys(ref, old);
  if (AddStoreKeys(ref, changed)) return change.release() || Fail();
  {
    foundation::IsamStatusKeeper keep;
    foundation::isamStatus().reset();
    foundation::IsamPutRecord(fb, ref, old);
    AddStoreKeys(ref, old);
  }
  return Fail();
}

bool DeleteStoreEntriesOfCustomer(const ShortStr& customerKey) {
  return RenameStoreEntries(customerKey, "", false);
}

bool RenameStoreEntries(const ShortStr& oldKey, const ShortStr& newKey, bool replace) {
  if (MasterFilesOff()) return true;
  if (!OpenStoreFiles()) return false;
  auto* fb = storeFiles().entries;
  const auto entriesOf = [fb](const ShortStr& customer) {
    std::vector<IsamRef> refs;
    const ShortStr wanted = TrimBlanks(customer);
    IsamRef ref = 0;
    ShortStr key = wanted;
    foundation::IsamSearchKey(fb, 1, ref, key);
    while (foundation::IsamOK() && TrimBlanks(key) == wanted) {
      refs.push_back(ref);
      foundation::IsamNextKey(fb, 1, ref, key);
    }
    foundation::isamStatus().reset();
    return refs;
  };
  {
    StoreChange change;
    const bool deleting = TrimBlanks(newKey).empty();
    if (!deleting) StartProgressInfo("VOST-Eintr\x84ge umbenennen ...", 1);
    std::vector<IsamRef> doomed = replace && !deleting ? entriesOf(newKey) : std::vector<IsamRef>{};
    if (deleting) doomed = entriesOf(oldKey);
    long count = 0;
    for (IsamRef ref : doomed) {
      InfoStoreRecord r;
      foundation::IsamGetRecord(fb, ref, r);
      if (!foundation::IsamOK()) break;
      change.note(ref, &r, nullptr);
      DeleteStoreKeys(ref, r);
      foundation::IsamDeleteRecord(fb, ref);
    }
    for (IsamRef ref : deleting ? std::vector<IsamRef>{} : entriesOf(oldKey)) {
      InfoStoreRecord r;
      foundation::IsamGetRecord(fb, ref, r);
      if (!foundation::IsamOK()) break;
      InfoStoreRecord moved = r;
      moved.customerKey = newKey;
      change.note(ref, &r, &moved);
      DeleteStoreKeys(ref, r);
      foundation::IsamPutRecord(fb, ref, moved);
      if (!foundation::IsamOK() || !AddStoreKeys(ref, moved)) break;
      StepProgressInfo(++count);
    }
    if (!deleting) EndProgressInfo();
  }
  const bool ok = foundation::IsamOK();
  {
    foundation::IsamStatusKeeper keep;
    CloseStoreFiles();
  }
  foundation::CheckIsamError();
  return ok;
}

std::vector<StoreHit> CollectStoreHits(const ShortStr& customerKey, char filter, bool showProgress) {
  std::vector<StoreHit> hits;
  auto* fb = storeFiles().entries;
  if (!fb || MasterFilesOff()) return hits;
  const ShortStr wanted = TrimBlanks(customerKey);
  if (showProgress) {
    // The window keeps its own caption; its one line tells what goes on.
    StartProgressInfo("Fortschrittsanzeige", 10);
    ShowProgressText("Suchen ...");
  }
  foundation::IsamReadLockFile(fb);
  IsamRef ref = 0;
  ShortStr key = wanted;
  foundation::IsamSearchKey(fb, 1, ref, key);
  while (foundation::IsamOK() && TrimBlanks(key) == wanted && hits.size() < kStoreHitLimit) {
    InfoStoreRecord r;
    foundation::IsamGetRecord(fb, ref, r);
    if (!foundation::IsamOK()) break;
    if (filter == ' ' || (!r.designation.empty() && r.designation.view()[0] == filter)) {
      hits.push_back({ref, r.date});
      // The window shows every 10th of these counts.
      if (showProgress) StepProgressInfo(static_cast<long>(hits.size()));
    }
    foundation::IsamNextKey(fb, 1, ref, key);
  }
  foundation::IsamUnlockFile(fb);
  // A damaged entry is told, never taken for the end of the entries.
  if (foundation::IsamError() == foundation::kIsamDamaged) {
    if (showProgress) EndProgressInfo();
    foundation::CheckIsamError();
  }
  foundation::isamStatus().reset();
  if (showProgress) ShowProgressText("Sortieren");
  std::stable_sort(hits.begin(), hits.end(),
                   [](const StoreHit& a, const StoreHit& b) { return a.date < b.date; });
  if (showProgress) EndProgressInfo();
  return hits;
}

ShortStr StoreListLine(IsamRef ref) {
  InfoStoreRecord r;
  foundation::IsamGetRecord(storeFiles().entries, ref, r);
  if (!foundation::IsamOK()) return "Isamfehler " + foundation::IntToShortStr(foundation::IsamError());
  UpgradeStoreRecord(r);
  return foundation::FitToLength(r.designation.str(), 12) + " " + foundation::FitToLength(r.number.str(), 8) +
         " " + foundation::DateToMaskStr("dd.mm.yyyy", r.date) + " " +
         foundation::FitToLength(r.subject.str(), 34) + " " + foundation::RealToStr(r.amount.value(), 9, 2);
}

void LoadStoreSettings() {
  auto& s = storeState();
  const ShortStr termsPath = foundation::config().pathTable[foundation::kSystemDirectory] + "suchbeg.vos";
  std::vector<uint8_t> bytes;
  for (auto& criterion : s.searchTerms) criterion.fill(StoreSearchTerm{});
  if (ReadSettingsFile(termsPath, 250 * kTermRecord, bytes)) {
    // A short file gives what it holds; the rest stays empty.
    bytes.resize(std::max<std::size_t>(bytes.size(), 250 * kTermRecord), 0);
    for (std::size_t i = 0; i < 250; ++i) {
      ShortString<2> code;
      ShortString<40> text;
      std::memcpy(&code, bytes.data() + i * kTermRecord, sizeof code);
      std::memcpy(&text, bytes.data() + i * kTermRecord + sizeof code, sizeof text);
      s.searchTerms[i / kStoreTermEntries][i % kStoreTermEntries] = {code.str(), text.str()};
    }
  } else {
    CreateSettingsFile(termsPath, std::vector<uint8_t>(250 * kTermRecord, 0));
  }
  const ShortStr parameterPath =
      foundation::config().pathTable[foundation::kAddressDirectory] + "vostpar.dat";
  if (ReadSettingsFile(parameterPath, kParameterRecord, bytes)) {
    bytes.resize(std::max<std::size_t>(bytes.size(), 4 * 16), 0);
    for (std::size_t c = 0; c < 4; ++c) {
      ShortString<15> caption;
      std::memcpy(&caption, bytes.data() + c * 16, sizeof caption);
      s.criterionCaptions[c] = caption.str();
    }
  } else {
    std::vector<uint8_t> record(kParameterRecord, 0);
    for (int c = 0; c < 4; ++c) {
      s.criterionCaptions[c] = "Suchkriterium " + foundation::IntToShortStr(c + 1);
      const ShortString<15> caption(s.criterionCaptions[c]);
      std::memcpy(record.data() + c * 16, &caption, sizeof caption);
    }
    CreateSettingsFile(parameterPath, record);
  }
}

ShortStr LookUpSearchTermText(int criterion, const ShortStr& code) {
  if (code.empty() || criterion < 1 || criterion > 5) return ShortStr();
  for (const auto& term : storeState().searchTerms[criterion - 1]) {
    if (term.code == code) return term.text;
  }
  return ShortStr();
}

bool ReorganizeStoreFiles() {
  return RunReorganisation(StorePlan(), [](ReorganisationSource& source, IsamFileBlock* fb) {
    auto& files = storeFiles();
    files.entries = fb;
    foundation::IsamCreateAndOpen(files.index, StoreIndexSetName(), kStoreRecordLength, 8, IndexKeys());
    if (!foundation::IsamOK()) return false;
    bool ok = true;
    {
      IsamWriteLock lock(files.index);
      for (int32_t i = 1; ok && i <= source.count(); ++i) {
        StepProgressInfo(i);
        InfoStoreRecord r;
        if (!source.read(i, &r)) {
          ok = false;
          break;
        }
        if (r.chain != 0) continue;
        UpgradeStoreRecord(r);
        IsamRef ref = 0;
        foundation::IsamAddRecord(fb, ref, r);
        ok = foundation::IsamOK() && AddStoreKeys(ref, r);
      }
    }
    ok = ok && foundation::IsamOK();
    // The second-key set is new, built from the entries: a note a dead
    // station left names slots of the old store.
    if (ok) (void)plat::RemoveFile(NotePath());  // left, it is as a kill would leave it
    foundation::IsamStatusKeeper keep;
    foundation::IsamCloseFile(files.index);
    files.entries = nullptr;
    return ok;
  });
}

}  // namespace masterdata
