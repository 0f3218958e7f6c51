#include "masterdata/customerchange.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "masterdata/addressfile.h"
#include "masterdata/addressmaskform.h"
#include "masterdata/changenote.h"
#include "masterdata/masterlock.h"
#include "masterdata/serialfile.h"
#include "masterdata/storefile.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"

namespace masterdata {

using foundation::TrimBlanks;

namespace {

constexpr std::string_view kNoteMark = "KDNOTE01";

// The steps of a change, in order. Each is done again from its start when
// its station died in it: a rename first stores the address under the new
// key (the note carries it); then what no longer belongs goes (the old
// address; the old history for a deletion, the new key's history for a
// rename that replaces it); last the old key's history and serial lines
// move to the new key.
enum class CustomerStep : uint8_t { NewAddressIn = 0, OldKeyGoes = 1, EntriesMove = 2 };

#pragma pack(push, 1)
struct CustomerNote {
  CustomerStep step = CustomerStep::OldKeyGoes;
  uint8_t replace = 0;
  ShortString<18> oldKey;
  ShortString<18> newKey;  // empty: a deletion
};
#pragma pack(pop)

// The note and, while the new address is still to be stored, that
// address's chain after it.
bool WriteNote(const std::string& path, const CustomerNote& note,
               const std::vector<AddressRecord>& chain = {}) {
  std::string body(reinterpret_cast<const char*>(&note), sizeof note);
  body.append(reinterpret_cast<const char*>(chain.data()), chain.size() * sizeof(AddressRecord));
  return WriteChangeNote(path, kNoteMark, body);
}

// The note's parts; false when the body is not a note of this kind.
bool ParseNote(const std::string& body, CustomerNote& note, std::vector<AddressRecord>& chain) {
  if (body.size() < sizeof note || (body.size() - sizeof note) % sizeof(AddressRecord) != 0) return false;
  std::memcpy(&note, body.data(), sizeof note);
  chain.resize((body.size() - sizeof note) / sizeof(AddressRecord));
  if (!chain.empty()) std::memcpy(chain.data(), body.data() + sizeof note, body.size() - sizeof note);
  if (note.step == CustomerStep::NewAddressIn) return !note.newKey.empty() && !chain.empty();
  return note.step == CustomerStep::OldKeyGoes || note.step == CustomerStep::EntriesMove;
}

// Removes the address chain of the key under the file's write lock; true
// when there is none left.
bool DeleteChainOf(const ShortStr& key) {
  foundation::IsamFileBlock* fb = AddressFileBlock();
  {
    IsamWriteLock lock(fb);
    IsamRef ref = 0;
    foundation::IsamFindKey(fb, 1, ref, key);
    if (foundation::IsamOK()) (void)DeleteAddress(ref, false);  // it tells its own failure
    if (foundation::IsamError() == foundation::kIsamKeyNotFound) foundation::isamStatus().reset();
  }
  const bool ok = foundation::IsamOK();
  foundation::isamStatus().reset();
  return ok;
}

// Runs the change from the step its note names to its end; the note goes
// once every set is done. False when a step failed: the note then stays for
// the next attempt.
bool RunSteps(const std::string& path, CustomerNote note, std::vector<AddressRecord> chain) {
  const ShortStr oldKey = note.oldKey.str(), newKey = note.newKey.str();
  const bool deleting = newKey.empty();
  if (note.step == CustomerStep::NewAddressIn) {
    if (!WriteAddressChain(newKey, chain)) return false;
    note.step = CustomerStep::OldKeyGoes;
    if (!WriteNote(path, note)) return false;
  }
  if (note.step == CustomerStep::OldKeyGoes) {
    if (!DeleteChainOf(oldKey)) return false;
    if (deleting || note.replace) {
      if (!DeleteStoreEntriesOfCustomer(deleting ? oldKey : newKey)) return false;
    }
    if (!deleting) {
      // From here the old key's entries are under way to the new key: the
      // new key's own ones must not be taken out again.
      note.step = CustomerStep::EntriesMove;
      if (!WriteNote(path, note)) return false;
    }
  }
  if (!deleting) {
    if (!RenameStoreEntries(oldKey, newKey, false)) return false;
    const AddressImage image = SaveAddressImage();
    const bool moved = MoveCustomerSerialLines(oldKey, newKey);
    RestoreAddressImage(image);
    if (!moved) return false;
  }
  // A note left is one a kill could leave as well: replayed, it finds the
  // change done.
  (void)plat::RemoveFile(path);
  return true;
}

// Removes the note of a change that did not start, also when the first set's
// write ends in the database error.
class UnstartedNote {
 public:
  explicit UnstartedNote(std::string path) : path_(std::move(path)) {}
  ~UnstartedNote() {
    if (!started_) (void)plat::RemoveFile(path_);  // one left names no change
  }
  UnstartedNote(const UnstartedNote&) = delete;
  UnstartedNote& operator=(const UnstartedNote&) = delete;
  void started() { started_ = true; }

