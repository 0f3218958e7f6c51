#include "masterdata/addressfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "masterdata/masterlock.h"
#include "masterdata/masterreorg.h"
#include "platform/io/file.h"

namespace masterdata {

using foundation::IsamFileBlock;
using foundation::MasterFile;
using foundation::ShortStr;
using foundation::TrimBlanks;

namespace {

constexpr uint16_t kMain = 1, kInfo = 2, kMemo = 3, kPictures1 = 4, kPictures2 = 5, kContacts = 6,
                   kExtensions = 7, kLinked = 8;

IsamFileBlock*& AddressBlock() {
  return foundation::masterDataGlobals()[MasterFile::Addresses].fileBlock;
}

ShortStr Key1Of(const ShortStr& keyName) {
  return TrimmedKey(keyName, 18);
}
ShortStr KeyOf(const AddressRecord& r, int keyNr) {
  return AddressRecordKey(reinterpret_cast<const uint8_t*>(&r), keyNr);
}
ShortStr Key2Of(const AddressRecord& r) {
  return KeyOf(r, 2);
}
ShortStr Key3Of(const AddressRecord& r) {
  return KeyOf(r, 3);
}

// What the check after an unclean end compares an entry of the key with:
// the key a save writes for a main record, and for key 1 the repair's
// lower-case form too; a record of the chain behind it carries no key. A
// main record of type 0, which no save of this program writes, is left
// alone.
foundation::IsamRecordKey CheckedKeyOf(const uint8_t* bytes, int keyNr) {
  const uint16_t type = reinterpret_cast<const MasterRecordHeader*>(bytes)->type;
  if (type == 0) return foundation::IsamRecordKey::Unknown();
  if (type != kMain) return foundation::IsamRecordKey::NoKey();
  foundation::IsamRecordKey key(AddressRecordKey(bytes, keyNr));
  if (keyNr == 1) key.orAlso(RepairedAddressKeyName(AddressRecordKey(bytes, 1)));
  return key;
}

// Two values of up to 20 characters side by side in one 40-character line.
ShortStr Pair(const ShortStr& left, const ShortStr& right) {
  return foundation::PadRightBlanks(left.substr(0, 20), 20) + right.substr(0, 20);
}
ShortStr Left(const ShortString<40>& line) {
  return TrimBlanks(line.str().substr(0, 20));
}
ShortStr Right(const ShortString<40>& line) {
  return TrimBlanks(line.size() > 20 ? line.str().substr(20, 20) : ShortStr());
}

ShortStr Column(const ShortStr& line, int from, int width) {
  return from - 1 < static_cast<int>(line.size()) ? line.substr(from - 1, width) : ShortStr();
}

uint16_t WordOf(const ShortStr& text) {
  const long double value = foundation::TextToReal(TrimBlanks(text));
  return static_cast<uint16_t>(std::clamp<long double>(std::nearbyint(value), 0, 65535));
}

ShortStr Fit(const ShortStr& text, int width) {
  return foundation::FitToLength(text, width);
}

void ShowDefect(const ShortStr& key) {
  foundation::ShowNotice("Die Adresse \"" + key +
                         "\" ist defekt und kann evtl. nicht komplett gelesen werden!");
}

void ReportAddressWriteError() {
  foundation::ShowNotice("R");
}
void ReportAddressKeyError(int code) {
  foundation::ShowNotice("K" + foundation::IntToShortStr(code));
}

// The records of the image in chain order after the main record.
std::vector<AddressRecord> ContinuationRecords() {
  const auto& s = addressState();
  std::vector<AddressRecord> out;
  const auto record = [&out](uint16_t type) -> AddressRecord& {
    out.emplace_back();
    out.back().header.type = type;
    return out.back();
  };
  int last = kAddressLineCount - 1;
  while (last >= 8 && TrimBlanks(s.lines[last]).empty()) --last;
  for (int first = 8; last >= 8 && first <= last; first += 7) {
    auto& r = record(first == 8 ? kInfo : kMemo);
    for (int k = 0; k < 7 && first + k < kAddressLineCount; ++k) r.lines[k] = s.lines[first + k];
  }
  bool pictures = false;
  for (const auto& row : s.pictures) pictures = pictures || !row[0].empty();
  if (pictures) {
    auto& first = record(kPictures1);
    auto& second = record(kPictures2);
    for (int k = 0; k < 7; ++k) {
      first.lines[k] = s.pictures[k][0];
      second.lines[k] = s.pictures[k][1];
    }
  }
  int contacts = kAddressContacts;
  while (contacts > 0 && s.contacts[contacts - 1].empty() && s.extensions[contacts - 1].empty()) --contacts;
  for (int group = 0; contacts > 0 && group <= (contacts - 1) / 7; ++group) {
    auto& r = record(kContacts);
    for (int k = 0; k < 7; ++k) r.lines[k] = s.contacts[group * 7 + k];
  }
  if (contacts > 0) {
    auto& r = record(kExtensions);
    for (int k = 0; k < 7; ++k) r.lines[k] = Pair(s.extensions[k], s.extensions[k + 7]);
  }
  int linked = kAddressLinkedKeys;
  while (linked > 0 && s.linkedKeys[linked - 1].empty()) --linked;
  for (int group = 0; linked > 0 && group <= (linked - 1) / 14; ++group) {
    auto& r = record(kLinked);
    for (int k = 0; k < 7; ++k)
      r.lines[k] = Pair(s.linkedKeys[group * 14 + k], s.linkedKeys[group * 14 + k + 7]);
  }
  return out;
}

// The entry of key 1 that names the main record at ref: the key name as
// the save wrote it or, once a repair rebuilt the index, in lower case.
// When neither names the record, the save's form.
ShortStr StoredKey1Of(IsamFileBlock* fb, IsamRef ref, const AddressRecord& r) {
  const ShortStr saved = KeyOf(r, 1);
  for (const ShortStr& key : {saved, RepairedAddressKeyName(saved)}) {
    IsamRef found = 0;
    foundation::IsamFindKey(fb, 1, found, key);
    if (foundation::IsamOK() && found == ref) return key;
  }
  foundation::isamStatus().reset();
  return saved;
}

// Deletes the three keys of the main record at ref; the entry of key 1
// taken out, in the form it was stored.
ShortStr DeleteKeys(IsamFileBlock* fb, IsamRef ref, const AddressRecord& r) {
  const ShortStr key1 = StoredKey1Of(fb, ref, r);
  foundation::IsamDeleteKey(fb, 1, ref, key1);
  const ShortStr key2 = Key2Of(r);
  if (!key2.empty() && foundation::IsamHasKey(fb, 2, ref, key2)) foundation::IsamDeleteKey(fb, 2, ref, key2);
  foundation::IsamDeleteKey(fb, 3, ref, Key3Of(r));
  return key1;
}

// Adds the three keys, key 1 as given; on a failure the keys added are
// taken out again.
bool AddKeys(IsamFileBlock* fb, IsamRef ref, const AddressRecord& r, const ShortStr& key1) {
  const ShortStr key2 = Key2Of(r), key3 = Key3Of(r);
  foundation::IsamAddKey(fb, 1, ref, key1);
  if (!foundation::IsamOK()) return false;
  if (!key2.empty()) foundation::IsamAddKey(fb, 2, ref, key2);
  if (foundation::IsamOK()) foundation::IsamAddKey(fb, 3, ref, key3);
  if (foundation::IsamOK()) return true;
  foundation::IsamStatusKeeper keep;
  foundation::isamStatus().reset();
  if (!key2.empty() && foundation::IsamHasKey(fb, 2, ref, key2)) foundation::IsamDeleteKey(fb, 2, ref, key2);
  foundation::isamStatus().reset();
  foundation::IsamDeleteKey(fb, 1, ref, key1);
  return false;
}

// Deletes the records of the chain from the main record at ref on.
void DeleteChainRecords(IsamFileBlock* fb, IsamRef ref, const AddressRecord& main) {
  const ShortStr key = Key1Of(main.header.key.str());
  foundation::IsamDeleteRecord(fb, ref);
  ChainBound bound(fb);
  for (IsamRef link = main.header.link; foundation::IsamOK() && bound.inFile(link) && bound.step();) {
    AddressRecord r;
    foundation::IsamGetRecord(fb, link, r);
    if (!foundation::IsamOK() || r.header.chain != 0 || r.header.type < 2 ||
        Key1Of(r.header.key.str()) != key) {
      break;
    }
    foundation::IsamDeleteRecord(fb, link);
    link = r.header.link;
  }
  foundation::isamStatus().reset();
}

ReorganisationPlan AddressPlan() {
  ReorganisationPlan plan;
  plan.setName = AddressSetName();
  plan.fileCaption = "Adressen";
  plan.recordLength = kAddressRecordLength;
  plan.keyCount = foundation::MasterCreateKeyCount(MasterFile::Addresses);
  plan.keys = foundation::MasterFileLayoutOf(MasterFile::Addresses).keys;
  plan.announceEnd = true;
  plan.question = "Reorganisation Adressen! Reorganisieren (J/N) ?";
  plan.notice = "Achtung! Reorganisation darf nicht unterbrochen werden!";
  plan.progressStep = 100;
  return plan;
}

// The walk of FindAddressByKey over the records after the main record.
class AddressReader {
 public:
  AddressReader(IsamFileBlock* fb, const ShortStr& key, const AddressRecord& main)
      : fb_(fb), key_(key), mainKey_(foundation::LowerStr(Key1Of(main.header.key.str()))), bound_(fb) {}

