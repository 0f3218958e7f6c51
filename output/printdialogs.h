#pragma once
// The output dialogs: where a list job goes (TDWAHLLIS), where a form job
// goes (TDWAHL), the form chooser (TFEINFACH), the queue chooser (TWARTEWAH)
// and the modeless abort window (TABBRUCHF). Their choices go straight into
// the print engine's job: printer slot, form, device, copies.

#include <cstdint>

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"

namespace output {

using foundation::ShortStr;

class TDWAHLLIS : public forms::TEntryForm {
 public:
  explicit TDWAHLLIS(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void SetTitle(const ShortStr& title);
  bool Bildschirm = true, Drucker = false, Warteschlange = false;
  uint16_t Copies = 1;
  bool CopiesOffered = false;
  plat::Memo* Memo1 = nullptr;
  plat::ComboBox* LB = nullptr;

 private:
  void ScreenChosen();
  void PrinterChosen();
  void SlotChosen();
  void Setup();
  void UpdateForSlot();
  bool settingUp_ = false;
};

class TDWAHL : public forms::TEntryForm {
 public:
  explicit TDWAHL(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  ShortStr Feld102;
  bool Bildschirm = true, Drucker = false, Vorschau = false, Datei = false, Warteschlange = false;
  plat::ListBox* ListBox1 = nullptr;

 private:
  void FormChosen();
};

class TFEINFACH : public forms::TEntryForm {
 public:
  explicit TFEINFACH(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  plat::ListBox* ListBox1 = nullptr;
};

class TWARTEWAH : public forms::TEntryForm {
 public:
  explicit TWARTEWAH(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void CancelAction() override;
  plat::ListBox* ListBox1 = nullptr;
};

// The abort window: shown modeless while a job runs.
class TABBRUCHF : public forms::TEntryForm {
 public:
  explicit TABBRUCHF(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  plat::Button* Abbruch = nullptr;
};

[[nodiscard]] bool SetupListOutput(const ShortStr& title, bool withCopies);
[[nodiscard]] bool SetupFormOutput();
[[nodiscard]] bool ChooseFormDialog(int& form);
[[nodiscard]] bool ChooseQueueDialog();
void OpenAbortWindow();
void CloseAbortWindow();
TABBRUCHF* AbortWindow();

// Puts the dialogs into the print engine's hooks.
void InstallPrintDialogs();

}  // namespace output
