#pragma once
// The print preview: output device 13 of the print engine. The job's lines
// become miniatures of its pages, fourteen to a screen, in the window
// "Druck-Vorschau"; after every fourteenth page and at the end the user goes
// on ("Weiter") or breaks the job off ("Abbruch").

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"

namespace plat {
class Button;
class Canvas;
class CustomControl;
}  // namespace plat

namespace output {

using foundation::ShortStr;

inline constexpr int kPreviewPages = 14;
inline constexpr int kPreviewLines = 72;

using PreviewPage = std::array<std::string, kPreviewLines>;

class TVorschau : public forms::TEntryForm {
 public:
  explicit TVorschau(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  plat::CustomControl* PaintBox = nullptr;
  plat::Button* Button1 = nullptr;
  plat::Button* Abbruch = nullptr;
  [[nodiscard]] bool onCloseQuery() override;
};

struct PreviewState {
  bool active = false;
  int answer = 0;  // 0 none, 1 Weiter, 2 Abbruch
  bool brokenOff = false;
  std::unique_ptr<std::array<PreviewPage, kPreviewPages>> pages;
  int slot = 1, line = 1, column = 1, row = 1;
  int waits = 0;
  std::unique_ptr<TVorschau> window;
  // Runs when a wait for the user's answer begins (tests answer here).
  std::function<void(TVorschau&)> onWait;
};
PreviewState& previewState();

[[nodiscard]] bool PreviewOpen();
void OpenPreview();
void PreviewStoreLine(const std::string& text);
// The page change: draws the page; false when the user broke the job off.
[[nodiscard]] bool PreviewPageDone();
// Waits for Weiter or Abbruch; true for Abbruch.
bool WaitPreviewAnswer();
void ClosePreview();
// Draws the grid and the stored pages.
void PaintPreview(plat::Canvas& canvas);

}  // namespace output