  void walk(IsamRef link) {
    while (link != kNoLink) {
      AddressRecord r;
      if (!read(link, r)) return;
      const uint16_t type = r.header.type;
      if (type <= kMemo) {
        if (++lineRecords_ > kAddressLineRecordsMax) return ShowDefect(key_);
        for (const auto& line : r.lines) {
          if (nextLine_ < kAddressLineCount) addressState().lines[nextLine_++] = line.str();
        }
      } else if (type == kPictures1 || type == kPictures2) {
        for (int k = 0; k < 7; ++k) addressState().pictures[k][0] = r.lines[k].str();
        if (r.header.link < 1) return;
        link = r.header.link;
        if (!read(link, r)) return;
        for (int k = 0; k < 7; ++k) addressState().pictures[k][1] = r.lines[k].str();
      } else if (type == kContacts) {
        const int base = contactRecords_++ == 0 ? 0 : 7;
        for (int k = 0; k < 7; ++k) addressState().contacts[base + k] = r.lines[k].str();
      } else if (type == kExtensions) {
        for (int k = 0; k < 7; ++k) {
          addressState().extensions[k] = Left(r.lines[k]);
          addressState().extensions[k + 7] = Right(r.lines[k]);
        }
      } else if (type == kLinked) {
        if (linkedRecords_ >= 4) return;
        const int j = linkedRecords_++;
        for (int k = 0; k < 7; ++k) {
          addressState().linkedKeys[j * 14 + k] = Left(r.lines[k]).substr(0, 18);
          addressState().linkedKeys[j * 14 + k + 7] = Right(r.lines[k]).substr(0, 18);
        }
      } else {
        // A type no save writes: the rest of the chain cannot be read, and
        // a save of what was read would drop it.
        return ShowDefect(key_);
      }
      link = r.header.link;
    }
  }

