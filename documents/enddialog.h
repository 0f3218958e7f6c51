#pragma once
// The end dialog that guards ending the program, a new document and the
// desktop's logout: "Programmende ?" with Ja (save and end), Nein (end
// without saving) and Abbruch (stay), or the short form with Ja and Nein.

#include "forms/entryform.h"

namespace documents {

enum EndDialogResult { kEndSave = 1, kEndWithoutSaving = 2, kEndStay = 3 };

class TFENDE2 : public forms::TEntryForm {
 public:
  explicit TFENDE2(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  int Result = kEndStay;
  void OkAction() override;
  void F2Action() override;
};

class TFEnde : public forms::TEntryForm {
 public:
  explicit TFEnde(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

// True when the program may end: Ja saves first and ends only when the save
// succeeded (a cancelled save stays), Nein ends, Abbruch stays.
[[nodiscard]] bool MayEndProgram();

}  // namespace documents
