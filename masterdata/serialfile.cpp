/*
 * Keeps a customer's articles and services as one record per line in an indexed file, and edits
 * them through a table in memory. Loading walks the index over the padded customer key, fills the
 * shared tables and remembers the reference and key of the records it read; saving compacts the
 * lines and swaps those remembered records for new ones under a write lock. Booking, price lookup,
 * deletion and moving bypass the tables and work on the file with the same prefix walk. The file
 * must be open before these calls do anything, except for the move, which opens and closes it
 * itself.
 */
#include "masterdata/serialfile.h"

#include <algorithm>
#include <cstring>

#include "foundation/helpers.h"
#include "foundation/isamrebuild.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/masterlock.h"
#include "masterdata/masterreorg.h"
#include "masterdata/masterseams.h"
#include "masterdata/servicefile.h"
#include "platform/io/application_hooks.h"
#include "platform/io/messagebox.h"
#include "platform/io/paths.h"

namespace masterdata {

using foundation::DayNumber;
using foundation::IsamFileBlock;
using foundation::Real48;
using foundation::ShortStr;
using foundation::TrimBlanks;

namespace {

// Customer key and date key together, 18 + 2 = 20 characters: the part shared by a customer's
// lines of one day, and the offset at which the line key starts.
constexpr int kPrefixWidth = kSerialCustomerKeyWidth + 2;

struct SerialFileGlobals {
  IsamFileBlock* fb = nullptr;
};
SerialFileGlobals& serialFile() {
  static SerialFileGlobals globals;
  return globals;
}

// Key 1 is 22 characters long: 18 for the customer, 2 for the date and 2 for the line. The
// record's key field and SerialRecordKey rely on the same width.
foundation::IsamKeyTable SerialKeys() {
  foundation::IsamKeyTable keys{};
  keys[0] = {22, 0};
  keys[1] = {19, 1};
  keys[2] = {10, 0};
  return keys;
}

// The constant false lets a caller report the pending engine error and leave in one statement.
bool Fail() {
  foundation::CheckIsamError();
  return false;
}

// Reverses SerialLineKey: the bytes 1 and 2 give 1 * 256 + 2 = 258. The casts to uint8_t keep a
// byte from 128 up from turning negative before the shift. A key too short to hold a line key
// gives 0, which cannot raise the maximum in NextLineKey.
uint16_t LineKeyOf(const ShortStr& key) {
  if (key.size() < kPrefixWidth + 2) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(key[kPrefixWidth]) << 8 |
                               static_cast<uint8_t>(key[kPrefixWidth + 1]));
}

// Reads the two bytes after the customer key as the short day number, without kDayCountBase; the
// caller adds that for the table's dates.
DayNumber DateOf(const ShortStr& key) {
  if (key.size() < kPrefixWidth) return 0;
  return static_cast<DayNumber>(static_cast<uint8_t>(key[kSerialCustomerKeyWidth]) << 8 |
                                static_cast<uint8_t>(key[kSerialCustomerKeyWidth + 1]));
}

// Every key of key 1 that begins with the prefix, in order, with its record.
// A damaged entry ends the walk with the status 10010 kept, for the caller
// to tell; the walk's end leaves the status clear.
template <typename Visit>
void ForEachKey(IsamFileBlock* fb, const ShortStr& prefix, Visit visit) {
  IsamRef ref = 0;
  ShortStr key = prefix;
  foundation::IsamSearchKey(fb, 1, ref, key);
  // The search may land on a key behind the prefix when the customer has no lines, so the first
  // key is compared like the later ones.
  while (foundation::IsamOK() && key.compare(0, prefix.size(), prefix) == 0) {
    // A visitor that returns false leaves the walk here, past the status reset below, so a read
    // error it met is still there for the caller.
    if (!visit(ref, key)) return;
    foundation::IsamNextKey(fb, 1, ref, key);
  }
  // Running off the end of the index leaves a failure status that is no error here; left standing,
  // it would make the caller's next IsamOK test fail.
  if (foundation::IsamError() != foundation::kIsamDamaged) foundation::isamStatus().reset();
}

// The next free line key of that customer and date: one above the highest.
uint16_t NextLineKey(IsamFileBlock* fb, const ShortStr& prefix) {
  // Starting from 0 gives the first line of a day the key 1. Gaps are not refilled: with 1, 2 and
  // 5 in the file the result is 6.
  uint16_t last = 0;
  ForEachKey(fb, prefix, [&last](IsamRef, const ShortStr& key) {
    last = std::max(last, LineKeyOf(key));
    return true;
  });
  return static_cast<uint16_t>(last + 1);
}

// Adds the record under the wanted key, or under the next free line key of
// its date when another record holds it; the reference, 0 on failure.
IsamRef AddUnderFreeKey(IsamFileBlock* fb, CustomerSerialRecord& record, const ShortStr& wanted) {
  ShortStr key = wanted;
  IsamRef holder = 0;
  foundation::IsamFindKey(fb, 1, holder, key);
  const bool taken = foundation::IsamOK();
  // Not finding the key is the normal case, and its status must not be taken for a failure of the
  // insertion below.
  foundation::isamStatus().reset();
  if (taken)
    key = wanted.substr(0, kPrefixWidth) + SerialLineKey(NextLineKey(fb, wanted.substr(0, kPrefixWidth)));
  // A chain of 0 marks a live record; the copy for the rebuild and the save both pass over records
  // with another value.
  record.chain = 0;
  // The key finally used is written into the caller's record, where the save reads it back to
  // remember what it added.
  record.key = key;
  IsamRef ref = 0;
  foundation::IsamAddRecord(fb, ref, record);
  if (!foundation::IsamOK()) return 0;
  // The index key is taken from the record's bytes by the function the rebuild uses too, so a
  // rebuilt index holds the same keys.
  foundation::IsamAddKey(fb, 1, ref, SerialRecordKey(reinterpret_cast<const uint8_t*>(&record), 1));
  if (foundation::IsamOK()) return ref;
  // A record without its key could not be found by customer, so it is taken out again. The keeper
  // is set up before the status is cleared, to hold on to the error of the failed key while the
  // deletion runs.
  foundation::IsamStatusKeeper keep;
  foundation::isamStatus().reset();
  foundation::IsamDeleteRecord(fb, ref);
  return 0;
}

// The rebuild's keys, each shown as it goes.
ShortStr SerialKeyOf(const uint8_t* bytes, int keyNr) {
  const ShortStr key = SerialRecordKey(bytes, keyNr);
  if (keyNr == 1) ShowProgressText("Aktueller Schl\x81ssel: " + TrimBlanks(key));
  return key;
}

// Only key 1 can be worked out from a record. The others are declared unknown instead of empty, so
// that the check has nothing to compare them with.
foundation::IsamRecordKey CheckedKeyOf(const uint8_t* bytes, int keyNr) {
  if (keyNr != 1) return foundation::IsamRecordKey::Unknown();
  return SerialRecordKey(bytes, keyNr);
}

// The one description of the set's layout, used for opening, for registering and for the rebuild.
// A change to the keys or the record length has to go through here.
ReorganisationPlan SerialPlan() {
  ReorganisationPlan plan;
  plan.setName = CustomerSerialSetName();
  plan.recordLength = kSerialRecordLength;
  plan.keyCount = 3;
  plan.keys = SerialKeys();
  plan.progressCaption = "ausgabefenster";
  plan.progressStep = 1;
  plan.confirm = [] {
    return plat::MessageBox::showOem(nullptr, "Die Serien-Datenbank ist defekt! Reorganisieren?", " ",
                                     plat::MessageType::None,
                                     plat::MessageButtons::OkCancel) == plat::ModalResult::Ok;
  };
  // The record pass adds no keys, so RebuildSerialFile has to run the index pass after it.
  plan.indexFollows = true;
  return plan;
}

// The live records of the backup, in order, into the new set; their keys
// come in the index pass.
bool CopySerialRecords(ReorganisationSource& source, IsamFileBlock* fb) {
  CustomerSerialRecord record;
  // References count from 1 up to and including the count. A record that cannot be read or added
  // stops the copy with false, whereas a record with a chain value is merely skipped.
  for (int32_t i = 1; i <= source.count(); ++i) {
    StepProgressInfo(i);
    if (!source.read(i, &record)) return false;
    if (record.chain != 0) continue;
    IsamRef ref = 0;
    foundation::IsamAddRecord(fb, ref, record);
    if (!foundation::IsamOK()) return false;
  }
  return true;
}

// Rebuilds the set after the user agreed: the records are carried over as
// every master file's are, so a damaged backup or a cut data file beside it
// is handled alike, then the index is built with the key log on. One claim
// over both passes: no station sees the set between them.
bool RebuildSerialFile() {
  const ReorganisationPlan plan = SerialPlan();
  // The rebuild's switch for empty keys is off for the run: keys 2 and 3
  // stay empty and out of the index.
  struct EmptyKeysOff {
    // The member is initialised before the constructor body runs, so it holds the setting from
    // before the switch. The destructor puts it back on each way out, the early returns included.
    bool saved = foundation::rebuildState().addEmptyKeys;
    EmptyKeysOff() { foundation::rebuildState().addEmptyKeys = false; }
    ~EmptyKeysOff() { foundation::rebuildState().addEmptyKeys = saved; }
  } emptyKeysOff;
  foundation::IsamExclusiveClaim claim;
  // Where another station has the set open, the run itself refuses.
  if (!claim.acquire(plan.setName)) foundation::isamStatus().reset();
  if (!RunReorganisation(plan, CopySerialRecords)) return false;
  StartProgressInfo(plan.progressCaption, plan.progressStep);
  foundation::RebuildIndex(plan.setName, plan.keyCount, plan.keys, false, SerialKeyOf);
  EndProgressInfo();
  if (foundation::IsamOK()) return true;
  // The data file holds every record; the set stays marked, and the next
  // open builds it again.
  const auto code = foundation::IsamError();
  foundation::ShowNotice(
      "Die Serien-Datenbank konnte nicht reorganisiert werden: " + foundation::IsamErrorText(code) + " (" +
      foundation::IntToShortStr(code) + "), die Datei " + foundation::IsamSetFileNames(plan.setName).data +
      " bleibt erhalten.");
  foundation::CheckIsamError();
  return false;
}

// Joins the line and the note of the same index into one record. Chain and key keep their
// defaults, since AddUnderFreeKey decides them.
CustomerSerialRecord RecordOfLine(int i) {
  const auto& t = customerSerialTables();
  const auto& line = t.lines[i];
  CustomerSerialRecord r;
  r.number = line.number;
  r.text = line.text;
  r.quantity = line.quantity;
  r.price = line.price;
  r.serialNumber = line.serialNumber;
  r.kind = line.kind;
  r.note = t.notes[i].note;
  r.invoiceNumber = t.notes[i].invoiceNumber;
  return r;
}

}  // namespace

