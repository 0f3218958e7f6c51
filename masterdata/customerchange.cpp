#include "masterdata/customerchange.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/network.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "masterdata/addressfile.h"
#include "masterdata/addressmaskform.h"
#include "masterdata/changenote.h"
#include "masterdata/masterlock.h"
#include "masterdata/serialfile.h"
#include "masterdata/storefile.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace masterdata {

using foundation::TrimBlanks;

namespace {

constexpr std::string_view kNoteMark = "KDNOTE01";

// The steps of a change, in order. Each is done again from its start when
// its station died in it: the first takes out what no longer belongs
// (the old address; the old history for a deletion, the new key's history
// for a rename that replaces it), the second moves the old key's history and
// serial lines to the new key.
enum class CustomerStep : uint8_t { OldKeyGoes = 1, EntriesMove = 2 };

#pragma pack(push, 1)
struct CustomerNote {
  CustomerStep step = CustomerStep::OldKeyGoes;
  uint8_t replace = 0;
  ShortString<18> oldKey;
  ShortString<18> newKey;  // empty: a deletion
};
#pragma pack(pop)

bool WriteNote(const std::string& path, const CustomerNote& note) {
  return WriteChangeNote(path, kNoteMark, {reinterpret_cast<const char*>(&note), sizeof note});
}

// Removes the address chain of the key under the file's write lock; true
// when there is none left.
bool DeleteChainOf(const ShortStr& key) {
  foundation::IsamFileBlock* fb = AddressFileBlock();
  {
    IsamWriteLock lock(fb);
    IsamRef ref = 0;
    foundation::IsamFindKey(fb, 1, ref, key);
    if (foundation::IsamOK()) DeleteAddress(ref, false);
    if (foundation::IsamError() == foundation::kIsamKeyNotFound) foundation::isamStatus().reset();
  }
  const bool ok = foundation::IsamOK();
  foundation::isamStatus().reset();
  return ok;
}

// Runs the change from the step its note names to its end; the note goes
// once every set is done. False when a step failed: the note then stays for
// the next attempt.
bool RunSteps(const std::string& path, CustomerNote note) {
  const ShortStr oldKey = note.oldKey.str(), newKey = note.newKey.str();
  const bool deleting = newKey.empty();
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
  plat::RemoveFile(path);
  return true;
}

// Finishes what dead stations left, then runs the change as the note
// names it, writing the note first. False when this station's own earlier
// change is still not done (its failure was shown): its note stays and the
// new change waits.
bool RunChange(const CustomerNote& note) {
  FinishCustomerChanges();
  const std::string path = CustomerChangeNotePath(foundation::stationState().ownStation);
  if (plat::FileExists(path)) return false;
  if (!note.newKey.empty() && !WriteAddress(note.newKey.str())) return false;
  // Without its note the change still runs, as before notes were kept.
  WriteNote(path, note);
  RunSteps(path, note);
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

}  // namespace

std::string CustomerChangeNotePath(int station) {
  std::string number = std::to_string(station);
  number.insert(0, 3 - std::min<std::size_t>(3, number.size()), '0');
  return foundation::config().pathTable[2] + "kdum" + number + ".jnl";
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
    std::string body;
    const ChangeNoteRead read = ReadChangeNote(path, kNoteMark, body);
    CustomerNote note;
    if (read == ChangeNoteRead::Whole && body.size() == sizeof note) {
      std::memcpy(&note, body.data(), sizeof note);
      RunSteps(path, note);
    } else if (read != ChangeNoteRead::Missing) {
      // Notes are written whole: one that is not was never the start of a
      // change.
      plat::RemoveFile(path);
    }
    foundation::UnlockRecordByKey(NoteLockKey(station));
  }
  RestoreAddressImage(image);
}

}  // namespace masterdata
