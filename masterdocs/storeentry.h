#pragma once
// One entry of the customer-information store shown and changed in
// Tfchange ("Anzeigen / Ändern VOS-Eintrag"): its customer's address, its
// document as text or opened with the program that made it, its file,
// clerk and search criteria.

#include <string>
#include <vector>

#include "forms/entryform.h"
#include "foundation/isam.h"
#include "foundation/shortstrtype.h"

namespace masterdata {

using foundation::ShortStr;

// What an entry's designation says about its document.
struct StoreDocumentKind {
  int kind = 0;            // 0 none, 1 quote ... 7 repair order
  int directorySlot = -1;  // path table slot of its directory
  const char* extension = "";
  const char* program = "";  // the sibling program without ".exe"
  const char* mask = "";     // the file chooser's mask
};
StoreDocumentKind DocumentKindOfDesignation(const ShortStr& designation);

class Tfchange : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit Tfchange(plat::Component* owner);

  ShortStr Criteria[4];  // fields 112-115
  ShortStr Texts[5];     // fields 116 (clerk), 117-120
  bool Resubmission = false;

  void BindEntry();
  void TransferFields(uint16_t direction) override;
  void F2Action() override;  // "&Bearbeiten"
  void F5Action() override;  // "&Adresse"
  void F6Action() override;  // "&Zeigen"
  void PostEdit(plat::Control& control) override;
  [[nodiscard]] bool onCloseQuery() override;
  void ChooseCriterion(int criterion);  // 1-4, 5 the clerk
  void ChooseFileAction();
};

// Runs Tfchange on the current store record; true when closed with "&Ok".
[[nodiscard]] bool ShowStoreEntryDialog(plat::Component* owner);
// The document of the current entry opened with its program / shown as text.
void OpenStoreEntryDocument();
void ViewStoreEntryDocument();
// "&Dateiname": the chosen file's name (at most 8 characters) becomes the
// entry's file name.
void ChooseStoreDocumentFile();
// The path of the file in the kind's directory or below it; empty (after
// its notice) when there is none or the user chose none.
std::string LocateStoreDocument(const std::string& directory, const ShortStr& fileName, int kind);
// The document file as text in the text browser ("VOST.TMP").
void ShowDocumentFileAsText(const std::string& path);
// The lines ShowDocumentFileAsText shows; false when the file is unreadable.
[[nodiscard]] bool DocumentFileText(const std::string& path, std::vector<ShortStr>& lines);
// The repair order's number when the repair program still holds it, else 0
// (after the notice naming the action).
int CheckRepairNumber(const ShortStr& number, const ShortStr& action);
// The repair program's order file "wenkrot\reparatu" of the system path;
// false after its notice when it cannot be opened.
[[nodiscard]] bool OpenRepairFile(foundation::IsamFileBlock*& fb);
// Whether the order number (as decimal text) is a key of index 1, read
// under the file's read lock.
[[nodiscard]] bool RepairOrderExists(foundation::IsamFileBlock* fb, int number);

// Installs the dialog in the store list's seam.
void InstallStoreEntryDialog();

}  // namespace masterdata
