#pragma once
// The one modeless progress window: up to eight text lines that long
// operations rewrite, or a percentage meter driven by a step count.

#include <cstdint>
#include <memory>
#include <string>

#include "forms/entryform.h"

namespace forms {

class TAnzeige : public TEntryForm {
 public:
  explicit TAnzeige(plat::Component* owner);
  static const FormDecl& Declaration();

  plat::Label* Lines[8] = {};
  TWidMeter* WidMeter = nullptr;
  plat::Button* Button1 = nullptr;
  int32_t ProgressTotal = 0;
  int32_t ProgressStep = 0;
};

struct ProgressState {
  std::unique_ptr<TAnzeige> ProgressWindow;
  bool ProgressWindowOpen = false;
};
ProgressState& progressState();

// Updates and hiding change nothing while no progress window exists.
void OpenProgressWindow(const std::string& caption, uint8_t lines);
void OpenProgressWindowAt(bool centre, const std::string& caption, uint8_t lines);
void ShowProgressLines(int n);
void SetProgressLine(int n, const std::string& text);
void SetProgressLineText(int n, const std::string& text);
void CloseProgressWindow();
void HideProgressWindow();

void OpenProgressMeter(const std::string& caption);
void SetProgressTotal(int32_t n);
void StepProgress();
void UpdateProgressFromStep(int32_t position);
// The meter shows p clamped to 0..100.
void SetProgressPercent(int p);
void CloseProgressMeter();

}  // namespace forms
