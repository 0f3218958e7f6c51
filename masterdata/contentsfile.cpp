/*
 * Keeps the directory entries that group services and articles: stores and looks them up by key,
 * formats their list lines and rebuilds the set. Reads and writes pass through the one record in
 * contentsState(), so a caller fills or reads that record around each call, and the next call may
 * overwrite it. Single writes and the rebuild both end in StoreEntry, which derives the stored
 * number from the key. The set must be open before entries are reached.
 */
#include "masterdata/contentsfile.h"

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "masterdata/browserstate.h"
#include "masterdata/masterlock.h"
#include "masterdata/masterreorg.h"
#include "masterdata/masterseams.h"
#include "masterdata/servicefile.h"

namespace masterdata {

using foundation::IsamFileBlock;
using foundation::MasterFile;
using foundation::ShortStr;

namespace {

// A reference to the slot in the shared table, so opening can fill it in place; null there means
// the set is not open.
IsamFileBlock*& ContentsBlock() {
  return foundation::masterDataGlobals()[MasterFile::Contents].fileBlock;
}

bool Off() {
  return foundation::masterDataGlobals().masterFilesOff;
}

// The record holds the beginning of its key, the whole of a shorter one.
constexpr std::size_t kHeldKeyChars = sizeof(ContentsRecord::number.chars);

// Example: a held "ABC" must be the entire key, while a held "ABCDEFGH" fills all 8 characters and
// can only vouch for the start of a key such as "ABCDEFGHIJ". Only key 1 exists here.
foundation::IsamRecordKey CheckedKeyOf(const uint8_t* bytes, int keyNr) {
  if (keyNr != 1) return foundation::IsamRecordKey::Unknown();
  const ShortStr held = reinterpret_cast<const ContentsRecord*>(bytes)->number.str();
  if (held.size() < kHeldKeyChars) return held;
  return foundation::IsamRecordKey::StartingWith(held);
}

// Puts the current record under the key in the open file.
bool StoreEntry(IsamFileBlock* fb, const ShortStr& key) {
  auto& s = contentsState();
  s.key = TrimmedKey(key, 18);
  // Zero marks the record as in use; the reorganisation skips records with any other value.
  s.record.chain = 0;
  s.record.number = s.key.substr(0, kHeldKeyChars);
  IsamRef ref = 0;
  foundation::IsamFindKey(fb, 1, ref, s.key);
  // A known key has its record overwritten in place and the key tree stays as it is, so storing
  // twice adds no second entry.
  if (foundation::IsamOK()) {
    foundation::IsamPutRecord(fb, ref, s.record);
  } else if (foundation::IsamError() == foundation::kIsamKeyNotFound) {
    foundation::IsamAddRecord(fb, ref, s.record);
    if (foundation::IsamOK()) foundation::IsamAddKey(fb, 1, ref, s.key);
    // A record whose key could not be added would be unreachable by key, so it is taken out again.
    if (!foundation::IsamOK()) RemoveAddedRecords(fb, {ref});
  }
  return foundation::IsamOK();
}

ReorganisationPlan ContentsPlan() {
  ReorganisationPlan plan;
  plan.setName = ContentsSetName();
  plan.fileCaption = "Inhalt";
  plan.recordLength = kContentsRecordLength;
  plan.keyCount = 1;
  plan.keys = foundation::MasterFileLayoutOf(MasterFile::Contents).keys;
  return plan;
}

}  // namespace

ContentsState& contentsState() {
  static ContentsState state;
  return state;
}

void ResetContentsState() {
  // This also forgets topKey and topRow, so the next walk starts at the top of the list.
  contentsState() = ContentsState{};
}

ShortStr ContentsSetName() {
  return foundation::config().pathTable[foundation::kMasterDataDirectory] + "inhalt";
}

void RegisterContentsLayout() {
  foundation::RegisterKnownLayout(ContentsSetName(),
                                  {kContentsRecordLength, ContentsPlan().keyCount, CheckedKeyOf, false});
}

bool OpenContentsFile() {
  if (Off()) return false;
  RegisterContentsLayout();
  return OpenMasterSet(ContentsBlock(), ContentsPlan(), ReorganiseContentsFile);
}

void CloseContentsFile() {
  if (Off() || !ContentsBlock()) return;
  foundation::IsamCloseFile(ContentsBlock());
  foundation::CheckIsamError();
}

void ClearContentsRecord() {
  contentsState().record = ContentsRecord{};
}

void ReadContentsEntry(const ShortStr& key) {
  if (Off() || !ContentsBlock()) return;
  IsamRef ref = 0;
  foundation::IsamFindKey(ContentsBlock(), 1, ref, key.substr(0, 18));
  // A failed lookup raises no error but leaves a blank record, whose type is kContentsServices
  // with an empty range. Callers that must tell the difference ask FindContentsEntry first.
  if (!foundation::IsamOK()) return ClearContentsRecord();
  foundation::IsamGetRecord(ContentsBlock(), ref, contentsState().record);
  foundation::CheckIsamError();
}

bool WriteContentsEntry(const ShortStr& key) {
  IsamFileBlock* fb = ContentsBlock();
  if (Off() || !fb) return false;
  IsamWriteLock lock(fb);
  // The write counts only once the lock is released without error as well.
  if (StoreEntry(fb, key) && lock.release()) return true;
  foundation::CheckIsamError();
  return false;
}

bool WriteContentsEntryOf(const ShortStr& key, uint16_t type, const ShortStr& title, const ShortStr& fromKey,
                          const ShortStr& toKey) {
  // Starting blank keeps the previous entry's link out of the new one; StoreEntry sets number and
  // chain.
  ClearContentsRecord();
  auto& r = contentsState().record;
  r.type = type;
  r.title = title;
  r.fromKey = fromKey;
  r.toKey = toKey;
  return WriteContentsEntry(key);
}

bool FindContentsEntry(const ShortStr& key) {
  if (Off() || !ContentsBlock()) return false;
  IsamRef ref = 0;
  foundation::IsamFindKey(ContentsBlock(), 1, ref, key.substr(0, 18));
  return foundation::IsamOK();
}

ShortStr FormatContentsListLine(IsamRef ref) {
  // A local record, so drawing a list leaves the shared entry untouched.
  ContentsRecord r;
  foundation::IsamGetRecord(ContentsBlock(), ref, r);
  if (!foundation::IsamOK()) return ShortStr();
  return foundation::FitToLength(r.number.str(), 8) + " " + foundation::FitToLength(r.title.str(), 32) +
         foundation::PadLeftBlanks(r.fromKey.str(), 18) + foundation::PadLeftBlanks(r.toKey.str(), 18);
}

ShortStr FormatServiceListLine(IsamRef ref) {
  auto& record = serviceState().record;
  foundation::IsamGetRecord(ServiceFileBlock(), ref, record);
  if (!foundation::IsamOK()) return ShortStr();
  if (!browserGlobals().displayToggle) return ServiceTextOnlyLine(record);
  const ShortStr text = CharsOf(record.shortText);
  const ShortStr head =
      contentsState().serviceSearchKeyColumn ? record.searchKey.str() : record.header.key.str();
  // The columns add up to 20 + 47 + 10 = 77 characters.
  return foundation::PadRightBlanks(head, 20) + foundation::FitToLength(text, 47) +
         foundation::RealToStr(record.price.value(), 10, 2);
}

bool ReorganiseContentsFile() {
  return RunReorganisation(ContentsPlan(), [](ReorganisationSource& source, IsamFileBlock* fb) {
    for (int32_t i = 1; i <= source.count(); ++i) {
      StepProgressInfo(i);
      // Read into the shared record because StoreEntry writes from there; afterwards it holds the
      // last record read.
      if (!source.read(i, &contentsState().record)) return false;
      auto& r = contentsState().record;
      if (r.chain != 0) continue;
      // Length bytes come straight from the old file, so they are bounded before the strings are
      // used.
      ClampLength(r.number);
      ClampLength(r.title);
      ClampLength(r.fromKey);
      ClampLength(r.toKey);
      if (!StoreEntry(fb, r.number.str())) return false;
    }
    return true;
  });
}

}  // namespace masterdata
