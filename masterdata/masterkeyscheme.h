#pragma once
// The key scheme every master mask (articles, services, addresses, serial
// numbers) follows: a number-entry state, in which the key field and the
// lists are enabled, and a record-editing state, in which the record actions
// F5 to F9 are enabled and the record's key is held as a record lock by key
// (network mode) so that no other station edits or deletes it meanwhile.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/isam.h"

namespace forms {
class TEntryForm;
}

namespace masterdata {

inline constexpr int kMaskNumberTag = 100;

enum class MasterMaskState : uint8_t { NumberEntry = 0, RecordEditing = 1 };

// A record lock by key held for as long as the object holds it. Outside
// network mode every Take succeeds and nothing is locked.
class MasterRecordLock {
 public:
  MasterRecordLock() = default;
  ~MasterRecordLock() { Release(); }
  MasterRecordLock(const MasterRecordLock&) = delete;
  MasterRecordLock& operator=(const MasterRecordLock&) = delete;

  // Locks the trimmed key (another station's lock shows the conflict dialog,
  // which retries); false when the user gave up. A lock this object holds on
  // another key is released once the new one is held; one on the same key
  // stays.
  [[nodiscard]] bool Take(const std::string& key);
  void Release();
  // Takes over the lock another object holds (its key stays locked
  // throughout); this object's own lock is released.
  void Adopt(MasterRecordLock& other);
  [[nodiscard]] bool Held() const { return held_; }
  const std::string& Key() const { return key_; }

 private:
  std::string key_;
  bool held_ = false;
};

// The scheme's part of a mask: it enables the controls of each state, keeps
// the record lock of the edited record and the data field last entered.
class MasterMaskKeyScheme {
 public:
  struct Layout {
    std::vector<int> numberEntryTags{kMaskNumberTag, 12, 13, 14};  // enabled in state 0 only
    std::vector<int> recordTags{15, 16, 17, 19};                   // enabled in state 1 only
    std::string lockPrefix;       // put before the key in the record lock ("serien")
    int keyTag = kMaskNumberTag;  // the key field
  };

  explicit MasterMaskKeyScheme(forms::TEntryForm& form) : MasterMaskKeyScheme(form, Layout{}) {}
  MasterMaskKeyScheme(forms::TEntryForm& form, Layout layout);

  MasterMaskState State() const { return state_; }
  [[nodiscard]] bool Editing() const { return state_ == MasterMaskState::RecordEditing; }
  // Enables and disables the controls of the state.
  void SetState(MasterMaskState state);
  // Adds tags to the state-0 set (list buttons of an extended layout).
  void AddNumberEntryTag(int tag) { layout_.numberEntryTags.push_back(tag); }

  // Takes the key's lock and goes to state 1; false (state 0) when it was
  // refused. The caller loads the record only after it.
  [[nodiscard]] bool OpenRecord(const std::string& key);
  // The conflict dialog is asking for the lock of a record being opened.
  [[nodiscard]] bool Locking() const { return locking_; }

  enum class Entry {
    // The key field, a field of the record being edited, or a field entered
    // again while the conflict dialog asks for the lock (still state 0).
    Remembered,
    BackToNumber,  // no key yet, or its lock was refused: the focus went to the key field
    Opened,        // the key is locked and the state is 1: the caller loads the record
  };
  // A field was entered: remembers a data field's tag; in state 0 a data
  // field other than the key field takes the key's lock and opens the record.
  // The lock comes first: the caller loads the record only on Opened.
  Entry FieldEntered(int tag, const std::string& key);

  // Ends the editing: releases the lock, state 0, focus to the key field.
  // ReleaseRecord does the same without moving the focus.
  void EndEditing();
  void ReleaseRecord();
  // Moves the held lock to another key (rename); false when refused, and the
  // old key stays locked.
  [[nodiscard]] bool MoveLock(const std::string& newKey) { return lock_.Take(newKey); }
  // Moves to a key already locked for the operation that renamed the record.
  void AdoptLock(MasterRecordLock& lock) { lock_.Adopt(lock); }
  MasterRecordLock& Lock() { return lock_; }

  uint16_t LastTag() const { return lastTag_; }
  // F5 to F9 return the focus to the field last entered.
  void ReturnFocus();

  // Whether the lists (F2-F4) and the record actions (F5-F9) act now.
  [[nodiscard]] bool ListsActive() const { return state_ == MasterMaskState::NumberEntry; }
  [[nodiscard]] bool RecordActionsActive() const { return state_ == MasterMaskState::RecordEditing; }

  // The window is being closed: in state 1 the user must agree to discard
  // the changes; the lock is released then. False keeps the mask open.
  [[nodiscard]] bool QueryClose();

 private:
  forms::TEntryForm& form_;
  Layout layout_;
  MasterMaskState state_ = MasterMaskState::NumberEntry;
  uint16_t lastTag_ = kMaskNumberTag;
  bool locking_ = false;
  MasterRecordLock lock_;
};

// Gives the labels the declaration made beside fields (captions and units)
// the Tags the masks change them by: per text, in order, the first label of
// that text without a Tag.
void TagLabels(forms::TEntryForm& form, const std::vector<std::pair<std::string, int>>& labels);

// Whether the number (cut to 18 and trimmed) is on key 1 of the master
// file, and its record; false while the master files are off.
[[nodiscard]] bool FindNumberOnKey1(foundation::IsamFileBlock* fb, const std::string& number,
                                    foundation::IsamRef& ref);

// PageUp and PageDown: the key before or after `from` on key 1 (from an
// empty text the last or the first); false when there is none.
[[nodiscard]] bool StepKey1(foundation::IsamFileBlock* fb, const std::string& from, bool next,
                            std::string& key);

}  // namespace masterdata
