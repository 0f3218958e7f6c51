#pragma once
// The address mask's forms: TAdressMaske with its two states (search: the
// key and the lists; edit: the address under its record lock), the memo
// editor TLANGTEXT_A and the key dialog TUMBENENN_A.

#include <array>
#include <cstdint>
#include <string>

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"
#include "masterdata/addressfile.h"
#include "masterdata/masterkeyscheme.h"

namespace masterdata {

using foundation::ShortStr;

inline constexpr int kMemoRows = 84;  // lines 15-98
inline constexpr int kLinkedLabelRows = 10;

class TAdressMaske : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TAdressMaske(plat::Component* owner);

  bool EditState = false;  // false: the search state
  bool Loaded = false;     // opened on the address in memory
  bool FromStore = false;  // opened from a store entry: no rename, no store list
  uint16_t LastEntered = 100;
  std::array<std::string, kLinkedLabelRows> LinkedLabels;

  void BindAddress();
  void BeforeShow() override;
  void TransferFields(uint16_t direction) override;
  void DoneAction() override;
  void F2Action() override { ListAction(1); }
  void F3Action() override { ListAction(2); }
  void F4Action() override { ListAction(3); }
  void F5Action() override;
  void F6Action() override;
  void F7Action() override;
  void F8Action() override;
  void F9Action() override;
  void F10Action() override;
  void PageUpAction() override { StepAction(-1); }
  void PageDownAction() override { StepAction(1); }
  void FieldEntered(plat::Control& control) override;
  [[nodiscard]] bool onKeyPreview(plat::KeyEvent& e) override;
  [[nodiscard]] bool onCloseQuery() override;

  void SetAddressSearchState();
  void SetAddressEditState();
  // The address of the key into the mask (its lock is held): the edit state.
  void LoadMaskAddress();
  // Fields to the image, last change today, terms packed, written under
  // the key.
  void SaveMaskAddress();
  // The record lock released, the search state, the focus on the key.
  void LeaveEditState();
  // The Alt keys; true when the key was one of them.
  [[nodiscard]] bool AddressMaskKeyHook(uint16_t vk);
  void TextSearchAction();
  void PicturesAction();
  void ShowLinkedAction();
  void InfoListAction();
  void LinkAction();
  void OpenItemsAction();
  void ShowLinkedAddressLabels();
  void UpdateMemoLabel();
  [[nodiscard]] bool OnLinkedPage() const;

 private:
  void ListAction(int mode);
  void PickLinkedAddress(int mode);
  void StepAction(int direction);
  void LoadKey(const ShortStr& key);
  void UpdateListButton();
  void ReturnToField();
  std::array<std::array<uint8_t, 19>, 56> linked_{};
  MasterMaskKeyScheme scheme_;
};

// "Memotext": lines 15-98 of the address in an array editor.
class TLANGTEXT_A : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TLANGTEXT_A(plat::Component* owner);
  void F9Action() override;   // "E&inf"
  void F10Action() override;  // "&Lösch"
  void TransferFields(uint16_t direction) override;
  std::array<std::array<uint8_t, 41>, kMemoRows> Rows{};
};

// The key of a copy or rename.
class TUMBENENN_A : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TUMBENENN_A(plat::Component* owner);
};

// ---- operations on the current address (addressmaskops.cpp) ----
// The whole current address (key, lines, terms, pictures, extras), kept
// around a command that loads another address into the shared image.
struct AddressImage {
  ShortStr keyName;
  AddressState state;
};
AddressImage SaveAddressImage();
void RestoreAddressImage(const AddressImage& image);
// Memo line 15 + row moves: a blank line at the row (refused with a notice
// when line 98 is in use) / the row goes, line 98 becomes blank.
[[nodiscard]] bool InsertMemoRow(int row);
void DeleteMemoRow(int row);
void EditAddressMemo(plat::Component* owner);
// The text of a linked-address label: name, title and town of the key.
std::string LinkedAddressLabel(const ShortStr& key);
// The contact's link: "mailto:" for EMAIL / E-MAIL, "http://" for INTERNET;
// empty when the contact has none or the address is not safe to hand on.
std::string ContactLink(const ShortStr& name, const ShortStr& extension, bool& mail);
// Why a mail or web contact gives no link (code page 437): no address in
// its field, a scheme other than http and https, or characters that are
// not safe to hand on; empty when it gives one or is neither.
ShortStr ContactLinkRefusal(const ShortStr& name, const ShortStr& extension);
// Opens the link of contact k (1-14) with the desktop's mail or web program.
void OpenContactLink(int contact);
// The customer's open items in the open-items program, or with option 64
// in the bookkeeping program (ShowOpenItemsFibu).
void ShowOpenItems(const ShortStr& customerNumber);
void ShowOpenItemsFibu(const ShortStr& customerNumber);
void CopyAddressLinesToClipboard();
// Lines trimmed, each ended by CR LF, in the window code page as text on
// the clipboard.
void PutAddressLinesOnClipboard(const ShortStr* lines, int count);
void PrintAddressCard();
// The sheet of the current address; with `loadFirst` (the search state) of
// the key's stored address, "Adresse nicht gefunden!" when there is none.
void PrintAddressSheet(bool loadFirst, const ShortStr& key);
// Copy (F6) and rename (F7) of the current address under a new key; both
// ask before they overwrite and take the new key's record lock first.
void CopyAddressRecord(plat::Component* owner);
// The rename moves the mask's record lock to the new key.
[[nodiscard]] bool RenameAddressRecord(plat::Component* owner, MasterRecordLock& lock);
// F8 on the key (the mask saved before): asks and deletes address and store
// entries under the key's record lock. True when it was deleted.
[[nodiscard]] bool DeleteMaskAddress(const ShortStr& key);

}  // namespace masterdata