 private:
  // A link outside the file or a walk longer than the file is damage, and
  // so is one to a deleted slot or to another address's record: the address
  // shows what came before it.
  bool read(IsamRef link, AddressRecord& r) {
    if (!bound_.inFile(link) || !bound_.step()) {
      ShowDefect(key_);
      return false;
    }
    foundation::IsamGetRecord(fb_, link, r);
    if (!foundation::IsamOK()) return false;
    if (r.header.chain != 0 || !OfThisAddress(r)) {
      ShowDefect(key_);
      return false;
    }
    return true;
  }
  // Every record of a chain repeats the address's key name; a repair that
  // found a second address of one name gave its main record a name of its
  // own ("xxx" and a number) and left its chain's records as they were.
  bool OfThisAddress(const AddressRecord& r) const {
    return foundation::LowerStr(Key1Of(r.header.key.str())) == mainKey_ || mainKey_.rfind("xxx", 0) == 0;
  }

  IsamFileBlock* fb_;
  ShortStr key_;
  ShortStr mainKey_;
  ChainBound bound_;
  int nextLine_ = 8, lineRecords_ = 0, contactRecords_ = 0, linkedRecords_ = 0;
};

}  // namespace

AddressState& addressState() {
  static AddressState state;
  return state;
}

void ResetAddressState() {
  addressState() = AddressState{};
}

ShortStr AddressRecordKey(const uint8_t* bytes, int keyNr) {
  const auto& r = *reinterpret_cast<const AddressRecord*>(bytes);
  switch (keyNr) {
    case 1:
      return Key1Of(r.header.key.str());
    case 2:
      return TrimBlanks(r.lines[6].str().substr(0, 10));
    case 3:
      return TrimBlanks(r.lines[4].str().substr(0, 18));
    default:
      return ShortStr();
  }
}

ShortStr RepairedAddressKeyName(const ShortStr& keyName) {
  return foundation::LowerStr(Key1Of(keyName));
}

void RegisterAddressLayout() {
  foundation::RegisterKnownLayout(AddressSetName(),
                                  {kAddressRecordLength, AddressPlan().keyCount, CheckedKeyOf, false});
}

ShortStr AddressSetName() {
  return foundation::MasterFileSetName(MasterFile::Addresses);
}

IsamFileBlock* AddressFileBlock() {
  return AddressBlock();
}

bool OpenAddressFile() {
  if (foundation::masterDataGlobals().masterFilesOff) return false;
  RegisterAddressLayout();
  return OpenMasterSet(AddressBlock(), AddressPlan(), ReorganizeAddressFile, true);
}

void CloseAddressFile() {
  if (foundation::masterDataGlobals().masterFilesOff || !AddressBlock()) return;
  foundation::IsamCloseFile(AddressBlock());
  foundation::CheckIsamError();
}

void ClearAddressRecord() {
  auto& s = addressState();
  s.record = AddressRecord{};
  s.record.header.type = kMain;
  s.terms = AddressTerms{};
  for (auto& line : s.lines) line.clear();
  for (auto& row : s.pictures) row = {};
  s.contacts = {};
  s.extensions = {};
  s.linkedKeys = {};
}

void FindAddressByKey(const ShortStr& key) {
  if (foundation::masterDataGlobals().masterFilesOff) return;
  auto& s = addressState();
  ClearAddressRecord();
  s.found = false;
  IsamFileBlock* fb = AddressBlock();
  if (!fb) return;
  foundation::IsamReadLockFile(fb);
  IsamRef ref = 0;
  foundation::IsamFindKey(fb, 1, ref, key);
  if (foundation::IsamOK()) foundation::IsamGetRecord(fb, ref, s.record);
  if (foundation::IsamOK()) {
    s.found = true;
    s.lines[0] = key;
    for (int k = 0; k < 7; ++k) s.lines[k + 1] = s.record.lines[k].str();
    AddressReader(fb, key, s.record).walk(s.record.header.link);
  }
  foundation::IsamUnlockFile(fb);
  if (!s.found && foundation::IsamError() != foundation::kIsamKeyNotFound) foundation::CheckIsamError();
}

foundation::DayNumber UnpackAddressTerms(const ShortStr& line) {
  const ShortStr text = line.substr(0, 40);
  auto& t = addressState().terms;
  t.customerNumber = TrimBlanks(Column(text, 1, 10));
  t.paymentTerms = TrimBlanks(Column(text, 11, 8));
  t.dueDays = WordOf(Column(text, 19, 3));
  t.discountDays = WordOf(Column(text, 22, 3));
  t.discountPerMille = WordOf(Column(text, 25, 3));
  t.discount = foundation::Real48(foundation::TextToReal(TrimBlanks(Column(text, 28, 5))));
  t.priceGroup = WordOf(Column(text, 33, 2));
  t.blocked = Column(text, 35, 1) == "1";
  t.vat = Column(text, 36, 1) != "0";
  t.created = TwoCharsToDay(Column(text, 37, 2));
  t.changed = TwoCharsToDay(Column(text, 39, 2));
  return t.changed;
}

ShortStr PackAddressTerms() {
  const auto& t = addressState().terms;
  const auto number = [](uint16_t n, int width) { return Fit(foundation::IntToShortStr(n), width); };
  return Fit(t.customerNumber, 10) + Fit(t.paymentTerms, 8) + number(t.dueDays, 3) +
         number(t.discountDays, 3) + number(t.discountPerMille, 3) +
         foundation::RealToStr(t.discount.value(), 5, 2).substr(0, 5) + number(t.priceGroup, 2) +
         (t.blocked ? "1" : "0") + (t.vat ? "1" : "0") + DayToTwoChars(t.created) + DayToTwoChars(t.changed);
}

ShortStr DayToTwoChars(foundation::DayNumber day) {
  return ShortStr{static_cast<char>(day & 0xFF), static_cast<char>(day >> 8)};
}

foundation::DayNumber TwoCharsToDay(const ShortStr& chars) {
  if (chars.size() < 2 || chars == "  ") return 0;
  return static_cast<foundation::DayNumber>(static_cast<uint8_t>(chars[0]) | static_cast<uint8_t>(chars[1])
                                                                                 << 8);
}

std::vector<AddressRecord> AddressChainOfImage() {
  const auto& s = addressState();
  auto records = ContinuationRecords();
  AddressRecord main;
  main.header.type = kMain;
  for (int k = 0; k < 7; ++k) main.lines[k] = s.lines[k + 1];
  records.insert(records.begin(), main);
  return records;
}

bool WriteAddressChain(const ShortStr& keyText, std::vector<AddressRecord>& records) {
  IsamFileBlock* fb = AddressBlock();
  if (foundation::masterDataGlobals().masterFilesOff || !fb || records.empty()) return false;
  const ShortStr key = TrimmedKey(keyText, 18);
  IsamWriteLock lock(fb);
  // The new chain goes in first, backwards; the first failed add stops the
  // write and takes out what was added, so the old address stays whole.
  std::vector<IsamRef> added;
  IsamRef link = kNoLink;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    it->header.chain = 0;
    it->header.key = key;
    it->header.link = link;
    foundation::IsamAddRecord(fb, link, *it);
    if (!foundation::IsamOK()) {
      ReportAddressWriteError();
      RemoveAddedRecords(fb, added);
      foundation::CheckIsamError();
      return false;
    }
    added.push_back(link);
  }
  const IsamRef ref = link;
  IsamRef oldRef = 0;
  AddressRecord old;
  foundation::IsamFindKey(fb, 1, oldRef, key);
  const bool haveOld = foundation::IsamOK();
  if (haveOld) foundation::IsamGetRecord(fb, oldRef, old);
  foundation::isamStatus().reset();
  // The old address gets back the key 1 it had, should the new keys fail.
  ShortStr oldKey1;
  if (haveOld) oldKey1 = DeleteKeys(fb, oldRef, old);
  foundation::isamStatus().reset();
  if (!AddKeys(fb, ref, records.front(), KeyOf(records.front(), 1))) {
    const int code = foundation::IsamError();
    ReportAddressKeyError(code);
    if (haveOld) {
      foundation::IsamStatusKeeper keep;
      foundation::isamStatus().reset();
      AddKeys(fb, oldRef, old, oldKey1);
    }
    RemoveAddedRecords(fb, added);
    foundation::CheckIsamError();
    return false;
  }
  if (haveOld) DeleteChainRecords(fb, oldRef, old);
  // The new address reaches the disk as the lock ends; one that cannot be
  // written is rolled back whole, and the old one stays.
  if (!lock.release()) {
    ReportAddressWriteError();
    foundation::CheckIsamError();
    return false;
  }
  return true;
}