 private:
  std::string path_;
  bool started_ = false;
};

// Finishes what dead stations left, then runs the change as the note
// names it, the note written before the first set changes. False when
// nothing has changed: this station's own earlier change is still not done
// (its failure was shown: its note stays and the new change waits), the
// note cannot be written, or the new address cannot be stored.
bool RunChange(CustomerNote note) {
  FinishCustomerChanges();
  const std::string path = CustomerChangeNotePath(foundation::stationState().ownStation);
  if (plat::FileExists(path)) return false;
  std::vector<AddressRecord> chain;
  if (!note.newKey.empty()) {
    note.step = CustomerStep::NewAddressIn;
    addressState().lines[0] = note.newKey.str();
    chain = AddressChainOfImage();
  }
  if (!WriteNote(path, note, chain)) {
    foundation::ShowNotice("Die Datei " + path +
                           " kann nicht geschrieben werden. Es wurde nichts ge\x84ndert.");
    return false;
  }
  if (!chain.empty()) {
    UnstartedNote unstarted(path);
    if (!WriteAddressChain(note.newKey.str(), chain)) return false;
    unstarted.started();
    addressState().record = chain.front();
    note.step = CustomerStep::OldKeyGoes;
    if (!WriteNote(path, note)) return true;  // the next attempt stores the address again
  }
  RunSteps(path, note, {});
  return true;
}

CustomerNote NoteOf(const ShortStr& oldKey, const ShortStr& newKey, bool replace) {
  CustomerNote note;
  note.oldKey = TrimBlanks(oldKey);
  note.newKey = TrimBlanks(newKey);
  note.replace = replace ? 1 : 0;
  return note;
}

std::string NoteLockKey(int station) {
  return "KDNOTE" + std::to_string(station);
}

// The key a station finishing another's change holds, so that two never
// finish the same one at once; false when another station holds it.
bool TryLockNoteKey(int station) {
  auto& network = foundation::networkState();
  const auto handler = std::exchange(network.conflictHandler, nullptr);
  foundation::LockRecordByKey(NoteLockKey(station));
  network.conflictHandler = handler;
  return !foundation::NetworkLockRefused();
}

// Gives back the key of the note being finished and the station's address
// image, also when a step ends in the database error.
class FinishingNote {
 public:
  FinishingNote(int station, const AddressImage& image) : station_(station), image_(image) {}
  ~FinishingNote() {
    foundation::UnlockRecordByKey(NoteLockKey(station_));
    RestoreAddressImage(image_);
  }
  FinishingNote(const FinishingNote&) = delete;
  FinishingNote& operator=(const FinishingNote&) = delete;

 private:
  int station_;
  const AddressImage& image_;
};

}  // namespace

std::string CustomerChangeNotePath(int station) {
  std::string number = std::to_string(station);
  number.insert(0, 3 - std::min<std::size_t>(3, number.size()), '0');
  return foundation::config().pathTable[foundation::kAddressDirectory] + "kdum" + number + ".jnl";
}

bool RenameCustomer(const ShortStr& oldKey, const ShortStr& newKey, bool replace) {
  return RunChange(NoteOf(oldKey, newKey, replace));
}

bool DeleteCustomer(const ShortStr& key) {
  return RunChange(NoteOf(key, "", false));
}

void FinishCustomerChanges() {
  if (!AddressFileBlock()) return;
  const AddressImage image = SaveAddressImage();
  const auto& stations = foundation::stationState();
  for (int station = 0; station <= foundation::kStationSlots; ++station) {
    const std::string path = CustomerChangeNotePath(station);
    if (!plat::FileExists(path)) continue;
    // A station that runs is still at its change.
    if (station != stations.ownStation && stations.taken &&
        foundation::StationIsLive(stations.slotFile, station))
      continue;
    if (!TryLockNoteKey(station)) continue;
    const FinishingNote finishing(station, image);
    std::string body;
    const ChangeNoteRead read = ReadChangeNote(path, kNoteMark, body);
    CustomerNote note;
    std::vector<AddressRecord> chain;
    if (read == ChangeNoteRead::Whole && ParseNote(body, note, chain)) {
      RunSteps(path, note, std::move(chain));
    } else if (read != ChangeNoteRead::Missing) {
      // Notes are written whole: one that is not was never the start of a
      // change.
      (void)plat::RemoveFile(path);
    }
  }
}

}  // namespace masterdata
