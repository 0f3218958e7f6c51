#pragma once
// The bridge from the address file to the open document: taking a chosen
// address into the document's address block, head fields and terms,
// entering an address by hand, filling the address placeholders of the
// document text, copying the document address to the clipboard and taking
// over a repair order handed over by the repair-management program.

#include <memory>
#include <vector>

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"

namespace plat {
class Component;
}

namespace masterdata {

using foundation::ShortStr;

// One address placeholder of the document: its kind character and the
// address line it names (1-14 a line, 99 and more the memo).
struct AddressPlaceholder {
  char kind = ' ';
  int number = 0;
};
// The placeholders in the order of the first fill of the open document.
// Bounded: placeholders beyond it read their own digits.
inline constexpr int kMaxAddressPlaceholders = 500;
std::vector<AddressPlaceholder>& addressPlaceholderTable();

// The loaded address (the address file's image) into the document:
// address block and its copy, terms into the head, the key; a price group
// above 6 becomes 0; a blocked address is told ("Adresse gesperrt!").
void TakeOverAddressIntoDocument(const ShortStr& key);
// Only the unpacked terms of the current address into the document header.
void TakeAddressTermsIntoDocument(const ShortStr& key);
// Loads the address of that key and takes it (with its lines, or only its
// terms) into the document; false when there is no such address.
[[nodiscard]] bool TakeAddressByKey(const ShortStr& key, bool withLines);
// Shifts a missing title line out, writes the recipient lines and the
// customer number into the document mask's fields.
void FormatDocumentAddressHead();
// The address list (mode 1 key, 2 customer number, 3 postcode); the chosen
// address into the document, with `withDocument` first the document its
// line 14 names.
void ChooseDocumentAddress(int mode, bool withDocument);
// "Liste der Adressen": the chosen address fills the placeholders; the
// address its line 14 names becomes the document's address.
void PickDocumentAddress();
// Writes the current address into the placeholders "»" kind digits "«".
void FillAddressPlaceholders();
// Recipient lines 1-4 and 6 as text on the clipboard.
void CopyDocumentAddressToClipboard();
// Makes the address of the key the program's current address (after a
// document was read); nothing when the key is empty.
void MakeDocumentAddressCurrent(const ShortStr& key);

// ---- manual address (manualaddress.cpp) ----
class TADRMAN : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TADRMAN(plat::Component* owner);
  bool TakeIntoFile = false;
  void OkAction() override;      // "&Ja"
  void CancelAction() override;  // "&Nein"
};
class TADRMANUEB : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TADRMANUEB(plat::Component* owner);
};
// Command 23: the address typed into the document, on "&Ja" also filed as
// a new address with the next customer number.
void EnterManualAddress();

// ---- repair hand-over (repairorder.cpp) ----
inline constexpr int kRepairRecordSize = 8846;
inline constexpr char kRepairHandOverFile[] = "REPAUFTR.DAT";
class TREPARATUR : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TREPARATUR(plat::Component* owner);
};
struct RepairOrder {
  int32_t number = 0;
  ShortStr customerKey;
  ShortStr addressLines[5];
  bool guarantee = false;
  std::vector<ShortStr> textLines;  // up to the last that is not empty
};
// Decodes an order record; length bytes beyond a field are clamped.
RepairOrder DecodeRepairOrder(const std::string& record);
// Commands 165, special functions 76 (ask the repair program first) and 77.
void TakeOverRepairOrder(bool askPartner);

// Gives the master files the open document's address key and the number
// file's records (the master seams).
void InstallOpenDocumentSeams();

// Enters commands 21-25, 165 and 193 and special functions 24, 76 and 77;
// installs the document's address take-over and the open-document seams.
void RegisterDocumentAddressCommands();

}  // namespace masterdata