CustomerSerialTables& customerSerialTables() {
  static CustomerSerialTables tables;
  return tables;
}

// Blank lines come from NewSerialLine and so carry today's date. With the loaded list cleared as
// well, a save that follows would replace no records.
void ResetCustomerSerialTables() {
  auto& t = customerSerialTables();
  t.customerKey.clear();
  for (auto& line : t.lines) line = NewSerialLine();
  for (auto& note : t.notes) note = CustomerSerialNote{};
  t.loaded.clear();
}

ShortStr SerialDateKey(DayNumber day) {
  return foundation::WordToChars(day);
}

ShortStr SerialLineKey(uint16_t line) {
  return foundation::WordToChars(line);
}

// Trimming comes first, so a key that is already padded gives the same result. "meier10" gets 11
// blanks after its 7 characters; a longer key is cut at 18. Without the fixed width, the prefix of
// one customer could match the keys of another whose key begins alike.
ShortStr PaddedCustomerKey(const ShortStr& key) {
  return foundation::PadRightBlanks(TrimBlanks(key).substr(0, kSerialCustomerKeyWidth),
                                    kSerialCustomerKeyWidth);
}

ShortStr SerialRecordKey(const uint8_t* bytes, int keyNr) {
  if (keyNr != 1) return ShortStr();
  ShortString<22> key;
  // Copies the length byte and the 22 characters, 23 bytes from offset 4, into a local string,
  // since the source is a bare byte buffer. Keys other than 1 come back empty.
  std::memcpy(&key, bytes + offsetof(CustomerSerialRecord, key), sizeof key);
  return key.str();
}

