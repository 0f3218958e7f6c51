#pragma once
// The macro window "Macrofenster": a modeless form beside the document that
// hands a text to the macro recorder together with the function key under
// which the recorder stores it; "Folgemacro festlegen" chooses that key.

#include <cstdint>
#include <memory>
#include <string>

#include "forms/entryform.h"

namespace documents {

// The follow-up key: F1..F12 with Ctrl, Shift and Alt.
struct FollowUpKey {
  uint8_t number = 1;
  bool ctrl = true;
  bool shift = false;
  bool alt = false;
};
// The recorder's second message parameter: the virtual key of F<number>
// plus 65536 for Shift, 131072 for Ctrl and 262144 for Alt.
intptr_t RecorderKeyParameter(const FollowUpKey& key);

inline constexpr uint32_t kRecorderMessage = 1027;
inline const char kRecorderService[] = "RECORDER";

class TFFolgemacro : public forms::TEntryForm {
 public:
  TFFolgemacro(plat::Component* owner, FollowUpKey& key);
  static const forms::FormDecl& Declaration();
};

class TFMacrofenster : public forms::TEntryForm {
 public:
  explicit TFMacrofenster(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  void OkAction() override;  // "&Weiter"
  void F2Action() override;  // "&Folge"
  void onClose() override;

  std::string First, Second;  // Feld101, Feld102
  FollowUpKey Key;
};

// Special function 40: creates and shows the window when it does not exist.
void OpenMacroWindow();
// The window while it exists (nullptr otherwise).
TFMacrofenster* macroWindow();
// Frees the window now (tests); otherwise its owner, the main window, frees it.
void FreeMacroWindow();

}  // namespace documents