bool WriteAddress(const ShortStr& keyText) {
  if (foundation::masterDataGlobals().masterFilesOff || !AddressBlock()) return false;
  auto& s = addressState();
  s.lines[0] = TrimmedKey(keyText, 18);
  auto records = AddressChainOfImage();
  if (!WriteAddressChain(keyText, records)) return false;
  s.record = records.front();
  return true;
}

bool DeleteAddress(IsamRef ref, bool lock) {
  IsamFileBlock* fb = AddressBlock();
  if (foundation::masterDataGlobals().masterFilesOff || !fb) return false;
  std::optional<IsamWriteLock> held;
  if (lock) held.emplace(fb);
  AddressRecord main;
  foundation::IsamGetRecord(fb, ref, main);
  if (!foundation::IsamOK()) {
    foundation::CheckIsamError();
    return false;
  }
  if (main.header.chain != 0 || main.header.type > kMain) return false;
  // A deletion under its own lock is done once the lock has written it.
  const auto written = [&held] {
    if (!held || held->release()) return true;
    foundation::CheckIsamError();
    return false;
  };
  DeleteKeys(fb, ref, main);
  foundation::isamStatus().reset();
  if (main.header.type != kMain) return written();
  DeleteChainRecords(fb, ref, main);
  return written();
}