void RegisterSerialLayout() {
  foundation::RegisterKnownLayout(CustomerSerialSetName(),
                                  {kSerialRecordLength, SerialPlan().keyCount, CheckedKeyOf, false});
}

ShortStr CustomerSerialSetName() {
  return foundation::config().pathTable[foundation::kSystemDirectory] + "serien/SERIEN";
}

IsamFileBlock* CustomerSerialFileBlock() {
  return serialFile().fb;
}

// The layout is registered before the open, because opening may need it to check the set.
// RebuildSerialFile goes along for the case that the set turns out damaged. With the master files
// switched off nothing is opened and the result is false.
bool OpenCustomerSerialFile() {
  if (foundation::masterDataGlobals().masterFilesOff) return false;
  const ShortStr directory = foundation::config().pathTable[foundation::kSystemDirectory] + "serien";
  // The open below tells a missing folder.
  if (!plat::DirectoryExists(directory)) (void)plat::CreateDirectories(directory);
  RegisterSerialLayout();
  return OpenMasterSet(serialFile().fb, SerialPlan(), RebuildSerialFile);
}

void CloseCustomerSerialFile() {
  if (foundation::masterDataGlobals().masterFilesOff || !serialFile().fb) return;
  foundation::IsamCloseFile(serialFile().fb);
  foundation::CheckIsamError();
}

