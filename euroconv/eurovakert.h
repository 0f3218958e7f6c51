#pragma once
// The conversion program's main window TFEurovakert with its menu
// (Umstellung auf Euro, Hilfe, Ende), and TFUserNrLog, the notice that
// programs of the system still run on some station.

#include "euroconv/kelvo.h"
#include "forms/entryform.h"
#include "forms/formcatalog.h"

namespace plat {
class MainMenu;
}

namespace euroconv {

inline constexpr int kConvertCommand = 1;
inline constexpr int kHelpCommand = 8;
inline constexpr int kEndCommand = 9;

class TFEurovakert : public TFKelvo {
 public:
  explicit TFEurovakert(plat::Component* owner);
  plat::MainMenu* MainMenu1 = nullptr;

  void Setup() override;
  void Kommando(int command) override;
};

class TFUserNrLog : public forms::TEntryForm {
 public:
  explicit TFUserNrLog(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

// Shows TFUserNrLog over the main window; true on OK.
[[nodiscard]] bool ConfirmOtherStationsEnded();

void RegisterEntryFormClasses(forms::FormCatalog& catalog);

}  // namespace euroconv