ShortStr FormatAddressListLine(int mode, IsamRef ref) {
  AddressRecord r;
  foundation::IsamGetRecord(AddressBlock(), ref, r);
  if (!foundation::IsamOK()) return "Isamfehler: " + foundation::IntToShortStr(foundation::IsamError());
  const ShortStr name = TrimBlanks(r.lines[1].str()) + "  " + TrimBlanks(r.lines[2].str());
  switch (mode) {
    case 2:
      return Fit(r.lines[6].str(), 10) + name;
    case 3:
      return foundation::PadRightBlanks(r.lines[4].str(), 40) + name;
    default:
      return foundation::PadRightBlanks(r.header.key.str(), 20) + name;
  }
}

void LoadAddressFieldCaptions() {
  auto& captions = addressState().captions;
  static const char* const kFixed[] = {"Anrede",
                                       "Name",
                                       "Titel",
                                       "Stra\xE1"
                                       "e",
                                       "PLZ/Ort",
                                       "Ansprech.",
                                       "Kunden-Nr."};
  for (int i = 0; i < 7; ++i) captions[i] = kFixed[i];
  for (int i = 7; i < 14; ++i) captions[i].clear();
  // A missing or short file leaves the captions it does not hold empty.
  const auto file = plat::ReadWholeFile(
      foundation::config().pathTable[foundation::kSystemDirectory] + "bezeich.dat", 7 * 11);
  for (int i = 0; i < 7 && (i + 1) * 11 <= static_cast<int>(file.bytes.size()); ++i) {
    ShortString<10> caption;
    std::memcpy(&caption, file.bytes.data() + i * 11, 11);
    captions[7 + i] = caption.str();
  }
}

bool ReorganizeAddressFile() {
  int duplicates = 0;
  return RunReorganisation(AddressPlan(), [&duplicates](ReorganisationSource& source, IsamFileBlock* fb) {
    return CopyRecordsInPlace(source, fb, kAddressRecordLength, [&](uint8_t* bytes, IsamRef ref) {
      auto& r = *reinterpret_cast<AddressRecord*>(bytes);
      if (r.header.type != kMain) return true;
      ShortStr key = RepairedAddressKeyName(r.header.key.str());
      ChainBound bound(fb);
      for (;;) {
        foundation::IsamAddKey(fb, 1, ref, key);
        if (foundation::IsamOK()) break;
        if (foundation::IsamError() != foundation::kIsamKeyExists || !bound.step()) return false;
        // A second address of the same key name stays under a name of its own.
        key = "xxx" + foundation::IntToShortStr(++duplicates);
        r.header.key = key;
        foundation::IsamPutRecord(fb, ref, r);
        if (!foundation::IsamOK()) return false;
      }
      if (!AddRepairKey(fb, 2, ref, Key2Of(r))) return false;
      foundation::IsamAddKey(fb, 3, ref, Key3Of(r));
      return foundation::IsamOK();
    });
  });
}

}  // namespace masterdata