// The tables are emptied even if the open fails, so no lines of an earlier customer remain in
// them.
bool OpenCustomerSerialTables() {
  ResetCustomerSerialTables();
  return OpenCustomerSerialFile();
}

void CloseCustomerSerialTables() {
  CloseCustomerSerialFile();
  ResetCustomerSerialTables();
}

// The table counts days from 1600, the file stores the short day number: kDayCountBase is added
// here and when loading, and taken off when saving.
CustomerSerialLine NewSerialLine() {
  CustomerSerialLine line;
  line.date = foundation::GetToday() + foundation::kDayCountBase;
  return line;
}

// Date and kind do not count, because a fresh line already has today's date and the kind 'M'.
// Notes are kept outside the line and do not count either.
bool SerialLineEmpty(const CustomerSerialLine& line) {
  return TrimBlanks(line.number).empty() && TrimBlanks(line.text).empty() &&
         TrimBlanks(line.serialNumber).empty() && line.quantity.isZero() && line.price.isZero();
}

// Replaces the tables and, as a side effect, the current address record, so a caller that still
// needs the address must save it first. A blank key leaves empty tables under a key of 18 blanks,
// which SaveCustomerSerialLines refuses.
void LoadCustomerSerialLines(const ShortStr& customerKey) {
  ResetCustomerSerialTables();
  ClearAddressRecord();
  auto& t = customerSerialTables();
  const ShortStr key = TrimBlanks(customerKey);
  t.customerKey = PaddedCustomerKey(key);
  if (key.empty()) return;
  if (AddressFileBlock()) FindAddressByKey(key);
  IsamFileBlock* fb = serialFile().fb;
  if (foundation::masterDataGlobals().masterFilesOff || !fb) return;
  foundation::IsamReadLockFile(fb);
  int n = 0;
  ForEachKey(fb, t.customerKey, [&](IsamRef ref, const ShortStr& found) {
    // Lines beyond the 500th stay out of the loaded list too, so a save leaves their records in
    // the file.
    if (n >= kSerialLines) return false;
    CustomerSerialRecord r;
    foundation::IsamGetRecord(fb, ref, r);
    if (!foundation::IsamOK()) return false;
    auto& line = t.lines[n];
    line.number = r.number.str();
    line.text = r.text.str();
    line.quantity = r.quantity;
    line.price = r.price;
    line.serialNumber = r.serialNumber.str();
    line.kind = r.kind;
    // The date is stored nowhere but in the key, so it is taken from there.
    line.date = DateOf(found) + foundation::kDayCountBase;
    t.notes[n] = {r.note.str(), r.invoiceNumber.str()};
    t.loaded.push_back({ref, found});
    ++n;
    return true;
  });
  // The lock is released before the error is told, since telling it can raise an exception.
  foundation::IsamUnlockFile(fb);
  // A damaged entry is told, never shown as the end of the lines.
  if (foundation::IsamError() == foundation::kIsamDamaged) foundation::CheckIsamError();
}

