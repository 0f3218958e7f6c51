#include "masterdata/masterkeyscheme.h"

#include "forms/entryform.h"
#include "foundation/network.h"
#include "foundation/shortstr.h"

namespace masterdata {

bool MasterRecordLock::Take(const std::string& key) {
  const std::string trimmed = foundation::TrimBlanks(key);
  if (held_ && trimmed == key_) return true;
  if (foundation::networkState().networkMode) {
    foundation::LockRecordByKey(trimmed);
    if (foundation::NetworkLockRefused()) return false;
  }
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

MasterMaskKeyScheme::MasterMaskKeyScheme(forms::TEntryForm& form, Layout layout)
    : form_(form), layout_(std::move(layout)) {}

void MasterMaskKeyScheme::SetState(MasterMaskState state) {
  state_ = state;
  const bool editing = Editing();
  for (int tag : layout_.numberEntryTags) form_.DisableTag(tag, editing);
  for (int tag : layout_.recordTags) form_.DisableTag(tag, !editing);
}

MasterMaskKeyScheme::Entry MasterMaskKeyScheme::FieldEntered(int tag, const std::string& key) {
  if (tag >= kMaskNumberTag) lastTag_ = static_cast<uint16_t>(tag);
  if (tag == kMaskNumberTag) return Entry::Remembered;
  if (foundation::TrimBlanks(key).empty()) {
    form_.FocusTag(kMaskNumberTag);
    return Entry::BackToNumber;
  }
  if (Editing()) return Entry::Remembered;
  if (!lock_.Take(key)) {
    form_.FocusTag(kMaskNumberTag);
    return Entry::BackToNumber;
  }
  SetState(MasterMaskState::RecordEditing);
  return Entry::Opened;
}

void MasterMaskKeyScheme::EndEditing() {
  lock_.Release();
  SetState(MasterMaskState::NumberEntry);
  form_.FocusTag(kMaskNumberTag);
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

}  // namespace masterdata
