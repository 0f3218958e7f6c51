#pragma once
// The only way the program reaches the ISAM engine (isam.h): lock conflicts are retried without end behind
// one message box, keys are cut to 30 characters, and callers read the engine status (IsamOK, IsamError,
// ClassifyIsamError) after every call. Every operation exists under two names with the same behaviour (only
// the short close is tried once): the program calls the Isam* names, and the short Is* names are kept for
// the callers that write the layer's operations by them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "foundation/isam.h"
#include "foundation/shortstr.h"

namespace foundation {

// Process-wide state of the layer.
struct IsamRetryState {
  bool networkRequest = false;  // read when the engine starts
  int lockMethodType = 0;       // 2 (region locks) after the network start-up
};
IsamRetryState& isamRetryState();

// Starts the engine with the configured lock method when network use is
// requested, else with none.
void IsamInitEngine(int pageBuffers);
void IsamExitEngine();
// Reset the status and set or clear the network request.
void IsamSetNetMode(bool request);
void IsamClearNetMode();

void IsamCreateAndOpen(IsamFileBlock*& fb, const ShortStr& name, int recordLength, int keyCount,
                       const IsamKeyTable& keys);
void IsCreateAndOpen(IsamFileBlock*& fb, const ShortStr& name, int recordLength, int keyCount,
                     const IsamKeyTable& keys);
// Opens read-write with a network block; retried while another station
// holds the set (10355). With a layout a set whose files disagree with it is
// refused as damaged (10010).
void IsamOpenFile(IsamFileBlock*& fb, const ShortStr& name, const IsamLayout* layout = nullptr);
void IsamCloseFile(IsamFileBlock*& fb);  // retried while 10322
void IsCloseFile(IsamFileBlock*& fb);    // one attempt
void IsamDeleteFileSet(const ShortStr& name);
void IsamFlushFile(IsamFileBlock* fb);

// Retried while the lock is held elsewhere; the box after every 1024 attempts.
void IsamReadLockFile(IsamFileBlock* fb);
void IsamLockFile(IsamFileBlock* fb);
// Also leaves the status as it was before the call.
void IsamUnlockFile(IsamFileBlock* fb);
// Runs `change` (true when it succeeded) on an open set under its write lock
// and flushes the set after a success; the lock is released and then
// `afterUnlock` runs, both keeping the status the change left, which the
// database check then shows. True when the change and the flush succeeded.
[[nodiscard]] bool IsamChangeUnderWriteLock(IsamFileBlock* fb, const std::function<bool()>& change,
                                            const std::function<void()>& afterUnlock = {});

// Gets, finds and walks outside an explicit lock take a read lock of their
// own for the one call; while writers keep the set busy they are repeated
// like the read lock, with the box after every 1024 attempts.
//
// Record buffers are exactly one record long (the engine refuses another
// length); the templates pass the size of the caller's record.
void IsamGetRecord(IsamFileBlock* fb, IsamRef ref, void* buffer, std::size_t length);
void IsamPutRecord(IsamFileBlock* fb, IsamRef ref, const void* buffer, std::size_t length);
void IsamAddRecord(IsamFileBlock* fb, IsamRef& ref, const void* buffer, std::size_t length);
void IsamDeleteRecord(IsamFileBlock* fb, IsamRef ref);
void IsDeleteRecord(IsamFileBlock* fb, IsamRef ref);
template <typename Record>
void IsamGetRecord(IsamFileBlock* fb, IsamRef ref, Record& record) {
  static_assert(!std::is_pointer_v<Record>, "pass the record, not its address");
  IsamGetRecord(fb, ref, &record, sizeof record);
}
template <typename Record>
void IsGetRecord(IsamFileBlock* fb, IsamRef ref, Record& record) {
  static_assert(!std::is_pointer_v<Record>, "pass the record, not its address");
  IsamGetRecord(fb, ref, &record, sizeof record);
}
template <typename Record>
void IsamPutRecord(IsamFileBlock* fb, IsamRef ref, const Record& record) {
  static_assert(!std::is_pointer_v<Record>, "pass the record, not its address");
  IsamPutRecord(fb, ref, &record, sizeof record);
}
template <typename Record>
void IsPutRecord(IsamFileBlock* fb, IsamRef ref, const Record& record) {
  static_assert(!std::is_pointer_v<Record>, "pass the record, not its address");
  IsamPutRecord(fb, ref, &record, sizeof record);
}
template <typename Record>
void IsamAddRecord(IsamFileBlock* fb, IsamRef& ref, const Record& record) {
  static_assert(!std::is_pointer_v<Record>, "pass the record, not its address");
  IsamAddRecord(fb, ref, &record, sizeof record);
}
template <typename Record>
void IsAddRecord(IsamFileBlock* fb, IsamRef& ref, const Record& record) {
  static_assert(!std::is_pointer_v<Record>, "pass the record, not its address");
  IsamAddRecord(fb, ref, &record, sizeof record);
}

void IsamAddKey(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key);
void IsAddKey(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key);
void IsamDeleteKey(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key);
void IsDeleteKey(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key);
void IsamFindKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, const ShortStr& key);
void IsFindKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, const ShortStr& key);
void IsamSearchKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key);
void IsSearchKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key);
void IsamFindKeyDirection(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key, int direction);
[[nodiscard]] bool IsamHasKey(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key);
// Whether the record an entry of index keyNr read earlier names still gives
// its key (isam::EntryNamesItsRecord): false with 10010 for a damaged entry.
[[nodiscard]] bool IsamEntryFits(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key);
void IsamNextKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key);
void IsNextKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key);
void IsamPrevKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key);
void IsamRewindKey(IsamFileBlock* fb, int keyNr);
void IsRewindKey(IsamFileBlock* fb, int keyNr);
int32_t IsamKeyCount(IsamFileBlock* fb, int keyNr);
// Whether `key` is in index 1, under a read lock of its own.
[[nodiscard]] bool IsamHasKeyLocked(IsamFileBlock* fb, const ShortStr& key);

// " " / "Datei durch andere Station gelockt. Neu versuchen!" with OK only.
void IsamShowLockConflict();

// What the user is told of a journal the engine set aside, since it was not
// written for the set beside it in its state (code page 437). The opens and
// locks of this layer tell it after the call.
std::string IsamSetAsideJournalNotice(const IsamSetAsideJournal& journal);

}  // namespace foundation