// Moves the filled lines up in their order and returns how many there are. With rows 0 and 2
// filled and row 1 empty, row 2 goes to index 1, index 2 becomes blank and the result is 2.
int CompactCustomerSerialLines() {
  auto& t = customerSerialTables();
  int kept = 0;
  for (int i = 0; i < kSerialLines; ++i) {
    if (SerialLineEmpty(t.lines[i])) continue;
    // Without this test a line already in place would be copied onto itself and then blanked.
    if (i != kept) {
      t.lines[kept] = t.lines[i];
      t.notes[kept] = t.notes[i];
      t.lines[i] = NewSerialLine();
      t.notes[i] = CustomerSerialNote{};
    }
    ++kept;
  }
  // A line that counts as empty may still hold an old kind, date or note, so the rest is renewed
  // as well.
  for (int i = kept; i < kSerialLines; ++i) {
    t.lines[i] = NewSerialLine();
    t.notes[i] = CustomerSerialNote{};
  }
  return kept;
}

// Works in three steps: take the loaded records out of the index, add the new ones, then delete
// the old records. Since the old records stay in the file until the new ones are complete, a
// failure before that can be undone by giving them back their keys.
bool SaveCustomerSerialLines() {
  auto& t = customerSerialTables();
  IsamFileBlock* fb = serialFile().fb;
  if (TrimBlanks(t.customerKey).empty() || !fb || foundation::masterDataGlobals().masterFilesOff)
    return false;
  const int count = CompactCustomerSerialLines();
  IsamWriteLock lock(fb);
  // The loaded records give up their keys first, so their lines can take
  // them again; a record another station changed meanwhile is left alone.
  std::vector<CustomerSerialTables::Loaded> replaced;
  for (const auto& loaded : t.loaded) {
    CustomerSerialRecord r;
    foundation::IsamGetRecord(fb, loaded.ref, r);
    // A reference may meanwhile be deleted or hold another line. The record is ours only if it is
    // live and still has the key seen when loading.
    if (!foundation::IsamOK() || r.chain != 0 || r.key.str() != loaded.key) {
      foundation::isamStatus().reset();
      continue;
    }
    foundation::IsamDeleteKey(fb, 1, loaded.ref, loaded.key);
    // The failed status stays set, so the loop that adds lines is skipped and the undo below runs.
    if (!foundation::IsamOK()) break;
    replaced.push_back(loaded);
  }
  std::vector<IsamRef> added;
  std::vector<ShortStr> addedKeys;
  for (int i = 0; i < count && foundation::IsamOK(); ++i) {
    CustomerSerialRecord r = RecordOfLine(i);
    const auto day = static_cast<DayNumber>(t.lines[i].date - foundation::kDayCountBase);
    // The row decides the line key, the third row asking for 3. Where a record booked meanwhile
    // holds that key, the line moves to the next free one of its date.
    const IsamRef ref = AddUnderFreeKey(
        fb, r, t.customerKey + SerialDateKey(day) + SerialLineKey(static_cast<uint16_t>(i + 1)));
    if (ref == 0) break;
    added.push_back(ref);
    addedKeys.push_back(r.key.str());
  }
  if (!foundation::IsamOK()) {
    foundation::IsamStatusKeeper keep;
    // The new keys go first: a new line may have taken the very key that an old record needs back.
    for (std::size_t i = 0; i < added.size(); ++i) {
      foundation::isamStatus().reset();
      foundation::IsamDeleteKey(fb, 1, added[i], addedKeys[i]);
    }
    RemoveAddedRecords(fb, added);
    for (const auto& loaded : replaced) {
      foundation::isamStatus().reset();
      foundation::IsamAddKey(fb, 1, loaded.ref, loaded.key);
    }
    return Fail();
  }
  for (const auto& loaded : replaced) {
    foundation::IsamDeleteRecord(fb, loaded.ref);
    if (!foundation::IsamOK()) return Fail();
  }
  // Rolled back, the change leaves the lines loaded as they were.
  if (!lock.release()) return Fail();
  // From here on the list names the records just written, so a second save replaces these.
  t.loaded.clear();
  for (std::size_t i = 0; i < added.size(); ++i) t.loaded.push_back({added[i], addedKeys[i]});
  return true;
}

