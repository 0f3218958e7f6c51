/*
 * Switches a mask between entering a number and editing a record, and holds a lock on the record's
 * key while it is edited. Entering a data field takes the lock first and changes the state only
 * when it was granted; ending the edit or closing the mask releases it. Free functions beside it
 * tag labels and look up or step through key 1 of a master file.
 */
#include "masterdata/masterkeyscheme.h"

#include "forms/entryform.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/network.h"
#include "foundation/shortstr.h"
#include "masterdata/masterrecord.h"
#include "platform/controls.h"

namespace masterdata {

bool MasterRecordLock::Take(const std::string& key) {
  const std::string trimmed = foundation::TrimBlanks(key);
  if (held_ && trimmed == key_) return true;
  if (foundation::networkState().networkMode) {
    foundation::LockRecordByKey(trimmed);
    if (foundation::NetworkLockRefused()) return false;
  }
  // The old lock goes only now that the new one is granted, so a refusal above leaves the old key
  // locked.
  Release();
  key_ = trimmed;
  held_ = true;
  return true;
}

void MasterRecordLock::Release() {
  if (!held_) return;
  held_ = false;
  foundation::UnlockRecordByKey(key_);
  key_.clear();
}

void MasterRecordLock::Adopt(MasterRecordLock& other) {
  if (&other == this) return;
  // When both objects hold the same key, releasing here would unlock the key being taken over.
  if (!other.held_ || other.key_ != key_) Release();
  key_ = std::move(other.key_);
  held_ = other.held_;
  // Cleared so that the other object's destructor does not unlock the key now held here.
  other.held_ = false;
  other.key_.clear();
}

MasterMaskKeyScheme::MasterMaskKeyScheme(forms::TEntryForm& form, Layout layout)
    : form_(form), layout_(std::move(layout)), lastTag_(static_cast<uint16_t>(layout_.keyTag)) {}

void MasterMaskKeyScheme::SetState(MasterMaskState state) {
  state_ = state;
  const bool editing = Editing();
  for (int tag : layout_.numberEntryTags) form_.DisableTag(tag, editing);
  for (int tag : layout_.recordTags) form_.DisableTag(tag, !editing);
}

MasterMaskKeyScheme::Entry MasterMaskKeyScheme::FieldEntered(int tag, const std::string& key) {
  if (tag >= kMaskNumberTag) lastTag_ = static_cast<uint16_t>(tag);
  if (tag == layout_.keyTag) return Entry::Remembered;
  if (foundation::TrimBlanks(key).empty()) {
    form_.FocusTag(layout_.keyTag);
    return Entry::BackToNumber;
  }
  // The conflict dialog takes the focus; when it gives it back the field
  // is entered again while its lock is still being asked for.
  if (Editing() || locking_) return Entry::Remembered;
  if (!OpenRecord(key)) {
    form_.FocusTag(layout_.keyTag);
    return Entry::BackToNumber;
  }
  return Entry::Opened;
}

bool MasterMaskKeyScheme::OpenRecord(const std::string& key) {
  // Marks the time in which Take may show a dialog, so that FieldEntered does not ask for the lock
  // again.
  locking_ = true;
  const bool locked = lock_.Take(layout_.lockPrefix + foundation::TrimBlanks(key));
  locking_ = false;
  if (locked) SetState(MasterMaskState::RecordEditing);
  return locked;
}

void MasterMaskKeyScheme::ReleaseRecord() {
  lock_.Release();
  SetState(MasterMaskState::NumberEntry);
}

void MasterMaskKeyScheme::EndEditing() {
  ReleaseRecord();
  form_.FocusTag(layout_.keyTag);
}

void MasterMaskKeyScheme::ReturnFocus() {
  form_.FocusTag(lastTag_);
}

bool MasterMaskKeyScheme::QueryClose() {
  if (!Editing()) return true;
  if (!form_.ConfirmDiscardChanges()) return false;
  lock_.Release();
  return true;
}

void TagLabels(forms::TEntryForm& form, const std::vector<std::pair<std::string, int>>& labels) {
  for (const auto& [text, tag] : labels) {
    for (plat::Component* c : form.components()) {
      auto* label = dynamic_cast<plat::Label*>(c);
      // Taking only labels without a tag lets equal captions be listed repeatedly: the first pair
      // tags the first such label, the second pair the next.
      if (label && label->tag() == 0 && label->text() == text) {
        label->setTag(tag);
        break;
      }
    }
  }
}

bool FindNumberOnKey1(foundation::IsamFileBlock* fb, const std::string& number, foundation::IsamRef& ref) {
  const std::string key = TrimmedKey(number, 18);
  ref = 0;
  if (foundation::masterDataGlobals().masterFilesOff || !fb || key.empty()) return false;
  foundation::IsamFindKey(fb, 1, ref, key);
  const bool found = foundation::IsamOK();
  // A miss must not stay behind as an error status, so it is reset after the result is read.
  foundation::isamStatus().reset();
  return found;
}

bool StepKey1(foundation::IsamFileBlock* fb, const std::string& from, bool next, std::string& key) {
  if (!fb) return false;
  const std::string start = foundation::TrimBlanks(from);
  foundation::IsamRef ref = 0;
  key = start;
  const auto found = [] {
    const bool ok = foundation::IsamOK();
    foundation::isamStatus().reset();
    return ok;
  };
  if (start.empty()) {
    foundation::IsamRewindKey(fb, 1);
    if (next)
      foundation::IsamNextKey(fb, 1, ref, key);
    else
      foundation::IsamPrevKey(fb, 1, ref, key);
    return found();
  }
  // The search lands on the start or the next key above it. With keys A and C, a start of B lands
  // on C: next returns C at once, previous steps back to A.
  foundation::IsamSearchKey(fb, 1, ref, key);
  if (!found()) {
    // Nothing at or above the start: only a previous key, the last one.
    if (next) return false;
    foundation::IsamRewindKey(fb, 1);
    foundation::IsamPrevKey(fb, 1, ref, key);
    return found();
  }
  if (next) {
    if (key != start) return true;
    foundation::IsamNextKey(fb, 1, ref, key);
  } else {
    foundation::IsamPrevKey(fb, 1, ref, key);
  }
  return found();
}

}  // namespace masterdata
