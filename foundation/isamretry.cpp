#include "foundation/isamretry.h"

#include <algorithm>

#include "foundation/helpers.h"
#include "foundation/isamoserror.h"
#include "foundation/stationsets.h"
#include "platform/io/messagebox.h"

namespace foundation {

namespace {

// The lock conflict box comes after this many failed attempts in a row.
constexpr int kAttemptsPerBox = 1024;

// Keys longer than an index can hold are searched and stored by their first
// 30 characters.
std::string_view CutKey(const ShortStr& key) {
  return std::string_view(key).substr(0, std::min<std::size_t>(key.size(), kIsamMaxKeyLength));
}

// Repeats a lock operation while it fails with its conflict code; there is
// no limit and no pause besides the engine's own wait for the region.
// Journals the engine set aside are told once the call is over: the engine
// sets one aside where it would restore it, at an open or at a lock (which
// it then refuses), and no box waits for the user inside a lock.
void TellSetAsideJournals() {
  for (const IsamSetAsideJournal& journal : isam::TakeSetAsideJournals()) {
    IsamStatusKeeper keep;
    ShowNotice(IsamSetAsideJournalNotice(journal));
  }
  // So is a damaged register of the sets open for writing, found at an open.
  if (const std::string notice = TakeStationSetsNotice(); !notice.empty()) {
    IsamStatusKeeper keep;
    ShowNotice(notice);
  }
}

template <typename Operation>
void RetryLockOperation(Operation attempt, IsamErrorCode conflict) {
  int counter = 0;
  do {
    if (++counter == kAttemptsPerBox) {
      IsamShowLockConflict();
      counter = 0;
    }
    attempt();
  } while (IsamError() == conflict);
  TellSetAsideJournals();
}

// A find, get or walk outside an explicit lock takes a read lock of its own
// for the one operation and gives up with 10332 when writers keep the set
// busy past the engine's wait. That is a conflict, not a missing record:
// it is repeated like the read lock, so a caller that tests only the OK flag
// never takes a busy set for an empty one. The engine refuses before it
// touches the caller's variables, so every attempt starts from them as given.
template <typename Operation>
void RetryRead(Operation attempt) {
  RetryLockOperation(attempt, kIsamReadLockNotObtained);
}

// What the message adds to a refused access when the engine knows the file
// it concerned: the file, its directory and the right to ask for, since
// only the user's administrator can mend it. The text has no umlauts: the
// database message is shown as it stands, in whichever code page.
std::string AccessDeniedDetail(const IsamStatus& status) {
  const std::string& path = status.osFile;
  if (status.code != kIsamAccessDenied || path.empty()) return {};
  const std::size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string file = "Datei \"" + name + "\" im Verzeichnis \"" + directory + "\"";
  if (status.osOperation == isam::detail::kOpCreate) {
    return ". Die " + file +
           " kann nicht angelegt werden. Bitten Sie Ihren Administrator um das Recht, in diesem "
           "Verzeichnis Dateien anzulegen.";
  }
  const bool reading = status.osOperation == isam::detail::kOpOpenRead;
  return ". Der Zugriff auf die " + file +
         " wurde verweigert. Bitten Sie Ihren Administrator um das Recht, " +
         (reading ? "sie zu lesen." : "sie zu lesen und zu schreiben.");
}

}  // namespace

IsamRetryState& isamRetryState() {
  static IsamRetryState state;
  return state;
}

void IsamInitEngine(int pageBuffers) {
  const auto& state = isamRetryState();
  isam::StartEngine(state.networkRequest ? state.lockMethodType : isam::kNoLockMethod, pageBuffers);
}

void IsamExitEngine() {
  isam::StopEngine();
}

void IsamSetNetMode(bool request) {
  isamStatus().reset();
  isamRetryState().networkRequest = request;
}

void IsamClearNetMode() {
  IsamSetNetMode(false);
}

void IsamCreateAndOpen(IsamFileBlock*& fb, const ShortStr& name, int recordLength, int keyCount,
                       const IsamKeyTable& keys) {
  isam::CreateSet(name, recordLength, keyCount, keys);
  if (IsamOK()) fb = isam::OpenSet(name);
}

void IsCreateAndOpen(IsamFileBlock*& fb, const ShortStr& name, int recordLength, int keyCount,
                     const IsamKeyTable& keys) {
  IsamCreateAndOpen(fb, name, recordLength, keyCount, keys);
}

void IsamOpenFile(IsamFileBlock*& fb, const ShortStr& name, const IsamLayout* layout) {
  for (;;) {
    fb = isam::OpenSet(name, {.layout = layout});
    TellSetAsideJournals();
    if (IsamError() != kIsamLockedByOther) return;
    IsamShowLockConflict();
  }
}

std::string IsamSetAsideJournalNotice(const IsamSetAsideJournal& journal) {
  return "Das Journal " + journal.journal +
         " geh\x94rt nicht zu diesem Stand der Datei und wurde nicht angewandt, es liegt jetzt unter " +
         journal.keptAs;
}

void IsamCloseFile(IsamFileBlock*& fb) {
  for (;;) {
    isam::CloseSet(fb);
    if (IsamError() != kIsamUnlockAtClose) return;
    IsamShowLockConflict();
  }
}

void IsCloseFile(IsamFileBlock*& fb) {
  isam::CloseSet(fb);
}

void IsamDeleteFileSet(const ShortStr& name) {
  isam::DeleteSet(name);
}

void IsamFlushFile(IsamFileBlock* fb) {
  isam::Flush(fb);
}

void IsamReadLockFile(IsamFileBlock* fb) {
  RetryLockOperation([fb] { isam::ReadLock(fb); }, kIsamReadLockNotObtained);
}

void IsamLockFile(IsamFileBlock* fb) {
  RetryLockOperation([fb] { isam::WriteLock(fb); }, kIsamWriteLockNotObtained);
}

void IsamUnlockFile(IsamFileBlock* fb) {
  IsamStatusKeeper before;
  RetryLockOperation([fb] { isam::Unlock(fb); }, kIsamUnlockFailed);
  // A failed write-back of the changes is never hidden behind the status the
  // caller is about to test: the set stays marked for rebuild and says so.
  const IsamErrorCode code = IsamError();
  if (code == kIsamShortWrite || code == kIsamOsFailure) before.release();
}

bool IsamChangeUnderWriteLock(IsamFileBlock* fb, const std::function<bool()>& change,
                              const std::function<void()>& afterUnlock) {
  IsamLockFile(fb);
  bool ok = IsamOK() && change();
  if (ok) IsamFlushFile(fb);
  ok = ok && IsamOK();
  {
    IsamStatusKeeper keep;
    IsamUnlockFile(fb);
    if (afterUnlock) afterUnlock();
  }
  CheckIsamError();
  return ok;
}

void IsamGetRecord(IsamFileBlock* fb, IsamRef ref, void* buffer, std::size_t length) {
  RetryRead([&] { isam::GetRecord(fb, ref, buffer, length); });
}

void IsamPutRecord(IsamFileBlock* fb, IsamRef ref, const void* buffer, std::size_t length) {
  isam::PutRecord(fb, ref, buffer, length);
}

void IsamAddRecord(IsamFileBlock* fb, IsamRef& ref, const void* buffer, std::size_t length) {
  ref = isam::AddRecord(fb, buffer, length);
}

void IsamDeleteRecord(IsamFileBlock* fb, IsamRef ref) {
  isam::DeleteRecord(fb, ref);
}
void IsDeleteRecord(IsamFileBlock* fb, IsamRef ref) {
  isam::DeleteRecord(fb, ref);
}

void IsamAddKey(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key) {
  isam::AddKey(fb, keyNr, ref, CutKey(key));
}
void IsAddKey(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key) {
  IsamAddKey(fb, keyNr, ref, key);
}

void IsamDeleteKey(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key) {
  isam::DeleteKey(fb, keyNr, ref, CutKey(key));
}
void IsDeleteKey(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key) {
  IsamDeleteKey(fb, keyNr, ref, key);
}

void IsamFindKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, const ShortStr& key) {
  RetryRead([&] { ref = isam::FindKey(fb, keyNr, CutKey(key)); });
}
void IsFindKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, const ShortStr& key) {
  IsamFindKey(fb, keyNr, ref, key);
}

void IsamSearchKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key) {
  RetryRead([&] { isam::SearchKey(fb, keyNr, ref, key); });
}
void IsSearchKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key) {
  IsamSearchKey(fb, keyNr, ref, key);
}

void IsamFindKeyDirection(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key, int direction) {
  RetryRead([&] { isam::FindKeyDirection(fb, keyNr, ref, key, direction); });
}

bool IsamHasKey(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key) {
  bool exists = false;
  RetryRead([&] { exists = isam::KeyExists(fb, keyNr, CutKey(key), ref); });
  return exists;
}

bool IsamEntryFits(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key) {
  bool fits = false;
  RetryRead([&] { fits = isam::EntryNamesItsRecord(fb, keyNr, ref, CutKey(key)); });
  return fits;
}

void IsamNextKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key) {
  RetryRead([&] { isam::NextKey(fb, keyNr, ref, key); });
}
void IsNextKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key) {
  IsamNextKey(fb, keyNr, ref, key);
}
void IsamPrevKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key) {
  RetryRead([&] { isam::PrevKey(fb, keyNr, ref, key); });
}

void IsamRewindKey(IsamFileBlock* fb, int keyNr) {
  RetryRead([&] { isam::ClearKey(fb, keyNr); });
}
void IsRewindKey(IsamFileBlock* fb, int keyNr) {
  IsamRewindKey(fb, keyNr);
}

int32_t IsamKeyCount(IsamFileBlock* fb, int keyNr) {
  int32_t count = 0;
  RetryRead([&] { count = isam::UsedKeys(fb, keyNr); });
  return count;
}

bool IsamHasKeyLocked(IsamFileBlock* fb, const ShortStr& key) {
  IsamReadLockFile(fb);
  const bool found = IsamHasKey(fb, 1, 0, key);
  IsamUnlockFile(fb);
  return found;
}

void IsamShowLockConflict() {
  plat::MessageBox::showOem(nullptr, "Datei durch andere Station gelockt. Neu versuchen!", " ",
                            plat::MessageType::None, plat::MessageButtons::Ok);
}

void CheckIsamError() {
  CheckIsamStatus(IsamOK(), ClassifyIsamError(), IsamError(), IsamErrorText(IsamError()),
                  AccessDeniedDetail(isamStatus()));
}

}  // namespace foundation