void DeleteCustomerSerialRecords(const ShortStr& paddedKey) {
  IsamFileBlock* fb = serialFile().fb;
  if (!fb || foundation::masterDataGlobals().masterFilesOff) return;
  IsamWriteLock lock(fb);
  const ShortStr prefix = PaddedCustomerKey(paddedKey);
  // The keys are collected before anything is deleted, because removing entries during the walk
  // would pull the index from under it.
  std::vector<std::pair<IsamRef, ShortStr>> records;
  ForEachKey(fb, prefix, [&records](IsamRef ref, const ShortStr& key) {
    records.emplace_back(ref, key);
    return true;
  });
  for (const auto& [ref, key] : records) {
    foundation::IsamDeleteRecord(fb, ref);
    if (foundation::IsamOK()) foundation::IsamDeleteKey(fb, 1, ref, key);
    if (!foundation::IsamOK()) return (void)Fail();
  }
  if (!lock.release()) Fail();
}

bool BookPositionToCustomer(const ShortStr& customerKey, char kind, const ShortStr& number, Real48 quantity,
                            Real48 price) {
  IsamFileBlock* fb = serialFile().fb;
  if (TrimBlanks(customerKey).empty() || !fb || foundation::masterDataGlobals().masterFilesOff) return false;
  CustomerSerialRecord r;
  r.number = number;
  r.quantity = quantity;
  r.price = price;
  r.kind = kind;
  if (kind != 'M') {
    OpenServiceFile();
    FindServiceByNumber(number, true);
    r.text = TrimBlanks(CharsOf(serviceState().record.shortText));
    ReleaseServiceFile();
  } else {
    OpenArticleFile();
    FindArticleByNumber(number);
    const auto& main = articleState().main;
    // The first text and its blank take at most 41 characters, so at least 39 of the 80 remain for
    // the second.
    r.text = ((main.text1.str() + " ").substr(0, 41) + main.text2.str()).substr(0, 80);
    ReleaseArticleFile();
  }
  IsamWriteLock lock(fb);
  const ShortStr prefix = PaddedCustomerKey(customerKey) + SerialDateKey(foundation::GetToday());
  if (AddUnderFreeKey(fb, r, prefix + SerialLineKey(NextLineKey(fb, prefix))) == 0) return Fail();
  return lock.release() || Fail();
}

bool LookUpCustomerPrices(const ShortStr& customerKey, char kind, const ShortStr& number, Real48& price) {
  price = Real48(0.0L);
  IsamFileBlock* fb = serialFile().fb;
  if (!fb || foundation::masterDataGlobals().masterFilesOff) return false;
  const char wanted = foundation::UpperChar(kind);
  const ShortStr trimmed = TrimBlanks(number);
  bool found = false;
  foundation::IsamReadLockFile(fb);
  ForEachKey(fb, PaddedCustomerKey(customerKey), [&](IsamRef ref, const ShortStr&) {
    CustomerSerialRecord r;
    foundation::IsamGetRecord(fb, ref, r);
    if (!foundation::IsamOK()) return false;
    // The given kind is raised to upper case, so 'm' finds articles stored as 'M'; the number is
    // compared without its padding.
    if (TrimBlanks(r.number.str()) == trimmed && r.kind == wanted) {
      found = true;
      const auto value = r.price.value();
      // A price of zero counts as no price: 0, 12.50 and 9.80 give 9.80, and a later 0 does not
      // replace it. If the lines hold nothing but zeros, the result is true with price 0.
      if (price.isZero() || (value != 0 && value < price.value())) price = r.price;
    }
    return true;
  });
  foundation::IsamUnlockFile(fb);
  // A damaged entry is told, never taken for a price the customer never had.
  if (foundation::IsamError() == foundation::kIsamDamaged) foundation::CheckIsamError();
  return found;
}

bool MoveCustomerSerialLines(const ShortStr& oldKey, const ShortStr& newKey) {
  if (!OpenCustomerSerialFile()) return false;
  IsamFileBlock* fb = serialFile().fb;
  const ShortStr from = PaddedCustomerKey(oldKey), to = PaddedCustomerKey(newKey);
  // The padded keys are compared, so two keys that agree in their first 18 characters are the same
  // customer, and the call succeeds without moving anything.
  if (from != to) {
    IsamWriteLock lock(fb);
    std::vector<std::pair<IsamRef, ShortStr>> records;
    ForEachKey(fb, from, [&records](IsamRef ref, const ShortStr& key) {
      records.emplace_back(ref, key);
      return true;
    });
    // Each record moves on its own, under its date and line key.
    for (const auto& [ref, key] : records) {
      CustomerSerialRecord r;
      foundation::IsamGetRecord(fb, ref, r);
      if (!foundation::IsamOK()) break;
      // The tail from position 18 is the 4 characters of date and line key. The record is added
      // under the new customer before the old one is removed, so a failed insertion leaves the old
      // line in place.
      const IsamRef moved = AddUnderFreeKey(fb, r, to + key.substr(kSerialCustomerKeyWidth));
      if (moved == 0) break;
      foundation::IsamDeleteKey(fb, 1, ref, key);
      if (foundation::IsamOK()) foundation::IsamDeleteRecord(fb, ref);
      if (!foundation::IsamOK()) break;
    }
  }
  // The outcome is read before the error is told and the file closed, as both may change the
  // status.
  const bool ok = foundation::IsamOK();
  foundation::CheckIsamError();
  CloseCustomerSerialFile();
  return ok;
}

// Trimming makes the padded and the plain key name the same lock: "meier10" gives "serienmeier10"
// either way.
void LockCustomerSerialLines(const ShortStr& customerKey) {
  foundation::LockRecordByKey(kSerialLockPrefix + TrimBlanks(customerKey));
}

void UnlockCustomerSerialLines(const ShortStr& customerKey) {
  foundation::UnlockRecordByKey(kSerialLockPrefix + TrimBlanks(customerKey));
}

}  // namespace masterdata
